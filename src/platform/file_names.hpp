// The files a user names: a typed name matched without regard to case, the
// setup files a folder offers, and the numbered files a capture adds to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flowsim {

// Whether two file names are the same without regard to the case of the
// letters A to Z.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// The name to open for a file name the user typed: the name itself when the
// working folder holds it; otherwise a file of the working folder whose name
// matches it without regard to case; otherwise the name itself when a shipped
// folder holds it; otherwise a shipped file that matches it without regard to
// case; otherwise the name unchanged (so that opening it reports the missing
// file). Of several files that match only without regard to case, the first in
// byte order is taken. Throws SystemError(kBadFileName) unless `name` is a
// plain file name.
std::string resolve_file_name(std::string_view name);

// What `folder` holds under `name`, as resolve_file_name() matches a typed
// name: the name itself when anything stands there (a file, a folder, a
// FIFO, a link to nothing: whoever opens it says what is wrong), otherwise
// the first entry in byte order whose name matches it without regard to
// case; none when nothing does.
std::optional<std::string> entry_ignoring_case(const std::filesystem::path& folder,
                                               std::string_view name);

// The files of a folder whose names end in `extension` without regard to case
// and hold no other ".", sorted in byte order; none when the folder cannot be
// read.
std::vector<std::string> files_with_extension(const std::filesystem::path& folder,
                                              std::string_view extension);

// The largest n of the files PREFIXnnnnSUFFIX in the working folder (n of
// four or more digits, the letters as given), or 0 when there is none.
int highest_numbered_file(std::string_view prefix, std::string_view suffix);

}  // namespace flowsim
