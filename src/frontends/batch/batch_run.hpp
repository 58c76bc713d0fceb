// A batch run: one setup from its file, changed by the command line, run
// without a screen from the preparation to its end time, through the same
// steps in the same order as a run typed at the screens, so that it gives the
// same fields to the last bit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/numbers.hpp"
#include "driver/run_options.hpp"
#include "platform/font.hpp"

namespace flowsim {

struct BatchOptions {
  std::string setup;  // --batch SETUP: a name as typed at the load prompt
  struct Set {
    std::string name, value;
  };
  std::vector<Set> sets;                             // --set NAME=VALUE, in their order
  std::optional<Real> until;                         // --until T: replaces TWFIN
  std::optional<std::filesystem::path> restart_in;   // --restart-in FILE
  std::optional<std::filesystem::path> restart_out;  // --restart-out FILE
  std::optional<std::filesystem::path> summary;      // --summary FILE: the run's numbers as JSON
  // --checkpoint FILE: the whole state of the run, when it ends, at every
  // --checkpoint-every T of simulated time (0: not so) and after a stop
  // signal (SIGUSR1 too); --resume FILE: the run continued from one.
  std::optional<std::filesystem::path> checkpoint;
  Real checkpoint_every = 0;
  std::optional<std::filesystem::path> resume;
  // --export, --pressure, --probe and --field-view (with --export: the field
  // view's picture beside each moment's files).
  RunOptions run;
};

// What a batch run exits with besides 1 (an error report), 2 (a usage
// error) and 128 + the number of a stop signal that ended it early.
inline constexpr int kBatchDone = 0;            // the end time reached, every file written
inline constexpr int kBatchIterationLimit = 4;  // the pressure iteration reached its limit
inline constexpr int kBatchNotFinite = 5;       // the fields overflowed: the run was unstable
inline constexpr int kBatchOutputsFailed = 6;   // the end reached, but an export or listing failed

// Runs the setup; the listings go to `printer` when HDCPY is Y. Messages,
// progress and the summary go to standard error. Returns the exit status.
// Throws std::invalid_argument for a usage error (a setup that cannot be
// loaded, a refused --set, values a run cannot use, an unreadable
// --restart-in), before anything is computed; an error report afterwards
// (SystemError) comes after --restart-out was written.
int run_batch(const BatchOptions& options, const Font& font, const std::filesystem::path& printer);

}  // namespace flowsim
