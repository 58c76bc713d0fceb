#include "core/time_series.hpp"

#include <gtest/gtest.h>

namespace flowsim {
namespace {

// A full series halves itself and goes on at the coarser spacing, so that
// what it keeps is always evenly spaced over the whole run.
TEST(TimeSeries, KeepsItsWholeSpanEvenlySpacedWhenFull) {
  TimeSeries series;
  series.capacity = 8;
  for (int k = 0; k < 40; ++k)
    series.add(static_cast<Real>(k), static_cast<Real>(10 * k));
  ASSERT_GE(series.time.size(), 4u);
  ASSERT_LT(series.time.size(), 8u);
  const Real step = series.time[1] - series.time[0];
  EXPECT_EQ(step, static_cast<Real>(series.keep_every));
  for (std::size_t k = 0; k < series.time.size(); ++k) {
    EXPECT_EQ(series.time[k], step * static_cast<Real>(k)) << k;
    EXPECT_EQ(series.value[k], 10 * series.time[k]) << k;
  }
  // The last sample kept lies within one spacing of the last offered.
  EXPECT_GT(series.time.back(), Real{39} - step);
}

}  // namespace
}  // namespace flowsim
