// How a batch run shows that it is alive: on a terminal a progress bar that
// is redrawn in place a few times a second, otherwise (a log file, a pipe) a
// line every few seconds; at the end one summary line.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "solver/state.hpp"

namespace flowsim {

class BatchProgress {
 public:
  using Clock = std::chrono::steady_clock;

  BatchProgress(std::ostream& out, bool terminal);

  // The state after `cycles` cycles of this run; shown when it is time to.
  void update(const SimulationState& s, long cycles);
  // A message line ("flowsim: ..."), written under the bar.
  void note(const std::string& line);
  // The last bar (on a terminal) and the summary line: cycles, TIME, the
  // largest ITER and the wall time. After a pressure iteration at its limit
  // TIME holds a placeholder; `limit_after` is then the TIME of the last cycle
  // that ran to its end, and the summary says where the run stopped.
  void finish(const SimulationState& s, long cycles, std::optional<Real> limit_after = {});
  // The run's name, which begins the summary line: the setup and the --set
  // values ("FLOW NU=.02 DELT=.005"), so that the lines of many runs side
  // by side say which run each is.
  void name_run(std::string name) { name_ = std::move(name); }
  // The wall time since the start, in seconds.
  double seconds() const;

 private:
  void draw_bar(const SimulationState& s, Real time, long cycles, Clock::time_point now);
  std::string status(const SimulationState& s, Real time, long cycles, Clock::time_point now) const;

  std::ostream& out_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point shown_;
  bool bar_drawn_ = false;
  Int16 largest_iter_ = 0;
  std::string name_;
};

}  // namespace flowsim
