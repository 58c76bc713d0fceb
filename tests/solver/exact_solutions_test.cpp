// The real solver, cycle by cycle, against exact solutions of the flow
// equations, at two or three grids each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "solver/multigrid_pressure.hpp"
#include "solver_cases.hpp"

namespace flowsim {
namespace {

using testing::max_iterated_divergence;
using testing::Problem;
using testing::run_cycle;
using testing::start_run;

constexpr Wide kPi = std::numbers::pi;

// The pressure method of a run: the point or the line iteration, as OMG
// chooses, or the multigrid method.
struct Method {
  Method(Real omg_) : omg(omg_) {}  // a bare OMG names the setup's own methods
  static Method multigrid() {
    Method m(1.7F);
    m.is_multigrid = true;
    return m;
  }
  Real omg;
  bool is_multigrid = false;
};

// How far above EPSI a cell's divergence may be after a converged cycle. The
// convergence test sees each cell's divergence before its own correction; the
// point method then leaves (1 - OMG) of it, and the right and top neighbours,
// corrected later in the same sweep, add up to OMG/2 of theirs. With OMG up to
// 4/3 that stays within EPSI; above it, over-relaxation may overshoot by up to
// |1 - OMG| + OMG/2. The line method's last solve leaves each cell with its
// change times the cross coefficient, within EPSI in these runs. The
// multigrid method tests every cell after its last correction.
Wide divergence_allowance(const SimulationState& s, const Method& method) {
  if (method.is_multigrid || std::fabs(s.OMG) < kLineMethodOmega)
    return 1;
  const Wide omg = s.OMG;
  return std::max(1.0, std::fabs(1 - omg) + omg / 2);
}

// Runs cycles until TIME reaches t_end. After every cycle the pressure
// iteration must have converged, and no iterated cell's divergence may then
// exceed the allowance above; returns the largest divergence seen, as a
// multiple of EPSI.
Wide run_to(SimulationState& s, Wide t_end, const Method& method,
            const std::function<void(const SimulationState&)>& after_cycle = {}) {
  const Wide allowance = divergence_allowance(s, method);
  MultigridPressure multigrid(1);
  const auto pressure = [&](SimulationState& t) {
    if (method.is_multigrid)
      multigrid.solve(t);
    else
      pressure_iteration(t);
  };
  Wide worst = 0;
  while (Wide{s.TIME} < t_end) {
    run_cycle(s, pressure);
    if (s.NOCONV != 0) {
      ADD_FAILURE() << "pressure iteration at its limit in cycle " << s.CYCLE;
      return worst;
    }
    const Wide divergence = max_iterated_divergence(s) / s.EPSI;
    if (divergence > allowance && worst <= allowance)
      ADD_FAILURE() << "divergence " << divergence << " EPSI after cycle " << s.CYCLE;
    worst = std::max(worst, divergence);
    if (after_cycle)
      after_cycle(s);
  }
  return worst;
}

// The error a steady state held in single precision may keep: an update
// smaller than half a unit in the last place of the velocity is lost, so the
// steady residual R of the momentum equation can stay up to 2^-24 peak / DELT,
// and NU times the Laplacian of the error balances it. Across a channel of
// height H with the walls as ends that gives at most R H^2/(8 NU); in a pipe of
// radius R0, R R0^2/(4 NU).
Wide rounding_floor(Wide peak, Wide length, Wide nu, Wide delt, Wide shape) {
  return std::ldexp(peak, -24) / delt * length * length / (shape * nu);
}

struct Row {
  int n;
  Wide error;
};

// Prints the error table of a case with the observed orders between grids.
void report(const std::string& name, const std::vector<Row>& rows) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::string order = "-";
    if (k > 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%.2f",
                    std::log(rows[k - 1].error / rows[k].error) /
                        std::log(static_cast<Wide>(rows[k].n) / rows[k - 1].n));
      order = text;
    }
    std::printf("[ error    ] %-26s N=%-3d max error %.3e  order %s\n", name.c_str(), rows[k].n,
                rows[k].error, order.c_str());
  }
}

struct Result {
  Wide error = 0;       // max deviation from the exact solution
  Wide divergence = 0;  // worst divergence after a converged cycle, in EPSI
};

// A problem of n cells across a unit length, with NU = 0.1 and DELT a fifth of
// the explicit diffusion limit DELX^2/(4 NU), so that every grid takes the same
// number of steps per unit of diffusion; no listings.
Problem unit_grid(Wide IBAR, Wide JBAR, int n, const Method& method) {
  const Real h = static_cast<Real>(1.0 / n);
  return Problem(static_cast<Real>(IBAR), static_cast<Real>(JBAR))
      .cells(h, h)
      .viscosity(0.1F)
      .time_step(static_cast<Real>(0.2 * Wide{h} * h / 0.1))
      .tolerance(1E-5F)
      .relaxation(method.omg)
      .intervals(0, 0);
}

// Plane channel of height 1 between stationary no-slip walls, driven so that
//   u(y) = 4 y (1 - y)   (peak 1, G = 8 NU).
// Either GX = G with periodic ends, or pressure sides held at PBL and PBR = 0,
// whose held columns 2 and ILAST lie (IBAR - 1) DELX apart. The centred second
// difference is exact for a parabola; the reflected value at each wall lifts
// the whole profile by G DELY^2/(8 NU) = DELY^2, the second-order error of
// imposing no slip by reflection across a wall half a cell away. Run to t = 15, where the slowest
// transient mode, exp(-pi^2 NU t), is down to 4E-7.
enum class Drive { kBodyForce, kPressureSides };

Result channel(int n, Drive drive, const Method& method) {
  const int ibar = drive == Drive::kBodyForce ? 4 : 6;
  Problem p = unit_grid(ibar, n, n, method);
  const Wide G = 8 * Wide{p.inputs().NU};
  if (drive == Drive::kBodyForce)
    p.sides(4, 4, 2, 2).body_force(static_cast<Real>(G), 0);
  else
    p.sides(5, 5, 2, 2)
        .side_pressures(static_cast<Real>(G * (ibar - 1) * p.inputs().DELX), 0, 0, 0);
  SimulationState s = p.state();
  start_run(s);
  Result r;
  r.divergence = run_to(s, 15, method);
  for (int J = 2; J <= loop_last(s.JLAST); ++J) {
    const Wide y = (J - 1.5) * s.DELY;
    for (int I = 2; I <= loop_last(s.ILAST) - 1; ++I)
      r.error = std::max(r.error, std::fabs(s.U(I, J) - 4 * y * (1 - y)));
  }
  return r;
}

// The predicted channel error DELY^2 and the single-precision floor.
Wide channel_tolerance(int n) {
  const Wide h = 1.0 / n;
  return h * h + rounding_floor(1, 1, 0.1, 0.2 * h * h / 0.1, 8);
}

TEST(ExactSolutions, ChannelDrivenByBodyForceWithPeriodicEnds) {
  std::vector<Row> rows;
  for (const int n : {8, 16, 32}) {
    const Result r = channel(n, Drive::kBodyForce, 1.7F);
    rows.push_back({n, r.error});
    EXPECT_LT(r.error, channel_tolerance(n)) << n;
  }
  report("channel, GX, periodic", rows);
}

TEST(ExactSolutions, ChannelDrivenByPressureSidesWithEitherMethod) {
  for (const Real omg : {1.7F, 0.0F}) {
    std::vector<Row> rows;
    for (const int n : {8, 16, 32}) {
      const Result r = channel(n, Drive::kPressureSides, omg);
      rows.push_back({n, r.error});
      EXPECT_LT(r.error, channel_tolerance(n)) << n << " OMG " << omg;
    }
    report(omg != 0 ? "channel, pressure, point" : "channel, pressure, line", rows);
  }
}

// Couette flow: the top wall slides at UTB = 1 over the stationary bottom,
// periodic ends. The linear u(y) = y is reproduced exactly by the difference
// scheme and by the reflected wall values, so only the single-precision floor
// of the steady state is left; it grows as 1/DELT, that is as N^2.
SimulationState couette(int n, const Method& method) {
  SimulationState s =
      unit_grid(4, n, n, method).sides(4, 4, 2, 2).wall_velocities(0, 0, 1, 0).state();
  start_run(s);
  run_to(s, 15, method);
  return s;
}

void couette_is_exact_to_rounding(const Method& method) {
  std::vector<Row> rows;
  for (const int n : {8, 16, 32}) {
    const SimulationState s = couette(n, method);
    Wide error = 0;
    for (int J = 2; J <= loop_last(s.JLAST); ++J)
      for (int I = 2; I <= loop_last(s.ILAST) - 1; ++I)
        error = std::max(error, std::fabs(s.U(I, J) - (J - 1.5) * s.DELY));
    rows.push_back({n, error});
    EXPECT_LT(error, rounding_floor(1, 1, s.NU, s.DELT, 8)) << n;
  }
  report(method.is_multigrid ? "Couette, multigrid" : "Couette", rows);
}

TEST(ExactSolutions, CouetteFlowIsExactToRounding) {
  couette_is_exact_to_rounding(1.7F);
}

// Hagen-Poiseuille flow in a pipe of radius 1: CYL = 1, the axis on the left
// (free slip), the pipe wall on the right (no slip), periodic along the axis,
// driven by GY = 4 NU so that v(r) = 1 - r^2. The discrete radial operator is
// exact for this parabola, and the axis condition V(1,J) = V(2,J) is exact by
// symmetry; the reflected value at the wall lifts the profile by
// GY DELX^2/(16 NU) = DELX^2/4. The slowest mode decays as exp(-5.78 NU t):
// t = 25 leaves 5E-7 of it.
void axisymmetric_pipe_flow(const Method& method) {
  std::vector<Row> rows;
  for (const int n : {8, 16, 32}) {
    Problem p = unit_grid(n, 3, n, method).axisymmetric().sides(1, 2, 4, 4);
    SimulationState s = p.body_force(0, static_cast<Real>(4 * Wide{p.inputs().NU})).state();
    start_run(s);
    run_to(s, 25, method);
    Wide error = 0;
    for (int J = 2; J <= loop_last(s.JLAST) - 1; ++J) {
      for (int I = 2; I <= loop_last(s.ILAST); ++I) {
        const Wide r = (I - 1.5) * s.DELX;
        error = std::max(error, std::fabs(s.V(I, J) - (1 - r * r)));
      }
    }
    rows.push_back({n, error});
    const Wide h = s.DELX;
    EXPECT_LT(error, h * h / 4 + rounding_floor(1, 1, s.NU, s.DELT, 4)) << n;
  }
  report(method.is_multigrid ? "pipe, CYL = 1, multigrid" : "pipe, CYL = 1", rows);
}

TEST(ExactSolutions, AxisymmetricPipeFlow) {
  axisymmetric_pipe_flow(1.7F);
}

// Taylor-Green vortex in the doubly periodic box [0, 2 pi]^2, centred
// differences (ALPHA = 0), NU = 0.05, DELT = 0.01, up to t = 1:
//   u = sin x cos y e^(-2 NU t),  v = -cos x sin y e^(-2 NU t),
//   p = (cos 2x + cos 2y)/4 e^(-4 NU t)  (plus any constant).
// The pressure balances the convective terms alone, so it measures their size:
// doubled convection doubles it. The pressure is compared less its mean, both
// pointwise and by its least-squares amplitude on cos 2x + cos 2y.
struct Vortex {
  Wide error;      // max |P - p|
  Wide amplitude;  // fitted amplitude over the exact one
};

Vortex taylor_green(int n, const Method& method, Wide* divergence) {
  const Wide h = 2 * kPi / n;
  const Real cells = static_cast<Real>(n + 1);  // the period IBAR - 1 is n cells
  SimulationState s = Problem(cells, cells)
                          .cells(static_cast<Real>(h), static_cast<Real>(h))
                          .viscosity(0.05F)
                          .time_step(0.01F)
                          .tolerance(1E-5F)
                          .relaxation(method.omg)
                          .sides(4)
                          .intervals(0, 0)
                          .state();
  start_run(s);
  for (int J = 2; J <= loop_last(s.JLAST); ++J) {
    for (int I = 2; I <= loop_last(s.ILAST); ++I) {
      s.U(I, J) = static_cast<Real>(std::sin((I - 1) * h) * std::cos((J - 1.5) * h));
      s.V(I, J) = static_cast<Real>(-std::cos((I - 1.5) * h) * std::sin((J - 1) * h));
    }
  }
  boundary_conditions(s);
  time_level_copy(s);
  *divergence = run_to(s, 1, method);
  // Column ILAST and row JLAST repeat column and row 2.
  const int last_i = loop_last(s.ILAST) - 1, last_j = loop_last(s.JLAST) - 1;
  const Wide decay = std::exp(-4 * Wide{s.NU} * s.TIME);
  Wide mean = 0;
  for (int J = 2; J <= last_j; ++J)
    for (int I = 2; I <= last_i; ++I)
      mean += s.P(I, J);
  mean /= Wide{1.0} * n * n;
  Vortex v{0, 0};
  Wide dot = 0, norm = 0;
  for (int J = 2; J <= last_j; ++J) {
    for (int I = 2; I <= last_i; ++I) {
      const Wide shape = std::cos(2 * (I - 1.5) * h) + std::cos(2 * (J - 1.5) * h);
      const Wide p = s.P(I, J) - mean;
      v.error = std::max(v.error, std::fabs(p - 0.25 * decay * shape));
      dot += p * shape;
      norm += shape * shape;
    }
  }
  v.amplitude = dot / norm / (0.25 * decay);
  return v;
}

void taylor_green_pressure_amplitude(const Method& method) {
  std::vector<Row> rows, amplitude_rows;
  for (const int n : {8, 16, 32}) {
    Wide divergence = 0;
    const Vortex v = taylor_green(n, method, &divergence);
    rows.push_back({n, v.error});
    amplitude_rows.push_back({n, std::fabs(v.amplitude - 1)});
    // A second-order difference misrepresents the mode of wavenumber k = 2 by
    // the relative amount (k h)^2/12 (the Laplacian's symbol): allow that on
    // the amplitude, and on the peak pressure 0.5 e^(-4 NU t) pointwise.
    const Wide kh2 = std::pow(2 * 2 * kPi / n, 2) / 12;
    EXPECT_LT(std::fabs(v.amplitude - 1), kh2) << n;
    EXPECT_LT(v.error, kh2 * 0.5 * std::exp(-4 * 0.05)) << n;
  }
  report(method.is_multigrid ? "Taylor-Green pressure, multigrid" : "Taylor-Green pressure", rows);
  report(method.is_multigrid ? "Taylor-Green amplitude, multigrid" : "Taylor-Green amplitude",
         amplitude_rows);
}

TEST(ExactSolutions, TaylorGreenPressureAmplitude) {
  taylor_green_pressure_amplitude(1.7F);
}

// A closed axisymmetric vessel of radius 1 and height 1: the axis on the left,
// a side wall sliding upwards at VRB = 1 on the right, stationary lid and
// floor, run to t = 1. The volume flux sum_I 2 pi r V(I,J) DELX through every
// row J must stay zero: it equals the sum of each cell's divergence times its
// volume 2 pi r DELX DELY below the row, which the divergence allowance times
// the volume pi of the vessel bounds.
void closed_vessel_conserves_volume(const Method& method) {
  for (const int n : {8, 16, 24}) {
    SimulationState s = unit_grid(n, n, n, method)
                            .axisymmetric()
                            .sides(1, 2, 2, 2)
                            .wall_velocities(0, 1, 0, 0)
                            .state();
    start_run(s);
    const Wide h = s.DELX;
    Wide net = 0, circulating = 0;
    run_to(s, 1, method, [&](const SimulationState& t) {
      for (int J = 2; J <= loop_last(t.JLAST) - 1; ++J) {
        Wide sum = 0, upward = 0;
        for (int I = 2; I <= loop_last(t.ILAST); ++I) {
          const Wide q = 2 * kPi * ((I - 1.5) * h) * t.V(I, J) * h;
          sum += q;
          upward += std::max(q, 0.0);
        }
        net = std::max(net, std::fabs(sum));
        circulating = std::max(circulating, upward);
      }
    });
    std::printf("[ flux     ] vessel N=%-3d net %.3e of circulating %.3e (%.1e)\n", n, net,
                circulating, net / circulating);
    EXPECT_GT(circulating, 0.1) << n;
    EXPECT_LT(net, divergence_allowance(s, method) * s.EPSI * kPi) << n;
  }
}

TEST(ExactSolutions, ClosedAxisymmetricVesselConservesVolume) {
  closed_vessel_conserves_volume(1.85F);
}

// A lid-driven square cavity, 12 x 12 cells, Re = 10, run to t = 6 (the
// slowest mode down to exp(-2 pi^2 NU t) = 7E-6).
SimulationState cavity(const Method& method, Wide* divergence) {
  SimulationState s =
      unit_grid(12, 12, 12, method).donor_cell(0.5F).sides(2).wall_velocities(0, 0, 1, 0).state();
  start_run(s);
  *divergence = run_to(s, 6, method);
  return s;
}

TEST(ExactSolutions, BothPressureMethodsReachTheSameSteadyCavityFlow) {
  Wide point_div = 0, line_div = 0;
  const SimulationState a = cavity(1.7F, &point_div), b = cavity(0, &line_div);
  Wide difference = 0, peak = 0;
  for (int J = 1; J <= 13; ++J) {
    for (int I = 1; I <= 13; ++I) {
      difference = std::max(difference, std::fabs(Wide{a.U(I, J)} - b.U(I, J)));
      difference = std::max(difference, std::fabs(Wide{a.V(I, J)} - b.V(I, J)));
      peak = std::max(peak, std::fabs(Wide{a.V(I, J)}));
    }
  }
  std::printf("[ methods  ] cavity point vs line: max velocity difference %.3e\n", difference);
  EXPECT_GT(peak, 0.1);  // a real circulation
  // Both fields are free of divergence to about EPSI and satisfy the same
  // momentum equations, so they differ by a gradient field whose divergence is
  // of order EPSI: at most about EPSI times the size of the box.
  EXPECT_LT(difference, a.EPSI * 1.0);
}

// Without over-relaxation beyond 4/3, and with the line method, no iterated
// cell is left above EPSI after a converged cycle (run_to checks every cycle).
// Plain Gauss-Seidel (OMG = 1) is too slow for the cavity's impulsive start.
TEST(ExactSolutions, ConvergedCyclesLeaveNoCellAboveEpsi) {
  for (const Real omg : {1.0F, 1.3F, 0.0F}) {
    const Result r = channel(16, Drive::kPressureSides, omg);
    EXPECT_LE(r.divergence, 1) << omg;
    Wide divergence = 0;
    if (omg != 1) {
      cavity(omg, &divergence);
      EXPECT_LE(divergence, 1) << omg;
    }
    if (omg != 0) {  // the line method does not converge in a doubly periodic box
      taylor_green(16, omg, &divergence);
      EXPECT_LE(divergence, 1) << omg;
    }
  }
}

// The same exact solutions with the multigrid method, to the same
// tolerances: the channel (periodic and pressure sides), Couette flow, the
// pipe, the Taylor-Green vortex and the closed vessel; and its steady cavity
// flow is the point iteration's.
TEST(ExactSolutions, MultigridMeetsTheSameTolerances) {
  const Method multigrid = Method::multigrid();
  for (const Drive drive : {Drive::kBodyForce, Drive::kPressureSides}) {
    std::vector<Row> rows;
    for (const int n : {8, 16, 32}) {
      const Result r = channel(n, drive, multigrid);
      rows.push_back({n, r.error});
      EXPECT_LT(r.error, channel_tolerance(n)) << n;
      EXPECT_LE(r.divergence, 1) << n;
    }
    report(drive == Drive::kBodyForce ? "channel, GX, multigrid" : "channel, pressure, multigrid",
           rows);
  }
  couette_is_exact_to_rounding(multigrid);
  axisymmetric_pipe_flow(multigrid);
  taylor_green_pressure_amplitude(multigrid);
  closed_vessel_conserves_volume(multigrid);
}

TEST(ExactSolutions, MultigridReachesThePointIterationsSteadyCavityFlow) {
  Wide point_div = 0, multigrid_div = 0;
  const SimulationState a = cavity(1.7F, &point_div),
                        b = cavity(Method::multigrid(), &multigrid_div);
  Wide difference = 0;
  for (int J = 1; J <= 13; ++J) {
    for (int I = 1; I <= 13; ++I) {
      difference = std::max(difference, std::fabs(Wide{a.U(I, J)} - b.U(I, J)));
      difference = std::max(difference, std::fabs(Wide{a.V(I, J)} - b.V(I, J)));
    }
  }
  std::printf("[ methods  ] cavity point vs multigrid: max velocity difference %.3e\n", difference);
  EXPECT_LE(multigrid_div, 1);
  EXPECT_LT(difference, a.EPSI * 1.0);
}

}  // namespace
}  // namespace flowsim
