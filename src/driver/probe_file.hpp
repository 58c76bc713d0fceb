// Time series of the flow at chosen points: the probes of a run and the file
// they write.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
// check before anything is computed.
std::string probe_file_problem(const std::filesystem::path& folder);

// Writes, at every cycle, u, v and P interpolated at each probe to the probe
// file: a header line "TIME,X,Y,U,V,P", then one line per probe and cycle.
// Without probes it writes nothing and creates no file.
class ProbeRecorder {
 public:
  std::vector<ProbePoint> points;
  std::filesystem::path folder;  // where PROBES.csv goes; empty: the working folder

  // A new run: the file is created afresh (replacing one of an earlier run)
  // and the values at the start of the run are its first lines. Throws
  // SystemError when the file cannot be created.
  void start(const SimulationState& s);
  // The values after a cycle that reached `time` (TIME, but for a cycle at
  // the iteration limit, whose TIME holds the placeholder that ends the loop).
  void record(const SimulationState& s, Real time);
  // Hands what is written so far to the file system (the loop has stopped
  // and the user may look at it). Throws SystemError(Disk full) when a write
  // failed.
  void flush();

 private:
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Close> file_;
  int run_ = 0;                 // runs started in this session
  std::filesystem::path path_;  // the file of the current run
};

}  // namespace flowsim
