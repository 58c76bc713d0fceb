// Whole cycles of the fast steps against whole cycles of the plain ones: each
// cycle starts from what the one before left, so any difference would grow.
#include <gtest/gtest.h>

#include "fast_cases.hpp"
#include "solver/fast_solver.hpp"

namespace flowsim {
namespace {

using testing::same_state;

void fast_cycle(SimulationState& s) {
  testing::begin_cycle(s);
  fast::tentative_velocity_step(s);
  fast::boundary_conditions(s);
  fast::pressure_iteration(s);
  fast::time_level_copy(s);
}

// A lid-driven cavity started from rest, plane and axisymmetric, with both
// pressure methods, and an open channel with a pressure drop.
TEST(FastCycle, SameBitsCycleAfterCycle) {
  struct Case {
    const char* name;
    Real IBAR, JBAR, CYL, OMG;
    testing::Sides w;
  };
  const Case cases[] = {
      {"cavity", 20, 20, 0, 1.8F, {2, 2, 2, 2}}, {"cavity, line", 20, 20, 0, 0, {2, 2, 2, 2}},
      {"vessel", 12, 17, 1, 1.5F, {1, 2, 2, 2}}, {"vessel, line", 12, 17, 1, 0, {1, 2, 2, 2}},
      {"channel", 23, 9, 0, 1.6F, {5, 5, 2, 2}}, {"periodic", 16, 8, 0, 1.7F, {4, 4, 2, 3}},
  };
  for (const Case& c : cases) {
    SimulationState plain =
        testing::Problem(c.IBAR, c.JBAR)
            .cells(static_cast<Real>(1 / Wide{c.IBAR}), static_cast<Real>(1 / Wide{c.JBAR}))
            .axisymmetric(c.CYL)
            .viscosity(0.01F)
            .body_force(0, c.CYL == 1 ? -0.5F : 0)
            .time_step(0.005F)
            .relaxation(c.OMG)
            .donor_cell(0.5F)
            .sides(c.w.WL, c.w.WR, c.w.WT, c.w.WB)
            .wall_velocities(0, 0, 1, 0)
            .side_pressures(1, 0, 0, 0)
            .state();
    testing::start_run(plain);
    SimulationState fast = plain;
    for (int cycle = 1; cycle <= 6; ++cycle) {
      testing::run_cycle(plain);
      fast_cycle(fast);
      ASSERT_TRUE(same_state(plain, fast)) << c.name << ", cycle " << cycle;
    }
  }
}

}  // namespace
}  // namespace flowsim
