// One cycle of the flow, as every part of the program runs it: the driver's
// run loop, batch runs, the setup check's trial of the first cycle, the
// tests and the benches. It is the solver's one entry point for a cycle, and
// the one place where the pressure method is chosen.
//
// A cycle's numerical steps, in their order: with heat, the temperature
// step (heat_transport.hpp); the tentative velocities from the old time level, the
// boundary-condition pass, the pressure step (the point or the line iteration as the setup's OMG
// chooses, or multigrid). The caller advances TIME and CYCLE and sets ITER = 0 and NOCONV = 1
// before it, and makes the time-level copy after it, as the run loop orders them.
#pragma once

#include "solver/multigrid_pressure.hpp"
#include "solver/pressure_choice.hpp"
#include "solver/state.hpp"

namespace flowsim {

// How each cycle solves for the pressure: as the setup's OMG chooses (the
// point or the line iteration), by multigrid, or by whichever of the two is
// the cheaper for the flow of the moment (pressure_choice.hpp).
enum class PressureMethod { kSetup, kMultigrid, kAuto };

// What the pressure step of a cycle did.
struct CycleOutcome {
  Int16 ITER = 0;          // the sweeps or multigrid cycles it took
  bool converged = false;  // every iterated cell within EPSI (NOCONV = 0)
  // Whether U, V and P were all finite numbers after a step that did not
  // converge: every method takes a divergence that is not a number as too
  // large, so a run whose fields overflow ends at the limit, and this tells
  // the two apart. True after a converged step.
  bool finite = true;
  bool fell_back = false;  // multigrid handed the cycle to the setup's iteration
};

// The pressure step alone, by `method`; `multigrid` keeps its work arrays
// from one call to the next, and `choice` what the automatic choice has seen
// of the run so far (without one, kAuto starts afresh, by multigrid). A cycle
// of kAuto that turns from the iteration to multigrid leaves the ITER of its
// multigrid cycles.
CycleOutcome pressure_step(SimulationState& s, PressureMethod method, MultigridPressure& multigrid,
                           PressureChoice* choice = nullptr);

// The numerical steps of one cycle.
CycleOutcome advance_cycle(SimulationState& s, PressureMethod method, MultigridPressure& multigrid,
                           PressureChoice* choice = nullptr);

}  // namespace flowsim
