// A flow with known streamlines for the field view's tests, set on every
// face of the arrays (the frame included) from formulas at the face
// positions.
#pragma once

#include <cmath>

#include "core/time_series.hpp"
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

// The series of a run with one body and one probe, by hand: a drag that
// settles from a start-up peak, a lift that swings with a period of .33, and
// the probe's velocities and pressure swinging with it; 400 samples to TIME 4.
inline RunHistory body_and_probe_history() {
  RunHistory h;
  for (const char* label : {"CD 1", "CL 1"})
    h.series.push_back({label, "forces", {}, {}});
  for (const char* label : {"u 1", "v 1", "P 1"})
    h.series.push_back({label, "probes", {}, {}});
  for (int n = 1; n <= 400; ++n) {
    const double t = n * 0.01, phase = 2 * M_PI * t / 0.33;
    const double values[] = {3.2 + 2 * std::exp(-3 * t), 0.8 * std::sin(phase),
                             1 + 0.1 * std::sin(phase), 0.3 * std::cos(phase),
                             -0.2 + 0.05 * std::sin(2 * phase)};
    for (std::size_t i = 0; i < h.series.size(); ++i)
      h.series[i].add(static_cast<Real>(t), static_cast<Real>(values[i]));
  }
  h.lines = {"Body 1: CD 3.2 +- .03   CL 0 +- .8   St .3", "Probe 1: u 1 +- .1"};
  return h;
}

}  // namespace flowsim::testing
