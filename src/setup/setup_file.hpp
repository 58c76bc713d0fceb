// The setup data file: the rule that makes a file name of a typed name, the
// loading of a file into the setup tables with its checks, and the writing of
// the tables back in the file's own byte format.
//
// A file is a sequence of items separated by commas and line ends: the header
// ("FLOW", page count), then for each page its title and line count followed
// by one record per line (label, value text, allowed characters).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "setup/setup_tables.hpp"

namespace flowsim {

// The typed text cut before its first "."; no other change (case and blanks
// are kept).
std::string cut_at_dot(std::string_view typed);

// The file a typed name loads: FLOW.DAT when the cut name is empty, otherwise
// the cut name with ".DAT" appended.
std::string load_file_name(std::string_view typed);

// The file a typed name saves to: none for an empty typed text, otherwise the
// cut name with ".DAT" appended, even when the cut has left it empty.
std::optional<std::string> save_file_name(std::string_view typed);

struct LoadResult {
  enum Kind {
    kLoaded,     // the tables hold the file
    kWrongFile,  // the first item is not the header word FLOW
    kRefused,    // the header is right but the file does not fit the tables or screens
  };
  Kind kind = kLoaded;
  std::string reason;  // for kRefused: what is wrong, at most 35 characters
};

// Loads the named file (from the working folder, or the shipped copy when the
// working folder has none). The tables change only when the file loads; a
// wrong or refused file leaves them as they were. Throws SystemError for a
// name the file system refuses, a missing file and a file that ends early.
LoadResult load_setup_file(std::string_view file_name, SetupTables& tables);

// The bytes of a setup data file holding the tables: CR LF line ends, the
// header word, titles and labels quoted, counts in the number form, values and
// allowed texts bare, nothing after the last line.
std::string format_setup_file(const SetupTables& tables);

// Saves the tables under the name made from the typed text; an empty typed
// text saves nothing and returns false. The file is written to a temporary
// file and renamed over the target, so a failure never destroys an existing
// file. The obstacle picture loaded with the tables, if any, is written beside
// it as NAME.PGM. Throws SystemError (Bad file name, Disk full, ...).
bool save_setup_file(std::string_view typed, const SetupTables& tables);

}  // namespace flowsim
