// The plot: frame, vectors and their colours, panel, clock, PLT, capture wait
// and options key.
#include "display/plot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "core/number_form.hpp"
#include "display/display_bench.hpp"
#include "platform/image.hpp"
#include "platform/tone.hpp"

namespace flowsim {
namespace {

using testing::DisplayBench;
using testing::plotted_problem;

constexpr const char* kTick = "O0 MS L64 T255 A";
const Real kInf = std::numeric_limits<Real>::infinity();
const Real kNaN = std::numeric_limits<Real>::quiet_NaN();

class PlotTest : public ::testing::Test {
 protected:
  // IBAR 10 x JBAR 5 of unit cells, VELMX 1: CELLW 39, CELLH about 26.155, a
  // colour unit of about 46.96 per unit of CF.
  void SetUp() override {
    s = plotted_problem(10, 5).state();
    compute_plot_geometry(s, bench.display.geometry);
  }
  void draw(Real CAPTURE = 0) { plot(bench.machine, s, bench.display, CAPTURE, kTick); }
  int pixel(int x, int y) const { return bench.machine.screen.pixel(x, y); }
  // Pixels of each colour in the plot area: below the title, left of the panel.
  std::array<int, 16> plot_area_colors() const {
    std::array<int, 16> counts{};
    for (int y = 28; y < Screen::kHeight; ++y)  // below the title row
      for (int x = 0; x < 460; ++x)
        ++counts[static_cast<std::size_t>(pixel(x, y))];
    return counts;
  }
  // Lit pixels of the plot area in other colours than the frame's.
  int vector_pixels() const {
    const auto counts = plot_area_colors();
    int lit = 0;
    for (int c = 1; c < 16; ++c)
      lit += c == 3 ? 0 : counts[static_cast<std::size_t>(c)];
    return lit;
  }
  // The panel text of row `row` from column 60, trailing blanks removed.
  std::string panel(int row, int col = 60) const {
    std::string text = bench.machine.screen.row_text(row).substr(static_cast<std::size_t>(col - 1));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // A uniform flow U = u, V = v on every face of the grid.
  void uniform_flow(Real u, Real v) {
    for (int J = 0; J <= s.U.jdim(); ++J)
      for (int I = 0; I <= s.U.idim(); ++I) {
        s.U(I, J) = u;
        s.V(I, J) = v;
      }
  }

  DisplayBench bench;
  SimulationState s;
};

TEST(CellColor, StepsUpByOneForEachColourUnitOfSpeed) {
  PlotGeometry g;
  g.VSCALX = 3;
  g.VSCALY = 4;  // colour unit 5: with CF = 10, one colour per 0.5 of speed
  const struct {
    Real U, V, CF, COLOR;
  } cases[] = {
      {0, 0, 10, 0},         {0.4999f, 0, 10, 0},                  // just below one step: still 0
      {0.5f, 0, 10, 1},      {0.3f, 0.4f, 10, 1},                  // the speed of both faces
      {-0.3f, -0.4f, 10, 1}, {1.6f, 0, 10, 3},    {8, 0, 10, 16},  // not limited to 15
      {0.5f, 0, 0, 0},       {0.5f, 0, -10, -1},  {0.51f, 0, -10, -2},  // rounds down
  };
  for (const auto& c : cases)
    EXPECT_EQ(cell_color(c.U, c.V, g, c.CF), c.COLOR) << c.U << "," << c.V << " CF " << c.CF;
}

TEST(CellColor, NonFiniteValuesStayNonFinite) {
  PlotGeometry g;
  g.VSCALX = 3;
  g.VSCALY = 4;
  EXPECT_EQ(cell_color(kInf, 0, g, 10), kInf);
  EXPECT_EQ(cell_color(0, -kInf, g, 10), kInf);  // a speed has no sign
  EXPECT_EQ(cell_color(kInf, 0, g, -10), -kInf);
  EXPECT_TRUE(std::isnan(cell_color(kNaN, 0, g, 10)));
  EXPECT_TRUE(std::isnan(cell_color(kInf, 0, g, 0)));   // INF * 0
  EXPECT_EQ(cell_color(1e30f, 0, g, 10), 2e30f);        // whole already: kept exactly
  EXPECT_EQ(cell_color(3e38f, 3e38f, g, 1e10f), kInf);  // beyond single precision
  g.VSCALX = g.VSCALY = 0;                              // VELMX infinite
  EXPECT_TRUE(std::isnan(cell_color(0, 0, g, 10)));     // 0/0
}

TEST(PenColor, ClampsAboveFifteenAndDrawsNothingBelowZero) {
  const struct {
    Real COLOR;
    int pen;
  } cases[] = {{0, 0},     {1, 1},   {10, 10},     {15, 15},    {16, 15},  {1e30f, 15},
               {kInf, 15}, {-1, -1}, {-1e30f, -1}, {-kInf, -1}, {kNaN, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(pen_color(c.COLOR), c.pen) << c.COLOR;
}

TEST_F(PlotTest, FieldAtRestShowsTheFrameAlone) {
  draw();
  EXPECT_EQ(vector_pixels(), 0);
  EXPECT_EQ(plot_area_colors()[3], 2 * (440 - 50 + 1) + 2 * (315 - 184 + 1) - 4);
  for (const auto& [x, y] : {std::pair{50, 315}, {440, 315}, {440, 184}, {50, 184}, {245, 315}})
    EXPECT_EQ(pixel(x, y), 3) << x << "," << y;
  EXPECT_EQ(pixel(49, 315), 0);
  EXPECT_EQ(pixel(441, 184), 0);
  EXPECT_EQ(bench.display.VELO, 0.0f);
  EXPECT_EQ(bench.display.COLOR, 0.0f);
  EXPECT_EQ(panel(8), "VELO = 0");
  EXPECT_EQ(panel(9), "COLOR= 0");
}

TEST_F(PlotTest, StartsOnABlackScreen) {
  Screen& screen = bench.machine.screen;
  screen.set_text_mode(40);
  screen.set_color(15, 1);
  screen.clear();
  draw();
  EXPECT_EQ(screen.mode(), ScreenMode::kGraphics);
  EXPECT_EQ(pixel(0, 349), 0);
  EXPECT_EQ(pixel(600, 200), 0);
  EXPECT_EQ(vector_pixels(), 0);
}

// Cells smaller than the screen shows apart (256 x 256 of them): a flow out
// of the left side draws no vector over the frame or beyond it, and every
// pixel inside the frame takes a vector, so no column or row stays dark;
// COLOR and VELO still count the cells. 160 x 160 cells (1.5 pixels high)
// are still drawn cell by cell, with the columns between centres dark.
TEST_F(PlotTest, CellsUnderOnePixelAndAHalfAreDrawnPixelByPixelInsideAWholeFrame) {
  for (const int n : {256, 160}) {
    SCOPED_TRACE(n);
    s = plotted_problem(n, n).state();
    compute_plot_geometry(s, bench.display.geometry);
    uniform_flow(-1, 0);
    s.CF = 8;
    draw();
    const PlotGeometry& g = bench.display.geometry;
    const int left = static_cast<int>(std::lround(Wide{g.XORG}));
    const int right = static_cast<int>(std::lround(n * Wide{g.CELLW} + Wide{g.XORG}));
    const int top = static_cast<int>(std::lround(Wide{g.YORG} - n * Wide{g.CELLH}));
    const int bottom = static_cast<int>(std::lround(Wide{g.YORG}));
    int dark_inside = 0, frame_not_whole = 0, lit_outside = 0;
    for (int y = top; y <= bottom; ++y) {
      lit_outside += pixel(left - 1, y) != 0;
      frame_not_whole += pixel(left, y) != 3;
      frame_not_whole += pixel(right, y) != 3;
      for (int x = left + 1; x < right && y > top && y < bottom; ++x)
        dark_inside += pixel(x, y) == 0;
    }
    for (int x = left; x <= right; ++x)
      frame_not_whole += (pixel(x, top) != 3) + (pixel(x, bottom) != 3);
    if (n == 256) {
      EXPECT_EQ(frame_not_whole, 0);
      EXPECT_EQ(lit_outside, 0);
    }
    EXPECT_EQ(dark_inside == 0, n == 256);
    EXPECT_GT(cell_color(-1, 0, g, s.CF), 0.0f);
    EXPECT_EQ(bench.display.COLOR, cell_color(-1, 0, g, s.CF));
    EXPECT_GT(bench.display.VELO, 0.0f);
  }
}

TEST_F(PlotTest, TallDomainFrame) {
  s = plotted_problem(4, 20).state();
  compute_plot_geometry(s, bench.display.geometry);
  draw();
  EXPECT_EQ(pixel(50, 315), 3);
  EXPECT_EQ(pixel(122, 75), 3);  // 121.57 rounds to 122
  EXPECT_EQ(pixel(122, 315), 3);
  EXPECT_EQ(pixel(50, 75), 3);
  EXPECT_EQ(pixel(50, 74), 0);
  EXPECT_EQ(pixel(123, 75), 0);
}

TEST_F(PlotTest, VectorFromTheCellCentreInTheSpeedColour) {
  // Cell (2,2) alone moves right at 0.5: VECU = 0.5*39 = 19.5 from (69.5, 301.9).
  s.U(1, 2) = 0.5f;
  s.U(2, 2) = 0.5f;
  draw();
  // 69.5 rounds to 70 and 89 stays 89; the speed of cell (2,2) gives colour 10.
  EXPECT_EQ(pixel(69, 302), 0);
  for (int x = 70; x <= 89; ++x)
    EXPECT_EQ(pixel(x, 302), 10) << x;
  EXPECT_EQ(pixel(90, 302), 0);
  // Cell (3,2) sees U(2,2) as its left face: a vector half as long from
  // 108.5 (rounded to the even 108) in the colour of its own right face, 0.
  EXPECT_EQ(pixel(108, 302), 0);
  EXPECT_EQ(bench.display.COLOR, 0.0f);  // the last cell, (11,6), is at rest
  // VELO = 10 * JLAST / ILAST = 10 * 6 / 11
  EXPECT_EQ(bench.display.VELO, static_cast<Real>(10.0 * 6 / 11));
}

TEST_F(PlotTest, PositiveVPointsUp) {
  s.V(2, 1) = 0.5f;
  s.V(2, 2) = 0.5f;  // VECV = 0.5*VSCALY, about 13.08 pixels, upward from y 301.92
  draw();
  for (int y = 289; y <= 302; ++y)
    EXPECT_EQ(pixel(70, y), 10) << y;
  EXPECT_EQ(pixel(70, 303), 0);
  EXPECT_EQ(pixel(70, 288), 0);
}

TEST_F(PlotTest, ColourAboveFifteenIsDrawnFifteenAndKeptWhole) {
  uniform_flow(2, 0);  // speed 2: colour INT(2/46.96*1000) = 42
  draw();
  EXPECT_EQ(bench.display.COLOR, 42.0f);
  EXPECT_EQ(pixel(70, 302), 15);
  const auto counts = plot_area_colors();
  for (int c = 4; c < 15; ++c)
    EXPECT_EQ(counts[static_cast<std::size_t>(c)], 0) << c;
  EXPECT_NEAR(bench.display.VELO, 42.0 * 6 / 11 * 50, 1e-3);
  EXPECT_EQ(panel(9), "COLOR= 42");
}

TEST_F(PlotTest, ZeroColourFactorDrawsEveryVectorBlack) {
  s.CF = 0;
  uniform_flow(0.7f, -0.3f);
  draw();
  EXPECT_EQ(vector_pixels(), 0);
  EXPECT_EQ(bench.display.VELO, 0.0f);
  EXPECT_EQ(bench.display.COLOR, 0.0f);
}

TEST_F(PlotTest, NegativeColourDrawsNothing) {
  s.CF = -1000;
  uniform_flow(0, 0.5f);
  draw();
  EXPECT_EQ(vector_pixels(), 0);
  EXPECT_EQ(bench.display.COLOR, -11.0f);  // INT(-10.65) rounds down
  EXPECT_EQ(panel(9), "COLOR=-11");
}

TEST_F(PlotTest, LaterLinesOverdrawEarlierOnes) {
  // Cell (2,2): VECU = (4 + 0)/2*39 = 78 pixels from x 69.5, level since its
  // two V faces cancel, in the colour of its speed 0.5: 10. It crosses the
  // centre of cell (3,2), whose vector has zero length and the colour of its
  // speed 0.25: 5. Cell (3,2) is drawn later.
  s.U(1, 2) = 4;
  s.V(2, 2) = 0.5f;
  s.V(2, 1) = -0.5f;
  s.V(3, 2) = 0.25f;
  s.V(3, 1) = -0.25f;
  draw();
  EXPECT_EQ(pixel(100, 302), 10);
  EXPECT_EQ(pixel(108, 302), 5);
  EXPECT_EQ(pixel(109, 302), 10);
  EXPECT_EQ(pixel(147, 302), 10);
  // The end, 147.5, is the centre of cell (4,2), whose zero vector of colour 0
  // is drawn later still.
  EXPECT_EQ(pixel(148, 302), 0);
}

TEST_F(PlotTest, HugeInfiniteAndNaNValuesAreClippedSafely) {
  s.U(2, 2) = 1e30f;
  s.V(3, 3) = kInf;
  s.U(4, 4) = -kInf;
  s.V(5, 5) = kNaN;
  s.U(11, 6) = 1e30f;  // the last cell
  draw();
  const Real last = cell_color(1e30f, 0, bench.display.geometry, s.CF);
  EXPECT_EQ(bench.display.COLOR, last);
  EXPECT_TRUE(std::isfinite(last));
  EXPECT_TRUE(std::isnan(bench.display.VELO));
  EXPECT_EQ(panel(8), "VELO = NAN");
  EXPECT_EQ(panel(9), "COLOR=" + number_form(last).substr(0, number_form(last).size() - 1));
  EXPECT_EQ(pixel(50, 315), 3);
  EXPECT_EQ(s.PLT, 1.0f);
}

TEST_F(PlotTest, InfiniteColourIsDrawnFifteen) {
  uniform_flow(0, 0);
  s.U(2, 2) = 3e38f;
  s.V(2, 2) = 3e38f;  // speed 4.2E+38 overflows the colour
  s.U(11, 6) = 3e38f;
  s.V(11, 6) = 3e38f;
  draw();
  EXPECT_EQ(bench.display.COLOR, kInf);
  EXPECT_EQ(bench.display.VELO, kInf);
  EXPECT_EQ(panel(8), "VELO = INF");
  // Cell (2,2)'s vector runs off to the upper right from (70, 302).
  EXPECT_EQ(pixel(70, 302), 15);
}

TEST_F(PlotTest, ZeroVelmxStillPlots) {
  s.VELMX = 0;
  compute_plot_geometry(s, bench.display.geometry);
  uniform_flow(0.5f, 0);
  draw();
  EXPECT_EQ(pixel(50, 315), 3);
  EXPECT_EQ(bench.display.COLOR, 0.0f);  // a speed over an infinite unit
}

TEST_F(PlotTest, PanelTextsByRowColumnAndColour) {
  s.TIME = 1.5f;
  s.CYCLE = 7;
  s.ITER = 12;
  s.PRT = 2;
  s.PLT = 1.5f;
  s.PLTDT = 0.25f;
  draw();
  const struct {
    int row, col, color;
    std::string text;
  } items[] = {
      {2, 1, 3, "      Quorvane Library:  Incompressible Fluid Flow Model"},
      {4, 60, 8, "RUNTIME DATA:"},
      {5, 60, 2, "TIME = 1.5 "},
      {6, 60, 2, "CYCLE= 7 "},
      {7, 60, 2, "ITER = 12 "},
      {8, 60, 2, "VELO = 0 "},
      {9, 60, 2, "COLOR= 0 "},
      {10, 60, 2, "CPU  = 00:00:00"},
      {11, 60, 2, "PRT  = 2 "},
      {12, 60, 2, "PLT  = 1.75 "},  // already advanced
      {19, 60, 4, "COMMANDS:"},
      {20, 60, 14, "(O)ptions"},
  };
  const Screen& screen = bench.machine.screen;
  for (const auto& item : items) {
    const std::string row = screen.row_text(item.row);
    EXPECT_EQ(row.substr(static_cast<std::size_t>(item.col - 1), item.text.size()), item.text)
        << "row " << item.row;
    EXPECT_EQ(row.find_first_not_of(' '), item.text.find_first_not_of(' ') + item.col - 1)
        << "row " << item.row;
    EXPECT_EQ(row.find_last_not_of(' ') + 1, item.text.find_last_not_of(' ') + item.col)
        << "row " << item.row;
    for (std::size_t k = 0; k < item.text.size(); ++k) {
      EXPECT_EQ(screen.cell(item.row, item.col + static_cast<int>(k)).fg, item.color)
          << "row " << item.row << " column " << item.col + static_cast<int>(k);
      EXPECT_EQ(screen.cell(item.row, item.col + static_cast<int>(k)).bg, 0);
    }
  }
  for (int row : {1, 3, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25})
    EXPECT_EQ(screen.row_text(row), std::string(80, ' ')) << "row " << row;
  EXPECT_FALSE(screen.cursor_visible());
  EXPECT_EQ(screen.mode(), ScreenMode::kGraphics);
}

TEST_F(PlotTest, PanelShowsNonFiniteAndLongNumbers) {
  s.TIME = 1e10f;
  s.CYCLE = -32768;
  s.PRT = -12345678.0f;
  s.PLT = kNaN;
  draw();
  EXPECT_EQ(panel(5), "TIME = 1E+10");
  EXPECT_EQ(panel(6), "CYCLE=-32768");
  EXPECT_EQ(panel(11), "PRT  =-1.234568E+07");
  EXPECT_EQ(panel(12), "PLT  = NAN");
}

TEST_F(PlotTest, ClockStartsOnlyAtTheFirstPlotOfARun) {
  // Let the clock that started with the machine pass one second.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  s.CYCLE = 3;
  draw();
  EXPECT_NE(panel(10), "CPU  = 00:00:00");
  s.CYCLE = 0;
  draw();
  EXPECT_EQ(panel(10), "CPU  = 00:00:00");
}

TEST_F(PlotTest, EachPlotAdvancesPlt) {
  s.PLTDT = 0.1f;
  draw();
  EXPECT_EQ(s.PLT, 0.1f);
  draw();
  EXPECT_EQ(s.PLT, static_cast<Real>(Wide{0.1f} + Wide{0.1f}));
}

TEST_F(PlotTest, OptionsKeyMustBeWaiting) {
  const struct {
    const char* key;
    Real OPTREQ;
  } cases[] = {{"O", 1}, {"o", 1}, {"", 0}, {"x", 0}, {"\x1b", 0}};
  for (const auto& c : cases) {
    s.OPTREQ = 1;  // left from before: every plot rewrites it
    bench.machine.keyboard.push(c.key);
    draw();
    EXPECT_EQ(s.OPTREQ, c.OPTREQ) << "key '" << c.key << "'";
    EXPECT_TRUE(bench.machine.keyboard.empty()) << "the key is taken";
  }
  EXPECT_EQ(bench.front_end.waits, 0);
  EXPECT_TRUE(bench.front_end.tunes.empty());
}

TEST_F(PlotTest, OnlyOneKeyIsReadForTheOptions) {
  bench.machine.keyboard.push("x");
  bench.machine.keyboard.push("O");
  draw();
  EXPECT_EQ(s.OPTREQ, 0.0f);
  EXPECT_EQ(bench.machine.keyboard.take(), "O");
}

// With no one to see the screen the plot leaves it as it was, and does all
// that it does besides drawing as a drawn plot does; a captured plot is drawn.
TEST_F(PlotTest, UnseenScreenIsNotDrawnButEverythingElseHappens) {
  uniform_flow(0.7f, -0.4f);
  s.PLTDT = 0.1f;
  bench.machine.keyboard.push("o");
  draw();
  const Real VELO = bench.display.VELO, COLOR = bench.display.COLOR, PLT = s.PLT;
  ASSERT_GT(VELO, 0.0f);

  bench.display.screen_seen = false;
  bench.display.VELO = bench.display.COLOR = -1;
  s.PLT = 0;
  s.OPTREQ = 0;
  bench.machine.screen.set_text_mode(80);
  const std::uint64_t changes = bench.machine.screen.change_count();
  bench.machine.keyboard.push("O");
  draw();
  EXPECT_EQ(bench.machine.screen.change_count(), changes);
  EXPECT_EQ(bench.machine.screen.mode(), ScreenMode::kText80);
  EXPECT_EQ(bench.display.VELO, VELO);
  EXPECT_EQ(bench.display.COLOR, COLOR);
  EXPECT_EQ(s.PLT, PLT);
  EXPECT_EQ(s.OPTREQ, 1.0f);

  testing::WorkingFolder here(bench.dir.path());
  bench.front_end.waiting_keys = {"c"};
  draw(1000);
  EXPECT_EQ(bench.machine.screen.mode(), ScreenMode::kGraphics);
  EXPECT_GT(vector_pixels(), 0);
  EXPECT_EQ(bench.display.captured_plots, 1);
}

TEST_F(PlotTest, CaptureWaitTicksUntilCAndKeepsThePicture) {
  testing::WorkingFolder here(bench.dir.path());
  // Square pixels: the picture holds the screen's own 640x350 pixels.
  bench.machine.picture_aspect = PictureAspect::kSquarePixels;
  bench.front_end.waiting_keys = {"", "x", "O", "c"};
  draw(1000);
  EXPECT_EQ(bench.front_end.waits, 4);
  ASSERT_EQ(bench.front_end.tunes.size(), 4u);
  for (const auto& tune : bench.front_end.tunes) {
    ASSERT_EQ(tune.size(), parse_tune(kTick).size());
    EXPECT_EQ(tune[0].frequency, parse_tune(kTick)[0].frequency);
  }
  EXPECT_EQ(s.OPTREQ, 0.0f) << "the O before the C was taken by the wait";
  EXPECT_EQ(bench.display.captured_plots, 1);
  write_png(bench.dir / "expected.png", render(bench.machine.screen));
  EXPECT_EQ(testing::read_file(bench.dir / "PLOT0001.PNG"),
            testing::read_file(bench.dir / "expected.png"));
}

// Where a picture covers cells in part, a cell is filled in brown for as
// large a share of its block as it is covered.
TEST_F(PlotTest, CellsCoveredInPartAreFilledInProportion) {
  s = plotted_problem(10, 5)
          .obstacles({"..........", "..........", "....#.....", "..........", ".........."})
          .state();
  compute_plot_geometry(s, bench.display.geometry);
  draw();
  const int block = plot_area_colors()[6];
  ASSERT_GT(block, 500);
  s.FRACTION.assign(s.SOLID.size(), 0.0F);
  s.FRACTION[static_cast<std::size_t>(4) * s.SOLID_STRIDE + 6] = 1;  // the solid cell
  s.FRACTION[static_cast<std::size_t>(4) * s.SOLID_STRIDE + 8] = 0.5F;
  s.FRACTION[static_cast<std::size_t>(2) * s.SOLID_STRIDE + 3] = 0.25F;
  draw();
  const int more = plot_area_colors()[6] - block;
  EXPECT_NEAR(more, 0.75 * block, 0.1 * block);
}

TEST_F(PlotTest, CapturedPicturesAreTrueToScaleByDefault) {
  testing::WorkingFolder here(bench.dir.path());
  bench.front_end.waiting_keys = {"C"};
  draw(1000);
  EXPECT_EQ(testing::png_size(bench.dir / "PLOT0001.PNG"), (testing::PngSize{640, 522}));
}

TEST_F(PlotTest, OptionsKeyBehindTheCaptureReleaseCounts) {
  testing::WorkingFolder here(bench.dir.path());
  bench.machine.keyboard.push("C");
  bench.machine.keyboard.push("O");
  draw(1000);
  EXPECT_EQ(s.OPTREQ, 1.0f);
  EXPECT_EQ(bench.front_end.tunes.size(), 1u);
}

TEST_F(PlotTest, CapturedPlotsAreNumberedThroughTheProgramRun) {
  testing::WorkingFolder here(bench.dir.path());
  for (int n = 1; n <= 3; ++n) {
    bench.front_end.waiting_keys = {"C"};
    draw(1000);
  }
  draw(0);  // not captured: no picture
  EXPECT_EQ(bench.display.captured_plots, 3);
  for (const char* name : {"PLOT0001.PNG", "PLOT0002.PNG", "PLOT0003.PNG"})
    EXPECT_TRUE(std::filesystem::exists(bench.dir / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(bench.dir / "PLOT0004.PNG"));
  EXPECT_EQ(capture_file_name(12), "PLOT0012.PNG");
  EXPECT_EQ(capture_file_name(12345), "PLOT12345.PNG");
}

TEST_F(PlotTest, CapturedPlotsGoOnAfterTheHighestPictureInTheFolder) {
  testing::WorkingFolder here(bench.dir.path());
  testing::write_file(bench.dir / "PLOT0007.PNG", "first run");
  testing::write_file(bench.dir / "PLOT0002.PNG", "first run");
  for (int n = 1; n <= 2; ++n) {
    bench.front_end.waiting_keys = {"C"};
    draw(1000);
  }
  EXPECT_EQ(testing::read_file(bench.dir / "PLOT0007.PNG"), "first run");
  EXPECT_TRUE(std::filesystem::exists(bench.dir / "PLOT0008.PNG"));
  EXPECT_TRUE(std::filesystem::exists(bench.dir / "PLOT0009.PNG"));
  EXPECT_EQ(bench.display.captured_plots, 9);
}

TEST_F(PlotTest, PictureThatCannotBeWrittenCostsThePictureNotTheRun) {
  testing::WorkingFolder here(bench.dir.path());
  std::filesystem::create_directory(bench.dir / "PLOT0001.PNG");  // in the way of the file
  bench.front_end.waiting_keys = {"C"};
  draw(1000);
  EXPECT_EQ(bench.display.captured_plots, 0);
  EXPECT_EQ(panel(24, 1), "Path/File access error");
  EXPECT_EQ(bench.machine.screen.cell(24, 1).fg, 12);
  EXPECT_EQ(bench.machine.screen.foreground(), 14) << "the colours are left as they were";
  EXPECT_EQ(bench.front_end.tunes.size(), 1u) << "the wait still holds the picture";
  std::filesystem::remove(bench.dir / "PLOT0001.PNG");
  bench.front_end.waiting_keys = {"C"};
  draw(1000);
  EXPECT_EQ(bench.display.captured_plots, 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(bench.dir / "PLOT0001.PNG"));
  EXPECT_EQ(panel(24, 1), "");
}

}  // namespace
}  // namespace flowsim
