// A program on a scripted machine with a small problem set directly, for the
// driver's tests: a closed box of 2 x 2 cells at rest unless a test says more.
#pragma once

#include "display/plot.hpp"
#include "driver/program.hpp"
#include "support/scripted_machine.hpp"

namespace flowsim::testing {

class DriverFixture {
 public:
  explicit DriverFixture(std::string_view script = "") : machine_(script), program_(*machine_) {
    InputParameters& in = program_.sim;
    in.IBAR = 2;
    in.JBAR = 2;
    in.DELX = 1;
    in.DELY = 1;
    in.NU = 0.1f;
    in.DELT = 0.25f;
    in.TWFIN = 1;
    in.EPSI = 1e-3f;
    in.OMG = 1.7f;
    in.WL = in.WR = in.WT = in.WB = 1;
    in.PLTDT = 100;
    in.PRTDT = 100;
    in.VELMX = 1;
    in.CF = 100;
    in.HDCPY = "N";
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
