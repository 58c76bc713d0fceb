// A program on a scripted machine with a small problem set directly, for the
// driver's tests: a closed box of 2 x 2 cells at rest unless a test says more.
#pragma once

#include "display/plot.hpp"
#include "driver/program.hpp"
#include "support/problem.hpp"
#include "support/scripted_machine.hpp"

namespace flowsim::testing {

class DriverFixture {
 public:
  explicit DriverFixture(std::string_view script = "") : machine_(script), program_(*machine_) {
    static_cast<InputParameters&>(program_.sim) =
        Problem(2, 2)
            .viscosity(0.1f)
            .time_step(0.25f)
            .relaxation(1.7f)
            .with([](InputParameters& in) { in.TWFIN = 1; })
            .intervals(100, 100)
            .plot_scale(1, 100)
            .printer_copy("N")
            .inputs();
  }

  // The preparation of a run without the setup visit and the questions:
  // derived constants, geometry, first boundary pass, plot and copy.
  void prepare();

  Program& program() { return program_; }
  SimulationState& sim() { return program_.sim; }
  Machine& machine() { return *machine_; }
  const ScratchDir& dir() const { return machine_.dir(); }

 private:
  ScriptedMachine machine_;
  Program program_;
};

}  // namespace flowsim::testing
