#include "core/numbers.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace flowsim {
namespace {

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  const struct {
    double in;
    long out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-1.5, -2}, {-2.5, -2}, {0.49, 0}, {15.5, 16}, {14.5, 14}};
  for (const auto& c : cases)
    EXPECT_EQ(round_half_even(c.in), c.out) << c.in;
}

TEST(RoundHalfEven, NonFiniteValuesHaveDefinedResults) {
  EXPECT_EQ(round_half_even(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_GT(round_half_even(std::numeric_limits<double>::infinity()), 1000000000L);
  EXPECT_LT(int_floor(-std::numeric_limits<double>::infinity()), -1000000000L);
  EXPECT_EQ(int_floor(-0.5), -1);
}

TEST(WrapIncrement, TheThirtyTwoBitCycleCounterWrapsOnlyAtItsEnd) {
  EXPECT_EQ(wrap_increment(Int32{32767}), Int32{32768});
  EXPECT_EQ(wrap_increment(Int32{2147483647}), Int32{-2147483647 - 1});
}

TEST(WrapIncrement, CycleCounterWrapsAt32767) {
  EXPECT_EQ(wrap_increment(Int16{32767}), Int16{-32768});
  EXPECT_EQ(wrap_increment(Int16{-1}), Int16{0});
}

// Checked against the loop itself: TIME advanced step by step from `from`
// stops exactly where the function says.
TEST(TimeStopsGrowing, IsWhereTheRunningSumStops) {
  const struct {
    Real from, DELT, stops;
  } cases[] = {
      {0, 1, 16777216.0F},            // 2^24: 1 is half the spacing there, a tie to even
      {0, 0.75F, 16777216.0F},        // above half the spacing below 2^24, below it at 2^24
      {1E10F, 0.25F, 1E10F},          // the placeholder of a cycle at the iteration limit
      {16777215.0F, 1, 16777216.0F},  // one step from the end
      {-3, 1, 16777216.0F},           // through zero
      {5, 0, 5},                      // no step at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " + " << c.DELT);
    EXPECT_EQ(time_stops_growing(c.from, c.DELT), c.stops);
    if (c.DELT >= 0.5F && c.from < 1E7F) {
      Real TIME = c.from;
      while (advanced_time(TIME, c.DELT) > TIME)
        TIME = advanced_time(TIME, c.DELT);
      EXPECT_EQ(TIME, c.stops);
    }
  }
  EXPECT_EQ(time_stops_growing(0, 1E30F), std::ldexp(1.0F, 124));
  EXPECT_EQ(time_stops_growing(0, 3E38F), std::numeric_limits<Real>::infinity());
}

}  // namespace
}  // namespace flowsim
