// The automatic choice of the pressure method: its rule from the counts, and
// whole runs in which every cycle meets EPSI whichever method runs it.
#include "solver/pressure_choice.hpp"

#include <gtest/gtest.h>

#include <string>

#include "solver/cycle.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver_cases.hpp"

namespace flowsim {
namespace {

using testing::max_iterated_divergence;

// The rule, as events in order: 'm' a multigrid call of few cycles, 'M' one
// of many, 'i' an iteration that converged within its budget, 'x' one that
// did not; after each, the method of the next cycle ('m' or 'i').
TEST(PressureChoice, FollowsTheCountsOfTheRecentCycles) {
  const struct {
    const char* events;
    const char* next;
  } cases[] = {
      {"mm", "mi"},                    // two calls of few cycles: the iteration is tried
      {"mMm", "mmm"},                  // a call of many cycles starts the count again
      {"mmiii", "miiii"},              // a trial that converges stays
      {"mmxmm", "mimmm"},              // a failed trial doubles the wait: four calls
      {"mmxmmmm", "mimmmmi"},          // ... then the next trial
      {"mmxmmmmixmm", "mimmmmiimmi"},  // a trial that converged makes the wait two again
      {"mmixmm", "miimmi"},            // an iteration that runs out of budget turns back
  };
  for (const auto& c : cases) {
    PressureChoice choice;
    std::string next;
    for (const char* e = c.events; *e != '\0'; ++e) {
      if (*e == 'm' || *e == 'M')
        choice.after_multigrid(*e == 'm' ? 1 : PressureChoice::kFewCycles + 1, true);
      else
        choice.after_iteration(*e == 'i');
      next += choice.multigrid() ? 'm' : 'i';
    }
    EXPECT_EQ(next, c.next) << c.events;
  }
  // The line iteration is never tried.
  PressureChoice line;
  for (int call = 0; call < 100; ++call)
    line.after_multigrid(1, false);
  EXPECT_TRUE(line.multigrid());
}

TEST(PressureChoice, BudgetIsTheLastMultigridCallsCostBelowTheLimit) {
  PressureChoice choice;
  const int per_cycle = PressureChoice::kMultigridCycleSweeps[0];
  EXPECT_EQ(choice.sweep_budget(true, kPointIterationLimit), per_cycle);
  choice.after_multigrid(3, true);
  EXPECT_EQ(choice.sweep_budget(true, kPointIterationLimit), 3 * per_cycle);
  choice.after_multigrid(1000, true);
  EXPECT_EQ(choice.sweep_budget(true, kPointIterationLimit), kPointIterationLimit - 2);
}

// A lid-driven cavity from rest, whose lid turns round halfway: the start and
// the turn need many sweeps, the flow between them few. Every cycle converges
// within EPSI with its TIME as advanced, both methods run, and a cycle that
// the iteration did not finish within its budget still meets EPSI.
TEST(PressureChoice, EveryCycleMeetsEpsiWhicheverMethodRuns) {
  SimulationState s = testing::Problem::unit_square(24)
                          .sides(2)
                          .wall_velocities(0, 0, 1, 0)
                          .viscosity(0.01F)
                          .time_step(0.005F)
                          .relaxation(1.7F)
                          .state();
  testing::start_run(s);
  MultigridPressure multigrid;
  PressureChoice choice;
  int by_iteration = 0, turned_back = 0;
  for (int cycle = 1; cycle <= 300; ++cycle) {
    if (cycle == 150)
      s.UTB = -1;
    testing::begin_cycle(s);
    const Real TIME = s.TIME;
    const bool iteration = !choice.multigrid();
    const CycleOutcome outcome = advance_cycle(s, PressureMethod::kAuto, multigrid, &choice);
    ASSERT_TRUE(outcome.converged) << "cycle " << cycle;
    ASSERT_LE(max_iterated_divergence(s), s.EPSI) << "cycle " << cycle;
    ASSERT_EQ(s.TIME, TIME) << "cycle " << cycle;
    by_iteration += iteration;
    turned_back += iteration && choice.multigrid();
    time_level_copy(s);
  }
  EXPECT_GT(by_iteration, 50);
  EXPECT_GT(turned_back, 0);
}

}  // namespace
}  // namespace flowsim
