// The batch front end: a run without a screen or keys. The program's own
// screens are drawn into the machine as always and never shown; the only key
// it types is Esc, at the key test after a stop signal (Ctrl+C, SIGTERM), so
// that the run ends after the current cycle as an Esc ends it. Each key read
// of the run also updates the progress on standard error.
#pragma once

#include "frontends/batch/batch_progress.hpp"
#include "platform/machine.hpp"
#include "solver/state.hpp"

namespace flowsim {

class BatchFrontEnd : public FrontEnd {
 public:
  explicit BatchFrontEnd(BatchProgress& progress);
  ~BatchFrontEnd() override;
  BatchFrontEnd(const BatchFrontEnd&) = delete;
  BatchFrontEnd& operator=(const BatchFrontEnd&) = delete;

  // The state whose progress is shown, from its TIME now on.
  void follow(const SimulationState& s) {
    sim_ = &s;
    started_time_ = completed_time_ = s.TIME;
  }

  void poll(Machine& machine) override;
  // Nothing in a batch run waits for a key; a wait would be a fault, and it
  // ends the program with an error report rather than hanging.
  void wait(Machine& machine) override;
  void pause(Machine&, std::chrono::milliseconds) override {}
  void play(Machine&, const std::vector<ToneNote>&) override {}
  void cycle_started(Machine&, int) override;

  long cycles() const { return cycles_; }
  // The TIME of the last cycle that ran to its end (the start time before the
  // first): a cycle whose pressure iteration reaches its limit leaves TIME at
  // a placeholder far beyond any end time, and this is the time then reached.
  Real completed_time() const { return completed_time_; }
  // The stop signal that ended the run, 0 when none came.
  int stop_signal() const;
  // SIGUSR1 (the warning a batch scheduler sends before a time limit) also
  // stops the run after its cycle, as SIGTERM does: a run with a checkpoint
  // then writes it and ends.
  void stop_on_user_signal();

 private:
  BatchProgress& progress_;
  const SimulationState* sim_ = nullptr;
  bool user_signal_ = false;
  long cycles_ = 0;
  Real started_time_ = 0;    // TIME of the cycle under way
  Real completed_time_ = 0;  // TIME of the cycle before it
};

}  // namespace flowsim
