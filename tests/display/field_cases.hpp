// A flow with known streamlines for the field view's tests, set on every
// face of the arrays (the frame included) from formulas at the face
// positions.
#pragma once

#include "support/problem.hpp"

namespace flowsim::testing {

// Plane Poiseuille flow between walls at y = 0 and y = H: u = 4 y (H - y) / H^2
// (1 on the centre line), v = 0, the pressure falling along x.
inline SimulationState poiseuille_channel(int IBAR, int JBAR, Real DELX, Real DELY) {
  const double H = JBAR * Wide{DELY};
  return Problem(IBAR, JBAR)
      .cells(DELX, DELY)
      .flow([H](double, double y) { return 4 * y * (H - y) / (H * H); },
            [](double, double) { return 0.0; }, [](double x, double) { return 1 - 0.1 * x; });
}

}  // namespace flowsim::testing
