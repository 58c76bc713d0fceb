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

}  // namespace
}  // namespace flowsim
