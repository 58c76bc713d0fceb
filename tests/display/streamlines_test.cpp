#include "display/streamlines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "field_cases.hpp"

namespace flowsim {
namespace {

using testing::FlowFormula;

// The greatest distance of the line's points from the straight line through
// `seed` in direction (cos a, sin a).
double off_line(const Streamline& line, RegionPoint seed, double a) {
  double worst = 0;
  for (const RegionPoint& p : line)
    worst =
        std::max(worst, std::fabs(-(p.x - seed.x) * std::sin(a) + (p.y - seed.y) * std::cos(a)));
  return worst;
}

// A channel flow with the Poiseuille profile across it, in a channel at angle
// a to the x axis; its walls run through the region's lower-left corner and
// the point at distance `width` across.
struct InclinedChannel {
  double a, width;
  double across(double x, double y) const { return -x * std::sin(a) + y * std::cos(a); }
  double speed(double x, double y) const {
    const double n = across(x, y);
    return n > 0 && n < width ? 4 * n * (width - n) / (width * width) : 0;
  }
};

TEST(Streamlines, FollowTheWallsOfAPoiseuilleChannel) {
  struct Case {
    const char* name;
    double angle;      // of the channel to the x axis
    double tolerance;  // of the distance from the straight line, in cell widths
  };
  // Along the grid the transverse velocity is exactly zero, so the line keeps
  // its height to rounding. Inclined, the U and V faces sample the profile at
  // different places, so the line may wander a little, never across cells.
  const Case cases[] = {{"along the grid", 0, 1e-5}, {"inclined by 20 degrees", 20, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double a = c.angle * std::numbers::pi / 180;
    const InclinedChannel channel{a, 1.0};
    const SimulationState s =
        testing::Problem(40, 24)
            .cells(0.1F, 0.1F)
            .flow([&](double x, double y) { return channel.speed(x, y) * std::cos(a); },
                  [&](double x, double y) { return channel.speed(x, y) * std::sin(a); },
                  [](double, double) { return 0.0; });
    for (double n : {0.2, 0.5, 0.8}) {
      SCOPED_TRACE(n);
      // One unit along the channel from the corner, n across it.
      const RegionPoint seed{static_cast<Real>(std::cos(a) - n * std::sin(a)),
                             static_cast<Real>(std::sin(a) + n * std::cos(a))};
      const Streamline line = trace_streamline(s, seed, 0.02F);
      ASSERT_GT(line.size(), 50u);
      EXPECT_LT(off_line(line, seed, a), c.tolerance * 0.1);
      // The line runs with the flow: from upstream to downstream.
      EXPECT_LT(line.front().x, line.back().x);
      // It ends at the edges of the region, not before.
      EXPECT_LT(std::min(line.front().x, line.front().y), 0.03);
      EXPECT_GT(std::max(line.back().x / 4.0, line.back().y / 2.4), 0.99);
    }
  }
}

TEST(Streamlines, CloseOnThemselvesInASolidBodyRotation) {
  // u = -(y - 1), v = x - 1: circles about (1, 1).
  const SimulationState s =
      testing::Problem(20, 20)
          .cells(0.1F, 0.1F)
          .flow([](double, double y) { return -(y - 1); }, [](double x, double) { return x - 1; },
                [](double, double) { return 0.0; });
  for (double r : {0.3, 0.7}) {
    SCOPED_TRACE(r);
    const Streamline line = trace_streamline(s, {static_cast<Real>(1 + r), 1}, 0.01F);
    const double perimeter = 2 * std::numbers::pi * r;
    // Once round, to within a few steps, and no further.
    EXPECT_NEAR((line.size() - 1) * 0.01, perimeter, 0.1 * perimeter);
    for (const RegionPoint& p : line)
      EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), r, 2e-3);
  }
}

TEST(Streamlines, EvenlySpacedLinesOfAChannelAreStraightAndApart) {
  const SimulationState s = testing::poiseuille_channel(40, 20, 0.1F, 0.05F);
  const Real separation = 0.1F;
  const std::vector<Streamline> lines = evenly_spaced_streamlines(s, {separation, 0.01F});
  ASSERT_GE(lines.size(), 6u);
  std::vector<double> heights;
  for (const Streamline& line : lines) {
    EXPECT_LT(off_line(line, line.front(), 0), 1e-5);
    heights.push_back(line.front().y);
  }
  std::sort(heights.begin(), heights.end());
  for (std::size_t k = 1; k < heights.size(); ++k) {
    // Never nearer than half the separation, and no gap wide enough for another line.
    EXPECT_GE(heights[k] - heights[k - 1], 0.5 * separation - 1e-6);
    EXPECT_LE(heights[k] - heights[k - 1], 2 * separation + 1e-6);
  }
}

TEST(Streamlines, NoneInAFluidAtRest) {
  const FlowFormula zero = [](double, double) { return 0.0; };
  const SimulationState s = testing::Problem(8, 8).flow(zero, zero, zero);
  EXPECT_TRUE(evenly_spaced_streamlines(s, {1, 0.1F}).empty());
  EXPECT_EQ(trace_streamline(s, {4, 4}, 0.1F).size(), 1u);
}

}  // namespace
}  // namespace flowsim
