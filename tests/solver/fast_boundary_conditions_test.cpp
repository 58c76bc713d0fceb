// The fast boundary-condition pass, on the plain layout and on the layout of
// the point iteration, against the plain pass, bit for bit.
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "fast_cases.hpp"
#include "solver/fast_solver.hpp"

namespace flowsim {
namespace {

using testing::random_state;
using testing::same_state;

constexpr struct { Real IBAR, JBAR; } kShapes[] = {{1, 1}, {1, 4}, {4, 1}, {2, 2}, {5, 3}};

// The moments of the hold rule: the cycle's pass (ITER 0), a pass while the
// iteration still converges, and the pass after convergence.
constexpr struct { Int16 ITER, NOCONV; } kMoments[] = {{0, 1}, {4, 1}, {4, 0}};

// Every combination of the seven types on the four sides.
template <class Check>
void for_all_sides(Check check) {
  for (const Int16 wl : testing::kSideTypes)
    for (const Int16 wr : testing::kSideTypes)
      for (const Int16 wt : testing::kSideTypes)
        for (const Int16 wb : testing::kSideTypes)
          check(testing::Sides{wl, wr, wt, wb});
}

TEST(FastBoundaryConditions, SameBitsForEverySideCombinationShapeAndMoment) {
  unsigned seed = 1;
  for_all_sides([&](const testing::Sides& w) {
    for (const auto& shape : kShapes) {
      for (const auto& moment : kMoments) {
        SimulationState plain = random_state(shape.IBAR, shape.JBAR, w, 0, 1.7F, seed++);
        plain.ITER = moment.ITER;
        plain.NOCONV = moment.NOCONV;
        SimulationState fast = plain;
        boundary_conditions(plain);
        fast::boundary_conditions(fast);
        ASSERT_TRUE(same_state(plain, fast))
            << testing::describe(w) << ", " << shape.IBAR << "x" << shape.JBAR << ", ITER "
            << moment.ITER << " NOCONV " << moment.NOCONV;
      }
    }
  });
}

// The point iteration's own pass works on its diagonal layout.
TEST(FastBoundaryConditions, SweepLayoutPassGivesTheSameBits) {
  unsigned seed = 1;
  for_all_sides([&](const testing::Sides& w) {
    for (const auto& moment : kMoments) {
      SimulationState plain = random_state(5, 3, w, 1, 1.7F, seed++);
      plain.ITER = moment.ITER;
      plain.NOCONV = moment.NOCONV;
      SimulationState fast = plain;
      boundary_conditions(plain);
      fast::SweepFields fields(fast);
      fields.boundary_conditions(fast);
      fields.store(fast);
      ASSERT_TRUE(same_state(plain, fast)) << testing::describe(w);
    }
  });
}

// A type outside 0..255 ends the program where the plain pass meets it, with
// the fields as the plain pass leaves them at that point.
TEST(FastBoundaryConditions, TypeOutsideTheTableFailsAtTheSamePoint) {
  for (const testing::Sides w : {testing::Sides{-1, 1, 1, 1}, testing::Sides{1, 256, 1, 1},
                                 testing::Sides{2, 3, 300, 1}, testing::Sides{4, 4, 5, -7}}) {
    SimulationState plain = random_state(4, 3, w, 0, 1.7F, 5);
    SimulationState fast = plain;
    EXPECT_THROW(boundary_conditions(plain), SystemError);
    try {
      fast::boundary_conditions(fast);
      ADD_FAILURE() << "no error for " << testing::describe(w);
    } catch (const SystemError& error) {
      EXPECT_STREQ(error.message(), "Illegal function call");
    }
    EXPECT_TRUE(same_state(plain, fast)) << testing::describe(w);
  }
}

}  // namespace
}  // namespace flowsim
