// How a batch run shows that it is alive: on a terminal a progress bar that
// is redrawn in place a few times a second, otherwise (a log file, a pipe) a
// line every few seconds; at the end one summary line.
#pragma once

#include <chrono>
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
  // largest ITER and the wall time.
  void finish(const SimulationState& s, long cycles);

 private:
  void draw_bar(const SimulationState& s, long cycles, Clock::time_point now);
  std::string status(const SimulationState& s, long cycles, Clock::time_point now) const;

  std::ostream& out_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point shown_;
  bool bar_drawn_ = false;
  Int16 largest_iter_ = 0;
};

}  // namespace flowsim
