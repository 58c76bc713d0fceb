// The forces of the flow on the bodies of a run: the file they write at
// every cycle, their coefficients' series in the run's history, the
// references those take, and the numbers read from the series.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/series_numbers.hpp"
#include "core/time_series.hpp"
#include "driver/run_series_file.hpp"
#include "solver/body_forces.hpp"
#include "solver/state.hpp"

namespace flowsim {

// The file the forces of a session's run write in `folder`: FORCES.csv for
// the first run, FORCES_RUN2.csv, ... after each Alter.
std::filesystem::path force_file_path(const std::filesystem::path& folder, int run);

// The numbers of one body read from its series: over the last whole periods
// of its lift (when it oscillates so), the mean, amplitude, least and
// largest value of CD and CL and the Strouhal number St = f L / U; otherwise,
// when its drag has settled, the flow is steady and the final CD and CL and
// the recirculation length behind the body stand for it.
struct BodyNumbers {
  int body = 0;                       // its number, 1, 2, ...
  std::optional<Periods> periods;     // the last whole periods of CL
  StretchNumbers CD, CL;              // over those periods
  std::optional<Wide> St;             // with the periods
  bool steady = false;                // no periods, and CD settled
  Real CD_final = 0, CL_final = 0;    // at the end of the record
  std::optional<Real> recirculation;  // steady: behind the body; none beyond the region
};

// The line of a body's numbers: "Body 1: CD 3.205 +- .032, CL 0 +- .988,
// St .3012", "Body 1: CD 5.62, CL .0107, recirculation .0845 (steady)".
std::string body_numbers_line(const BodyNumbers& n);

// "Forces: 1 body; reference U 1 (mean inflow), L .1 (extent across the flow)".
std::string force_reference_text(const BodyMap& map, const ForceReference& reference);

// Computes, at every cycle of a run with bodies, the force on each body
// once; writes, when `file` is set, the force file: a header line
// "TIME,BODY,FX,FY,CD,CL", then one line per body and cycle, the values at
// the start of the run first; and adds each body's coefficients to the
// history as the series "CD 1", "CL 1", "CD 2", ... (group "forces"). A run
// without bodies does nothing at its cycles and writes no file.
class ForceRecorder : public RunSeriesFile {
 public:
  ForceRecorder() : RunSeriesFile("FORCES") {}

  bool file = false;                 // the force file is written (--forces, --export, batch)
  bool asked = false;                // --forces: a run without bodies says it has none
  std::optional<Real> set_U, set_L;  // --reference U,L

  // A new run, after its first boundary pass: the bodies of its solid cells
  // and their references, the file created afresh when it is written, the
  // forces at the start of the run. Throws SystemError when the file cannot
  // be created.
  void start(const SimulationState& s, RunHistory* history);
  // The forces after a cycle that reached `time`.
  void record(const SimulationState& s, Real time);
  // The numbers of each body from the series so far, with the state as it
  // is now for the recirculation; none without a history.
  std::vector<BodyNumbers> numbers(const SimulationState& s) const;
  // Those numbers as the history's lines, for a view beside the chart.
  void show_numbers(const SimulationState& s);

  // The run continued from a checkpoint, as start() left it and the cycles
  // after it: the bodies and references of the same solid cells, the history
  // holding the run's series from `first_series` on, and the file its bytes
  // up to `at`. Throws as RunSeriesFile::resume does.
  void resume(const SimulationState& s, RunHistory* history, const Position& at,
              std::size_t first_series);
  std::size_t first_series() const { return first_series_; }

  const BodyMap& bodies() const { return map_; }
  const ForceReference& reference() const { return reference_; }
  // The note of a run that asked for forces and has no bodies; else empty.
  const std::string& note() const { return note_; }

 private:
  void find_references(const SimulationState& s);
  void sample(const SimulationState& s, Real time, std::string text);

  BodyMap map_;
  ForceReference reference_;
  RunHistory* history_ = nullptr;
  std::size_t first_series_ = 0;  // the history's series "CD 1"
  std::string note_;
};

}  // namespace flowsim
