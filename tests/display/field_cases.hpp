// Flows with known streamlines for the field view's tests, set on every face
// of the arrays (the frame included) from formulas at the face positions.
#pragma once

#include <cmath>
#include <functional>

#include "solver/state.hpp"

namespace flowsim::testing {

using FlowFormula = std::function<double(double, double)>;

inline SimulationState flow_state(int IBAR, int JBAR, Real DELX, Real DELY, const FlowFormula& u,
                                  const FlowFormula& v, const FlowFormula& p) {
  SimulationState s;
  s.IBAR = static_cast<Real>(IBAR);
  s.JBAR = static_cast<Real>(JBAR);
  s.DELX = DELX;
  s.DELY = DELY;
  s.DELT = 0.01F;
  s.OMG = 1.5F;
  derived_constant_pass(s);
  for (int J = 0; J <= s.U.jdim(); ++J) {
    for (int I = 0; I <= s.U.idim(); ++I) {
      s.U(I, J) = static_cast<Real>(u((I - 1) * Wide{DELX}, (J - 1.5) * Wide{DELY}));
      s.V(I, J) = static_cast<Real>(v((I - 1.5) * Wide{DELX}, (J - 1) * Wide{DELY}));
      s.P(I, J) = static_cast<Real>(p((I - 1.5) * Wide{DELX}, (J - 1.5) * Wide{DELY}));
    }
  }
  return s;
}

// Plane Poiseuille flow between walls at y = 0 and y = H: u = 4 y (H - y) / H^2
// (1 on the centre line), v = 0, the pressure falling along x.
inline SimulationState poiseuille_channel(int IBAR, int JBAR, Real DELX, Real DELY) {
  const double H = JBAR * Wide{DELY};
  return flow_state(
      IBAR, JBAR, DELX, DELY, [H](double, double y) { return 4 * y * (H - y) / (H * H); },
      [](double, double) { return 0.0; }, [](double x, double) { return 1 - 0.1 * x; });
}

}  // namespace flowsim::testing
