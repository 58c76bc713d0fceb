// The plot geometry and the vector scales.
#include <gtest/gtest.h>

#include <cmath>

#include "display/display_bench.hpp"
#include "display/plot.hpp"

namespace flowsim {
namespace {

using testing::plotted_problem;

// The far corner of the frame, as the plot draws it.
Wide frame_right(const SimulationState& s, const PlotGeometry& g) {
  return (Wide{s.ILAST} - 1) * g.CELLW + g.XORG;
}
Wide frame_top(const SimulationState& s, const PlotGeometry& g) {
  return g.YORG - (Wide{s.JLAST} - 1) * g.CELLH;
}

TEST(PlotGeometry, WideDomainIsDrawn390PixelsWide) {
  const SimulationState s = plotted_problem(10, 5).state();
  PlotGeometry g;
  compute_plot_geometry(s, g);
  EXPECT_EQ(g.XLEN, 10.0f);
  EXPECT_EQ(g.YLEN, 5.0f);
  EXPECT_EQ(g.ASPECT, 1.4911f);
  EXPECT_EQ(g.XORG, 50.0f);
  EXPECT_EQ(g.YORG, 315.0f);
  EXPECT_NEAR(g.PSCALE, 26.155, 1e-3);
  EXPECT_NEAR(g.CELLW, 39.0, 1e-4);
  EXPECT_NEAR(g.CELLH, 26.155, 1e-3);
  EXPECT_NEAR(frame_right(s, g), 440.0, 1e-3);
  EXPECT_NEAR(frame_top(s, g), 184.22, 1e-2);
  // The vector of cell (2,2) starts at its centre.
  EXPECT_NEAR(2 * Wide{g.CELLW} + g.XOFF, 69.5, 1e-3);
  EXPECT_NEAR(g.YOFF - 2 * Wide{g.CELLH}, 301.92, 1e-2);
  EXPECT_NEAR(g.VSCALY, 26.155, 1e-3);
  EXPECT_NEAR(g.VSCALX, 39.0, 1e-4);
  EXPECT_NEAR(std::sqrt(Wide{g.VSCALX} * g.VSCALX + Wide{g.VSCALY} * g.VSCALY), 46.96, 1e-2);
  EXPECT_EQ(cell_color(0.5f, 0, g, 1000), 10.0f);
}

TEST(PlotGeometry, TallDomainIsClampedTo240PixelsHigh) {
  const SimulationState s = plotted_problem(4, 20).state();
  PlotGeometry g;
  compute_plot_geometry(s, g);
  EXPECT_EQ(g.PSCALE, 12.0f);  // 240/20 instead of 390/(ASPECT*4), about 65.39
  EXPECT_NEAR(g.CELLW, 17.893, 1e-3);
  EXPECT_EQ(g.CELLH, 12.0f);
  EXPECT_NEAR(frame_right(s, g), 121.57, 1e-2);
  EXPECT_EQ(frame_top(s, g), 75.0);
}

TEST(PlotGeometry, ShorterCellSideSetsTheVectorScale) {
  const struct {
    Real DELX, DELY, DMIN;
  } cases[] = {{2, 1, 1}, {1, 2, 1}, {0.5f, 0.5f, 0.5f}, {0.1f, 0.3f, 0.1f}};
  for (const auto& c : cases) {
    const SimulationState s =
        plotted_problem(8, 8).cells(c.DELX, c.DELY).plot_scale(2, 1000).state();
    PlotGeometry g;
    compute_plot_geometry(s, g);
    EXPECT_EQ(g.DMIN, c.DMIN) << c.DELX << " x " << c.DELY;
    EXPECT_EQ(g.VSCALY, static_cast<Real>(Wide{g.PSCALE} * c.DMIN / 2));
    EXPECT_EQ(g.VSCALX, static_cast<Real>(Wide{g.VSCALY} * g.ASPECT));
  }
}

TEST(PlotGeometry, VectorScalesFollowANewVelmxAndNothingElse) {
  SimulationState s = plotted_problem(10, 5).state();
  PlotGeometry g;
  compute_plot_geometry(s, g);
  const PlotGeometry before = g;
  s.VELMX = 2;
  s.DELX = 7;  // only VELMX is read again
  compute_vector_scales(s, g);
  EXPECT_EQ(g.VSCALY, static_cast<Real>(Wide{before.PSCALE} * before.DMIN / 2));
  EXPECT_EQ(g.VSCALX, static_cast<Real>(Wide{g.VSCALY} * before.ASPECT));
  EXPECT_EQ(g.PSCALE, before.PSCALE);
  EXPECT_EQ(g.CELLW, before.CELLW);
  EXPECT_EQ(g.DMIN, before.DMIN);
}

TEST(PlotGeometry, ZeroVelmxGivesInfiniteScalesWithoutFailing) {
  const SimulationState s = plotted_problem(10, 5).plot_scale(0, 1000).state();
  PlotGeometry g;
  compute_plot_geometry(s, g);
  EXPECT_TRUE(std::isinf(g.VSCALY));
  EXPECT_TRUE(std::isinf(g.VSCALX));
}

}  // namespace
}  // namespace flowsim
