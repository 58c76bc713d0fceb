#include "frontends/batch/batch_front_end.hpp"

#include "core/errors.hpp"
#include "frontends/front_end_support.hpp"

namespace flowsim {

BatchFrontEnd::BatchFrontEnd(BatchProgress& progress) : progress_(progress) {
  stop_signal::g_pending = 0;
  stop_signal::install();
}

BatchFrontEnd::~BatchFrontEnd() {
  if (user_signal_)
    std::signal(SIGUSR1, SIG_DFL);
  stop_signal::uninstall();
}

void BatchFrontEnd::stop_on_user_signal() {
  struct sigaction action {};
  action.sa_handler = stop_signal::on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  user_signal_ = true;
}

int BatchFrontEnd::stop_signal() const {
  return stop_signal::g_pending;
}

void BatchFrontEnd::poll(Machine& machine) {
  // The Esc stays in the buffer until a key test takes it. A plot's options
  // read may take it first, so every read puts it back while the buffer is
  // empty; the signal stays noted, and a second one ends the process at once.
  if (stop_signal::g_pending != 0 && machine.keyboard.empty())
    machine.keyboard.push(std::string(1, keys::kEsc));
  if (sim_ != nullptr)
    progress_.update(*sim_, cycles_);
}

void BatchFrontEnd::cycle_started(Machine&, int) {
  ++cycles_;
  // A new cycle starts only when the one before it ended well (the loop stops
  // at a pressure iteration at its limit), and its TIME is already advanced.
  if (sim_ != nullptr) {
    completed_time_ = started_time_;
    started_time_ = sim_->TIME;
  }
}

void BatchFrontEnd::wait(Machine&) {
  throw ProgramExit{1, "flowsim: the batch run was asked for a key"};
}

}  // namespace flowsim
