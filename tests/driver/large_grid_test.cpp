// A grid far beyond the old capacity of 16384 array elements (124 x 124
// cells) through everything that loops over the grid: the first boundary
// pass, a cycle, the plot with several vectors to a pixel, the listings and
// the restart file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "display/listings.hpp"
#include "display/plot.hpp"
#include "driver/driver_fixture.hpp"
#include "driver/restart_file.hpp"
#include "solver/fast_solver.hpp"

namespace flowsim {
namespace {

using testing::DriverFixture;

// 1000 x 120 cells for the plot: (IBAR + 4)(JBAR + 4) = 124496 elements per
// array, and about 2.6 columns of cells to a pixel of the 390-pixel-wide plot.
constexpr int kIBAR = 1000, kJBAR = 120;
// 300 x 60 cells for the files, which write a line for every cell: 19456
// elements per array, subscripts of three digits.
constexpr int kFileIBAR = 300, kFileJBAR = 60;

class LargeGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(f.dir().path());
    // A periodic channel with a uniform stream under a moving lid: a field
    // free of divergence, so the cycle's pressure iteration converges at once.
    static_cast<InputParameters&>(f.sim()) =
        testing::Problem(kIBAR, kJBAR)
            .cells(0.01F, 0.01F)
            .viscosity(0.01F)
            .time_step(0.001F)
            .relaxation(1.8F)
            .sides(4, 4, 2, 1)
            .with([](InputParameters& in) { in.TWFIN = 1, in.UI = 0.5F, in.UTB = 1; })
            .intervals(100, 100)
            .plot_scale(1, 20)
            .printer_copy("Y")
            .inputs();
  }

  void use_file_grid() {
    f.sim().IBAR = kFileIBAR;
    f.sim().JBAR = kFileJBAR;
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  // The preparation of a run, with the initial field UI in the interior.
  void start_with_stream() {
    Program& p = f.program();
    SimulationState& s = p.sim;
    derived_constant_pass(s);
    for (int J = 2; J <= kJBAR + 1; ++J)
      for (int I = 2; I <= kIBAR + 1; ++I)
        s.U(I, J) = s.UI;
    compute_plot_geometry(s, p.display.geometry);
    fast::boundary_conditions(s);
    plot(p.machine, s, p.display, p.flags.CAPTURE, p.flags.TICKSND);
    fast::time_level_copy(s);
  }

  DriverFixture f;
  std::filesystem::path old_;
};

TEST_F(LargeGrid, CycleAndPlotCoverTheWholeFrame) {
  ASSERT_TRUE(grid_fits_capacity(kIBAR, kJBAR));
  start_with_stream();
  ASSERT_TRUE(run_one_cycle(f.program()));
  const SimulationState& s = f.sim();
  EXPECT_EQ(s.CYCLE, 1);
  EXPECT_EQ(s.ITER, 1);
  // The lid drags the top row along, the same in every column.
  EXPECT_GT(s.U(kIBAR / 2, kJBAR + 1), 0.5F);
  EXPECT_EQ(s.U(kIBAR / 2, kJBAR + 1), s.U(3, kJBAR + 1));
  EXPECT_EQ(s.U(kIBAR / 2, 2), 0.5F);

  plot(f.machine(), f.sim(), f.program().display, 0, "");
  const Screen& screen = f.machine().screen;
  const PlotGeometry& g = f.program().display.geometry;
  // The vectors of the top row are drawn in a bright colour across the frame,
  // from its left end to its right end.
  const int top = static_cast<int>(std::lround(Wide{g.YOFF} - (kJBAR + 1) * Wide{g.CELLH}));
  const int left = static_cast<int>(std::lround(Wide{g.XORG})) + 2;
  const int right = static_cast<int>(std::lround(kIBAR * Wide{g.CELLW} + Wide{g.XORG})) - 2;
  int lit = 0;
  for (int x = left; x <= right; ++x)
    for (int y = top - 2; y <= top + 2; ++y)
      if (screen.pixel(x, y) != 0 && screen.pixel(x, y) != 3)
        ++lit;
  EXPECT_GT(lit, right - left);
  EXPECT_TRUE(std::isfinite(f.program().display.VELO));
}

TEST_F(LargeGrid, OutputListingPrintsEveryCellAndShowsTheLast) {
  use_file_grid();
  f.prepare();
  output_listing(f.machine(), f.sim(), f.program().display);
  const std::string printed = testing::read_file(f.dir() / "PRINTER.TXT");
  const long cells = static_cast<long>(kFileIBAR + 2) * (kFileJBAR + 2);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), cells + 5);
  // Subscripts of three digits widen both index columns to three characters.
  EXPECT_NE(printed.find("\n302   62  "), std::string::npos);
  EXPECT_EQ(f.machine().screen.row_text(24).substr(0, 10), "302   62  ");
}

TEST_F(LargeGrid, RestartFileHoldsEveryCellAndReadsBackExactly) {
  use_file_grid();
  f.prepare();
  SimulationState& s = f.sim();
  // Values with few digits, which the restart file's number form keeps exactly.
  for (int J = 1; J <= kFileJBAR + 2; ++J)
    for (int I = 1; I <= kFileIBAR + 2; ++I) {
      s.U(I, J) = static_cast<Real>((I * 7 + J * 3) % 1000) / 8;
      s.V(I, J) = -static_cast<Real>((I + J * 11) % 500) / 16;
      s.P(I, J) = static_cast<Real>(I * J % 4096);
    }
  const SimulationState saved = s;
  write_restart(s);
  derived_constant_pass(s);
  const RestartReadResult result = read_restart(s);
  EXPECT_EQ(result.records, (kFileIBAR + 2) * (kFileJBAR + 2));
  EXPECT_EQ(result.skipped, 0);
  EXPECT_TRUE(s.U == saved.U);
  EXPECT_TRUE(s.V == saved.V);
  EXPECT_TRUE(s.P == saved.P);
}

}  // namespace
}  // namespace flowsim
