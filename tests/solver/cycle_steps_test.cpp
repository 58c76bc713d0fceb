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
        chosen.TIME = static_cast<Real>(Wide{chosen.TIME} + chosen.DELT);
        chosen.CYCLE = wrap_increment(chosen.CYCLE);
        chosen.ITER = 0;
        chosen.NOCONV = 1;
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
