// The steps the run loop calls give the plain steps' results to the bit on
// every problem: the fast ones on the rectangle with the sides they have, the
// plain ones with solid cells or an inflow side, which the fast ones lack.
#include "solver/cycle_steps.hpp"

#include <gtest/gtest.h>

#include "solver_cases.hpp"

namespace flowsim {
namespace {

SimulationState problem(Int16 WL, bool block) {
  SimulationState s;
  s.IBAR = 12;
  s.JBAR = 8;
  s.DELX = s.DELY = 0.25F;
  s.NU = 0.05F;
  s.DELT = 0.03125F;
  s.EPSI = 1E-4F;
  s.OMG = 1.7F;
  s.ALPHA = 0.5F;
  s.WL = WL;
  s.VLB = 1;
  s.PBL = 1;
  s.WR = 5;
  s.WT = s.WB = 2;
  s.UI = 0.5F;
  s.PRTDT = 100;
  if (block) {
    s.OBSTACLES = {12, 8, std::vector<std::uint8_t>(96, 0)};
    for (const int k : {39, 40, 51, 52})
      s.OBSTACLES.solid[static_cast<std::size_t>(k)] = 1;
  }
  testing::start_run(s);
  return s;
}

TEST(CycleSteps, GiveThePlainStepsResultsOnEveryKindOfProblem) {
  const struct {
    const char* what;
    Int16 WL;
    bool block;
    bool fast;
  } cases[] = {
      {"pressure sides, bare rectangle", 5, false, true},
      {"pressure sides, solid block", 5, true, false},
      {"uniform inflow", 6, false, false},
      {"parabolic inflow and a block", 7, true, false},
  };
  for (const auto& c : cases) {
    for (const Real omg : {1.7F, 0.0F}) {
      SimulationState plain = problem(c.WL, c.block);
      plain.OMG = omg;
      SimulationState chosen = plain;
      EXPECT_EQ(steps::fast_steps_fit(chosen), c.fast) << c.what;
      for (int n = 0; n < 10; ++n) {
        testing::run_cycle(plain);
        chosen.TIME = static_cast<Real>(Wide{chosen.TIME} + chosen.DELT);
        chosen.CYCLE = wrap_increment(chosen.CYCLE);
        chosen.ITER = 0;
        chosen.NOCONV = 1;
        steps::tentative_velocity_step(chosen);
        steps::boundary_conditions(chosen);
        steps::pressure_iteration(chosen);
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
