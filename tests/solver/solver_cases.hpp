// Helpers shared by the solver tests: the builder's small box with its grid,
// time step and relaxation given in order, and the cycle as the run loop
// drives it.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "solver/boundary_conditions.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver/state.hpp"
#include "solver/tentative_velocity.hpp"
#include "support/problem.hpp"

namespace flowsim::testing {

// The builder's box of IBAR x JBAR cells (free-slip walls, no viscosity, no
// body force, zeroed arrays) with its cell size, time step and relaxation
// given in order: the short form for the many tests that vary only these.
inline SimulationState make_state(Real IBAR, Real JBAR, Real DELX = 1, Real DELY = 1,
                                  Real DELT = 0.01F, Real OMG = 1.5F) {
  return Problem(IBAR, JBAR).cells(DELX, DELY).time_step(DELT).relaxation(OMG).state();
}

// The start of a run: the derived-constant pass (the caller has set the
// parameters), the initial field UI, VI in the interior, one boundary pass and
// one time-level copy.
inline void start_run(SimulationState& s) {
  derived_constant_pass(s);
  fill_start_field(s);
  boundary_conditions(s);
  time_level_copy(s);
}

// One cycle of the run loop, without the display, with the setup's pressure
// method or the one given.
inline void run_cycle(SimulationState& s,
                      const std::function<void(SimulationState&)>& pressure = pressure_iteration) {
  testing::begin_cycle(s);
  tentative_velocity_step(s);
  boundary_conditions(s);
  pressure(s);
  time_level_copy(s);
}

// The largest magnitude of the divergence over the iterated cells.
inline Wide max_iterated_divergence(const SimulationState& s) {
  Wide worst = 0;
  for (int J = subscript(s.JPMIN); J <= loop_last(s.JPMAX); ++J)
    for (int I = subscript(s.IPMIN); I <= loop_last(s.IPMAX); ++I)
      worst = std::max(worst, std::fabs(Wide{cell_divergence(s, I, J)}));
  return worst;
}

// A small cavity with walls all round and a divergence that every pressure
// method removes in a few sweeps or cycles, as the cycle hands it to the
// pressure step (the boundary pass made, ITER = 0, NOCONV = 1).
inline SimulationState small_cavity(Real OMG) {
  SimulationState s = Problem(6, 5).cells(0.2F, 0.2F).relaxation(OMG).sides(2).state();
  s.U(3, 3) = 0.5F;
  s.V(5, 4) = -0.25F;
  boundary_conditions(s);
  s.ITER = 0;
  s.NOCONV = 1;
  return s;
}

// Ways the fields of small_cavity stop being finite, each of which must end
// every pressure method at its limit: no correction makes such a field
// finite again, and a NaN divergence must not pass for one within EPSI.
struct NonFiniteCase {
  const char* what;
  void (*spoil)(SimulationState&);
  bool in_divergence = true;  // false: only the frame, which no divergence reads
};
inline constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
inline constexpr Real kInfinity = std::numeric_limits<Real>::infinity();
inline constexpr NonFiniteCase kNonFiniteCases[] = {
    {"a NaN face", [](SimulationState& s) { s.U(4, 3) = kNaN; }},
    {"an infinite face", [](SimulationState& s) { s.V(3, 2) = -kInfinity; }},
    {"equal infinities on both faces of a cell",  // a zero divergence would be inf - inf
     [](SimulationState& s) { s.U(2, 4) = s.U(3, 4) = kInfinity; }},
    {"a start flow whose tentative step overflows",
     [](SimulationState& s) {
       for (int J = 2; J <= loop_last(s.JLAST); ++J)
         for (int I = 2; I <= loop_last(s.ILAST); ++I)
           s.U(I, J) = 1E30F;  // its square is far beyond the range
       boundary_conditions(s);
       time_level_copy(s);
       tentative_velocity_step(s);
       boundary_conditions(s);
     }},
    {"a NaN wall velocity",
     [](SimulationState& s) {
       s.VLB = kNaN;
       boundary_conditions(s);
     },
     false},
};

}  // namespace flowsim::testing
