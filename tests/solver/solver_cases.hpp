// Helpers shared by the solver tests: a state made from parameters set
// directly, and the cycle as the run loop drives it.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include "solver/boundary_conditions.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver/state.hpp"
#include "solver/tentative_velocity.hpp"

namespace flowsim::testing {

// A grid of IBAR x JBAR cells with the derived constants and zeroed arrays; all
// sides free-slip walls, no viscosity, no body force.
inline SimulationState make_state(Real IBAR, Real JBAR, Real DELX = 1, Real DELY = 1,
                                  Real DELT = 0.01F, Real OMG = 1.5F) {
  SimulationState s;
  s.IBAR = IBAR;
  s.JBAR = JBAR;
  s.DELX = DELX;
  s.DELY = DELY;
  s.DELT = DELT;
  s.OMG = OMG;
  s.EPSI = 1E-3F;
  s.WL = s.WR = s.WT = s.WB = 1;
  s.PRTDT = 1;
  derived_constant_pass(s);
  return s;
}

// The start of a run: the derived-constant pass (the caller has set the
// parameters), the initial field UI, VI in the interior, one boundary pass and
// one time-level copy.
inline void start_run(SimulationState& s) {
  derived_constant_pass(s);
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  for (int J = 2; J <= jlast; ++J) {
    for (int I = 2; I <= ilast; ++I) {
      s.U(I, J) = s.UI;
      s.V(I, J) = s.VI;
    }
  }
  boundary_conditions(s);
  time_level_copy(s);
}

// One cycle of the run loop, without the display, with the setup's pressure
// method or the one given.
inline void run_cycle(SimulationState& s,
                      const std::function<void(SimulationState&)>& pressure = pressure_iteration) {
  s.TIME = static_cast<Real>(Wide{s.TIME} + s.DELT);
  s.CYCLE = wrap_increment(s.CYCLE);
  s.ITER = 0;
  s.NOCONV = 1;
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

}  // namespace flowsim::testing
