// Time series of the flow at chosen points: the probes of a run and the file
// they write.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/time_series.hpp"
#include "driver/run_series_file.hpp"
#include "solver/state.hpp"

namespace flowsim {

// A point of the region, x from its left side (the radius when CYL = 1) and
// y from its bottom, in the setup's units of length.
struct ProbePoint {
  Real X = 0;
  Real Y = 0;
};

// The file the probes of a session's run write in `folder` (the export
// folder of --export, or the working folder when it is empty): PROBES.csv for
// the first run, PROBES_RUN2.csv, ... after each Alter.
std::filesystem::path probe_file_path(const std::filesystem::path& folder, int run);
// Why the first probe file cannot be written there (empty when it can), for a
// check before anything is computed: it is created there as the run would.
std::string probe_file_problem(const std::filesystem::path& folder);

// Why a probe cannot be recorded in the region of these input parameters,
// from 0 to IBAR*DELX in x and 0 to JBAR*DELY in y, its edges included:
// "--probe 2.5,2.05 lies outside the region (0 to 2.2 by 0 to .41)"; empty
// for a point in it.
std::string probe_outside_region(const InputParameters& in, ProbePoint point);

// Writes, at every cycle, u, v and P interpolated at each probe to the probe
// file: a header line "TIME,X,Y,U,V,P", then one line per probe and cycle;
// with heat also the temperature there, in a last column T.
// Without probes it writes nothing and creates no file. A probe outside the
// region of a run is left out of that run. Given a history, the values also
// go into it as the series "u 1", "v 1", "P 1", "u 2", ... (group "probes"),
// numbered as the probes are; the history given at the start of a run
// takes the series of that run.
class ProbeRecorder : public RunSeriesFile {
 public:
  ProbeRecorder() : RunSeriesFile("PROBES") {}

  std::vector<ProbePoint> points;

  // A new run: the file is created afresh (replacing one of an earlier run)
  // and the values at the start of the run are its first lines. Throws
  // SystemError when the file cannot be created.
  void start(const SimulationState& s, RunHistory* history = nullptr);
  // The values after a cycle that reached `time` (TIME, but for a cycle at
  // the iteration limit, whose TIME holds the placeholder that ends the loop).
  void record(const SimulationState& s, Real time);
  // Why each probe left out of the run that started last was left out.
  const std::vector<std::string>& left_out() const { return left_out_; }
  // The run continued from a checkpoint, as start() left it and the cycles
  // after it: the history holds the run's series from `first_series` on, and
  // the file its bytes up to `at`. Throws as RunSeriesFile::resume does.
  void resume(const SimulationState& s, RunHistory* history, const Position& at,
              std::size_t first_series);
  std::size_t first_series() const { return first_series_; }

 private:
  void choose_points(const SimulationState& s);
  void sample(const SimulationState& s, Real time, std::string text);

  std::vector<std::size_t> inside_;  // the probes of the run, by their place in `points`
  RunHistory* history_ = nullptr;    // where the run's series go; none for the file alone
  std::size_t first_series_ = 0;     // the history's series of the first of them
  std::vector<std::string> left_out_;
};

}  // namespace flowsim
