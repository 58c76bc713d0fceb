#include "display/strip_chart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace flowsim {
namespace {

TEST(StripChart, EachColumnHoldsTheRangeOfTheLineBetweenSamples) {
  struct Case {
    const char* what;
    std::vector<Real> time, value;
    double t0, t1;
    std::vector<double> low, high;  // NaN: nothing in the column
  };
  const double none = NAN;
  const Case cases[] = {
      {"a line across four columns", {0, 1}, {0, 4}, 0, 1, {0, 1, 2, 3}, {1, 2, 3, 4}},
      {"the sample before the window leads into it", {0, 2}, {0, 4}, 1, 2, {2, 3}, {3, 4}},
      {"a value that is not finite breaks the line",
       {0, 1, 2, 3},
       {0, NAN, 0, 3},
       0,
       3,
       {0, none, 0},
       {0, none, 3}},
      {"no samples", {}, {}, 0, 1, {none, none}, {none, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimeSeries series;
    for (std::size_t k = 0; k < c.time.size(); ++k)
      series.add(c.time[k], c.value[k]);
    std::vector<double> low, high;
    column_ranges(series, c.t0, c.t1, static_cast<int>(c.low.size()), low, high);
    ASSERT_EQ(low.size(), c.low.size());
    for (std::size_t i = 0; i < low.size(); ++i) {
      if (std::isnan(c.low[i])) {
        EXPECT_TRUE(std::isnan(low[i]) && std::isnan(high[i])) << i;
      } else {
        EXPECT_DOUBLE_EQ(low[i], c.low[i]) << i;
        EXPECT_DOUBLE_EQ(high[i], c.high[i]) << i;
      }
    }
  }
}

// Series of two groups make two panels, in the order of their first series,
// each line in its own colour; a run longer than the recent span shows its
// end only, with room above and below the lines.
TEST(StripChart, OnePanelPerGroupOverTheRecentTime) {
  RunHistory history;
  for (auto [label, group] :
       {std::pair{"CD 1", "forces"}, std::pair{"P 1", "probes"}, std::pair{"CL 1", "forces"}})
    history.series.push_back({label, group, {}, {}});
  for (int n = 0; n <= 300; ++n)
    for (TimeSeries& series : history.series)
      series.add(static_cast<Real>(n * 0.1), static_cast<Real>(n % 7));
  history.lines = {"Body 1: CD 3"};
  const FieldChart chart = strip_chart(history, {200, 4, 5});
  ASSERT_EQ(chart.panels.size(), 2u);
  ASSERT_EQ(chart.panels[0].traces.size(), 2u);
  EXPECT_EQ(chart.panels[0].traces[1].label, "CL 1");
  EXPECT_EQ(chart.panels[1].traces[0].label, "P 1");
  const Rgb a = chart.panels[0].traces[0].color, b = chart.panels[0].traces[1].color;
  EXPECT_FALSE(a.r == b.r && a.g == b.g && a.b == b.b);
  EXPECT_EQ(chart.lines, history.lines);

  ASSERT_FALSE(chart.time_ticks.empty());
  EXPECT_GE(std::stod(chart.time_ticks.front().second), 30 - kChartRecentSpan);
  EXPECT_EQ(chart.time_ticks.back().second, "30");
  const ChartTrace& trace = chart.panels[1].traces[0];
  const float top = *std::max_element(trace.high.begin(), trace.high.end());
  const float bottom = *std::min_element(trace.low.begin(), trace.low.end());
  EXPECT_GT(bottom, 0);
  EXPECT_LT(top, 1);
  EXPECT_LT(bottom, 0.1);
  EXPECT_GT(top, 0.9);

  EXPECT_TRUE(strip_chart(RunHistory{}, {200}).panels.empty());
}

}  // namespace
}  // namespace flowsim
