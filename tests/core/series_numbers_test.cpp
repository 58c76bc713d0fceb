// The numbers read from a series: the period finder on an oscillation that
// grows into its cycle, on one still growing and on a settling series, and
// the stretch numbers of a known curve.
#include "core/series_numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace flowsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

TimeSeries sampled(const std::function<double(double)>& f, double until, double step) {
  TimeSeries s;
  for (int k = 0; k * step <= until; ++k)
    s.add(static_cast<Real>(k * step), static_cast<Real>(f(k * step)));
  return s;
}

// A lift that swings up from rest into a cycle of frequency 3 about .2, and
// rides on a drag that settles: the periods are the cycle's, and so are the
// numbers over them.
TEST(SeriesNumbers, AnOscillationThatGrowsIntoItsCycleGivesItsPeriods) {
  const double f = 3, mean = 0.2, swing = 0.9;
  const TimeSeries s = sampled(
      [&](double t) { return mean + swing * (1 - std::exp(-t / 0.8)) * std::sin(2 * kPi * f * t); },
      10, 1.0 / 512);
  const auto periods = last_whole_periods(s);
  ASSERT_TRUE(periods);
  EXPECT_EQ(periods->count, kMostPeriods);
  EXPECT_NEAR(periods->frequency(), f, 1E-3);
  EXPECT_NEAR(periods->end, 10, 1.0 / f);  // the last ones
  const StretchNumbers n = stretch_numbers(s, periods->start, periods->end);
  EXPECT_NEAR(n.mean, mean, 1E-3);
  EXPECT_NEAR(n.amplitude, swing, 1E-3);
  EXPECT_NEAR(n.max, mean + swing, 1E-3);
  EXPECT_NEAR(n.min, mean - swing, 1E-3);
  EXPECT_FALSE(series_settled(s));
}

TEST(SeriesNumbers, NoPeriodsForAGrowingOscillationOrASettledSeries) {
  const TimeSeries growing =
      sampled([](double t) { return std::exp(t) * std::sin(2 * kPi * 3 * t); }, 6, 1.0 / 512);
  EXPECT_FALSE(last_whole_periods(growing));
  EXPECT_FALSE(series_settled(growing));

  // A drag that creeps to 5.62 with a dying wobble.
  const TimeSeries settling =
      sampled([](double t) { return 5.62 + std::exp(-t) * (1 + 0.5 * std::sin(2 * kPi * t)); }, 20,
              1.0 / 64);
  EXPECT_FALSE(last_whole_periods(settling));
  EXPECT_TRUE(series_settled(settling));
  const TimeSeries early = sampled([](double t) { return 5.62 + std::exp(-t); }, 5, 1.0 / 64);
  EXPECT_FALSE(series_settled(early));
  EXPECT_TRUE(series_settled(sampled([](double) { return 0.0; }, 1, 1.0 / 64)));
  EXPECT_FALSE(series_settled(sampled([](double) { return 1.0; }, 0, 1)));  // one sample
}

// Crossings interpolate between samples, and the hysteresis drops a wobble.
TEST(SeriesNumbers, CrossingsAreInterpolatedAndAWobbleIsNoCrossing) {
  TimeSeries s;
  for (const auto& [t, v] :
       {std::pair{0.F, -1.F}, {1.F, 3.F}, {2.F, -0.5F}, {3.F, 1.5F}, {4.F, -1.F}, {5.F, 1.F}})
    s.add(t, v);
  EXPECT_EQ(upward_crossings(s, 0), (std::vector<Wide>{0.25, 2.25, 4.5}));
  EXPECT_EQ(upward_crossings(s, 0, 0, 0.75), (std::vector<Wide>{0.25, 4.5}));
  EXPECT_EQ(upward_crossings(s, 0, 1), (std::vector<Wide>{2.25, 4.5}));
  // The mean of the polyline is its area over the stretch's length.
  const StretchNumbers n = stretch_numbers(s, 0.5, 1.5);
  EXPECT_DOUBLE_EQ(n.max, 3);
  EXPECT_DOUBLE_EQ(n.min, 1);
  EXPECT_DOUBLE_EQ(n.mean, 0.5 * (1 + 3) / 2 + 0.5 * (3 + 1.25) / 2);
}

}  // namespace
}  // namespace flowsim
