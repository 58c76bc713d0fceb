// The Nusselt numbers of a heated run: the file they write at every cycle.
#pragma once

#include <filesystem>

#include "driver/run_series_file.hpp"
#include "solver/state.hpp"

namespace flowsim {

// The file the Nusselt numbers of a session's run write in `folder`:
// HEAT.csv for the first run, HEAT_RUN2.csv, ... after each Alter.
std::filesystem::path heat_file_path(const std::filesystem::path& folder, int run);

// Writes, at every cycle of a run with heat, the Nusselt number of each side
// held at a fixed temperature (side_nusselt): a header line
// "TIME,NU_LEFT,NU_RIGHT,NU_BOTTOM,NU_TOP", then one line per cycle, the
// values at the start of the run first, a side without one left empty. A
// run without heat writes nothing and creates no file.
class HeatRecorder : public RunSeriesFile {
 public:
  HeatRecorder() : RunSeriesFile("HEAT") {}

  // A new run: the file is created afresh when the run has heat. Throws
  // SystemError when it cannot be created.
  void start(const SimulationState& s);
  // The numbers after a cycle that reached `time`.
  void record(const SimulationState& s, Real time);
  // A run continued from a checkpoint: the file cut back to its bytes up to
  // `at` and written on from there. Throws as RunSeriesFile::resume does.
  void resume(const SimulationState& s, const Position& at);

 private:
  void sample(const SimulationState& s, Real time, std::string text);
  bool heat_ = false;
};

}  // namespace flowsim
