// The boundary-condition pass of the fast steps, on the plain layout and on
// the layout of the point iteration, against the pass on the plain arrays, bit
// for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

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

// The state after one pass on the point iteration's diagonal layout: moved
// in, the pass, moved back.
SimulationState pass_on_sweep_layout(SimulationState s) {
  fast::SweepFields fields(s);
  fields.boundary_conditions(s);
  fields.store(s);
  return s;
}

TEST(FastBoundaryConditions, SameBitsForEverySideCombinationShapeAndMoment) {
  unsigned seed = 1;
  for_all_sides([&](const testing::Sides& w) {
    for (const auto& shape : kShapes) {
      for (const auto& moment : kMoments) {
        SimulationState plain = random_state(shape.IBAR, shape.JBAR, w, 0, 1.7F, seed++);
        plain.ITER = moment.ITER;
        plain.NOCONV = moment.NOCONV;
        // The pass is written once; what can differ is the layout it runs on.
        const SimulationState fast = pass_on_sweep_layout(plain);
        boundary_conditions(plain);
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
      const SimulationState fast = pass_on_sweep_layout(plain);
      boundary_conditions(plain);
      ASSERT_TRUE(same_state(plain, fast)) << testing::describe(w);
    }
  });
}

// A picture of `columns` x `rows` cells, each solid with the given chance.
SolidPicture random_picture(int columns, int rows, double solid, std::mt19937& rng) {
  std::bernoulli_distribution is_solid(solid);
  SolidPicture p{columns, rows,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(columns) * rows)};
  for (std::uint8_t& cell : p.solid)
    cell = is_solid(rng) ? 1 : 0;
  return p;
}

// Random bodies and random sides, the inflow types among them: grids of one
// band and of several (a narrow grid's bands are a few rows high), sparse
// masks and masks that close whole sides.
TEST(FastBoundaryConditions, SweepLayoutPassGivesTheSameBitsWithBodiesAndInflow) {
  constexpr Int16 kTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  constexpr struct {
    Real IBAR, JBAR;
    double solid;
  } kBodies[] = {{1, 1, 0.5},  {2, 6, 0.3},   {5, 20, 0.25}, {12, 5, 0.4},
                 {9, 9, 0.75}, {20, 3, 0.15}, {7, 31, 0.5}};
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> any_type(0, std::size(kTypes) - 1);
  unsigned seed = 1;
  for (const auto& body : kBodies) {
    for (int draw = 0; draw < 60; ++draw) {
      const testing::Sides w{kTypes[any_type(rng)], kTypes[any_type(rng)], kTypes[any_type(rng)],
                             kTypes[any_type(rng)]};
      const SolidPicture picture =
          random_picture(static_cast<int>(body.IBAR), static_cast<int>(body.JBAR), body.solid, rng);
      for (const auto& moment : kMoments) {
        SimulationState plain = random_state(
            testing::random_problem(body.IBAR, body.JBAR, w, draw % 2, 1.7F).obstacles(picture),
            seed++);
        plain.ITER = moment.ITER;
        plain.NOCONV = moment.NOCONV;
        const SimulationState fast = pass_on_sweep_layout(plain);
        boundary_conditions(plain);
        ASSERT_TRUE(same_state(plain, fast))
            << testing::describe(w) << ", " << body.IBAR << "x" << body.JBAR << " draw " << draw
            << ", ITER " << moment.ITER << " NOCONV " << moment.NOCONV;
      }
    }
  }
}

// A type outside 0..255 ends the program with "Illegal function call"; the
// pass, written once for every layout, looks at all four sides before it
// writes anything, so the fields are left as they were, on either layout.
TEST(FastBoundaryConditions, TypeOutsideTheTableFailsAtTheSamePoint) {
  for (const testing::Sides w : {testing::Sides{-1, 1, 1, 1}, testing::Sides{1, 256, 1, 1},
                                 testing::Sides{2, 3, 300, 1}, testing::Sides{4, 4, 5, -7}}) {
    SimulationState plain = random_state(4, 3, w, 0, 1.7F, 5);
    const SimulationState before = plain;
    try {
      boundary_conditions(plain);
      ADD_FAILURE() << "no error for " << testing::describe(w);
    } catch (const SystemError& error) {
      EXPECT_STREQ(error.message(), "Illegal function call");
    }
    EXPECT_TRUE(same_state(before, plain)) << testing::describe(w);
    SimulationState layout = before;
    fast::SweepFields fields(layout);
    EXPECT_THROW(fields.boundary_conditions(layout), SystemError) << testing::describe(w);
    fields.store(layout);
    EXPECT_TRUE(same_state(before, layout)) << testing::describe(w);
  }
}

}  // namespace
}  // namespace flowsim
