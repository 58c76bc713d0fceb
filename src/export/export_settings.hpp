// Where the fields of a run go when the user asks for files: the export
// folder and its check at start-up. Later file kinds that follow a run (probe
// series, ...) go into the same folder.
#pragma once

#include <filesystem>
#include <string>

#include "core/numbers.hpp"

namespace flowsim {

struct ExportSettings {
  std::filesystem::path folder;  // the folder named by --export
  // --export-every T: the fields are written whenever TIME passes a multiple
  // of T, in place of at every plot; 0 for at every plot.
  Real every = 0;
};

// Creates the folder when it is missing and makes sure a file can be written
// in it, so that a run that cannot keep its files stops before anything is
// computed, then locks it for this process (.flowsim.lock in the folder):
// a folder that another running program exports into is refused, naming
// that program's process id. Throws std::invalid_argument with a message
// naming the folder.
void open_export_folder(const ExportSettings& settings);
// The same check for any folder that a run writes into at its end, `what`
// naming it in the message ("the folder of --restart-out").
void open_output_folder(const std::filesystem::path& folder, const std::string& what);

}  // namespace flowsim
