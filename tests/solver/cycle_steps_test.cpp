// The steps the run loop calls (the fast ones, for every problem) give the
// plain steps' results to the bit, on the rectangle and with solid cells and
// inflow sides.
#include "solver/cycle_steps.hpp"

#include "solver/cycle.hpp"

#include <gtest/gtest.h>

#include "solver_cases.hpp"

namespace flowsim {
namespace {

SimulationState problem(Int16 WL, bool block) {
  testing::Problem p = testing::Problem(12, 8)
                           .cells(0.25F, 0.25F)
                           .viscosity(0.05F)
                           .time_step(0.03125F)
                           .tolerance(1E-4F)
                           .relaxation(1.7F)
                           .donor_cell(0.5F)
                           .sides(WL, 5, 2, 2)
                           .wall_velocities(1, 0, 0, 0)
                           .side_pressures(1, 0, 0, 0)
                           .start_velocity(0.5F, 0)
                           .intervals(0, 100);
  if (block) {
    p.obstacles({"............", "............", "............", "...##.......", "...##.......",
                 "............", "............", "............"});
  }
  SimulationState s = p.state();
  testing::start_run(s);
  return s;
}

TEST(CycleSteps, GiveThePlainStepsResultsOnEveryKindOfProblem) {
  const struct {
    const char* what;
    Int16 WL;
    bool block;
  } cases[] = {
      {"pressure sides, bare rectangle", 5, false},
      {"pressure sides, solid block", 5, true},
      {"uniform inflow", 6, false},
      {"parabolic inflow and a block", 7, true},
  };
  for (const auto& c : cases) {
    for (const Real omg : {1.7F, 0.0F}) {
      SimulationState plain = problem(c.WL, c.block);
      plain.OMG = omg;
      SimulationState chosen = plain;
      MultigridPressure unused;
      for (int n = 0; n < 10; ++n) {
        testing::run_cycle(plain);
        testing::begin_cycle(chosen);
        advance_cycle(chosen, PressureMethod::kSetup, unused);
        steps::time_level_copy(chosen);
      }
      EXPECT_TRUE(plain.U == chosen.U && plain.V == chosen.V && plain.P == chosen.P)
          << c.what << ", OMG " << omg;
      EXPECT_EQ(plain.ITER, chosen.ITER) << c.what;
    }
  }
}

}  // namespace
}  // namespace flowsim
