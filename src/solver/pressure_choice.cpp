#include "solver/pressure_choice.hpp"

#include <algorithm>

namespace flowsim {

int PressureChoice::sweep_budget(bool point, int limit) const {
  const int sweeps = kMultigridCycleSweeps[point ? 0 : 1] * std::max(last_cycles_, 1);
  return std::clamp(sweeps, 1, limit - 2);
}

void PressureChoice::after_iteration(bool converged) {
  if (converged) {
    // A trial that converged settles the iteration in: the wait starts anew.
    if (trial_)
      wait_ = kFirstWait;
    trial_ = false;
    return;
  }
  multigrid_ = true;
  few_in_row_ = 0;
  if (trial_)
    wait_ = std::min(2 * wait_, kLongestWait);
  trial_ = false;
}

void PressureChoice::after_multigrid(int cycles, bool point) {
  last_cycles_ = cycles;
  few_in_row_ = cycles <= kFewCycles ? few_in_row_ + 1 : 0;
  if (few_in_row_ >= wait_ && kMultigridCycleSweeps[point ? 0 : 1] > 0) {
    multigrid_ = false;
    trial_ = true;
    few_in_row_ = 0;
  }
}

}  // namespace flowsim
