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
#include <vector>

#include "platform/files.hpp"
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
// working folder has none; a name without an exact match is matched without
// regard to case, see resolve_file_name). The tables change only when the file loads; a
// wrong or refused file leaves them as they were. Throws SystemError for a
// name the file system refuses, a missing file and a file that ends early.
LoadResult load_setup_file(std::string_view file_name, SetupTables& tables);
// The same from a reader already opened (a file, or bytes). A file of more
// than 64 KB is refused before anything is read. The obstacle picture is
// looked for beside `file_name`; without a name there is none.
LoadResult load_setup_items(ItemReader& in, SetupTables& tables, std::string_view file_name = {});

// The names (without .DAT) that load a setup when typed at FILE NAME: the
// loadable .DAT files of the working folder, then the shipped ones that no
// file of the working folder hides, each list in byte order.
std::vector<std::string> loadable_setups();

// The bytes of a setup data file holding the tables: CR LF line ends, the
// header word, titles and labels quoted, counts in the number form, values and
// allowed texts bare, nothing after the last line.
std::string format_setup_file(const SetupTables& tables);

// What the file format cannot carry, so that the saved file would reload
// differently: a quote in a title or label, a comma, a line end, a leading
// quote or outer blanks in a value or allowed text, byte 26 anywhere. Names
// the first such text and its fault ("Line 12 value: a comma", at most 35
// characters); empty when the tables can be saved faithfully.
std::string unsaveable_text(const SetupTables& tables);

struct SaveResult {
  bool saved = false;   // the file was written
  std::string refusal;  // when not saved: unsaveable_text(); empty for an empty name
  explicit operator bool() const { return saved; }
};

// Saves the tables under the name made from the typed text; an empty typed
// text saves nothing. Tables that would not reload as they are are refused
// (nothing is written). The file is written to a temporary file and renamed
// over the target, so a failure never destroys an existing file. The obstacle
// picture loaded with the tables, if any, is written beside it as NAME.PGM.
// Throws SystemError (Bad file name, Disk full, ...).
SaveResult save_setup_file(std::string_view typed, const SetupTables& tables);

}  // namespace flowsim
