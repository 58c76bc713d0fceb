/*
 * Drives the screen through its public calls and reads the outcome back as row text, cells, cursor
 * position or pixels. Each test picks a text or graphics mode before it prints or draws. Text rows
 * and columns count from 1, pixels from 0. The drawing tests also pass huge, infinite and NaN
 * coordinates to show that clipping keeps the visible part of a line.
 */
#include "platform/screen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/scripted_machine.hpp"

namespace flowsim {
namespace {

using testing::test_font;

class ScreenTest : public ::testing::Test {
 protected:
  Screen screen{test_font()};
  std::string row(int r) const { return screen.row_text(r); }
};

TEST_F(ScreenTest, TextWrapsAtTheLastColumnAndALineEndAfterAWrapDoesNotMoveAgain) {
  screen.set_text_mode(40);
  screen.locate(3, 1);
  // The 40th character already wraps the cursor to row 4, so the line end is absorbed; without
  // that rule the cursor would stand in row 5.
  screen.print_line(std::string(40, 'x'));  // fills row 3 exactly
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_col(), 1);
  screen.locate(23, 1);
  screen.print(std::string(79, ' '));  // row 23 and 39 columns of row 24
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_col(), 40);
}

TEST_F(ScreenTest, Character29MovesTheCursorLeft) {
  screen.set_text_mode(40);
  screen.locate(5, 10);
  // The literal is split because "\x1dc" would be read as one hexadecimal escape.
  screen.print(
      "ab\x1d"
      "c");
  // a and b fill columns 10 and 11, the code steps back to 11 and c replaces b, so the cursor ends
  // at 12.
  EXPECT_EQ(row(5).substr(9, 3), "ac ");
  EXPECT_EQ(screen.cursor_col(), 12);
}

TEST_F(ScreenTest, WritingPastTheLastRowScrollsUp) {
  screen.set_text_mode(80);
  screen.locate(1, 1);
  screen.print_line("first");
  screen.locate(25, 1);
  screen.print_line("last");
  // The line end in row 25 scrolls the grid by one: "last" moves to row 24 and "first" leaves row
  // 1.
  EXPECT_EQ(row(24).substr(0, 4), "last");
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_EQ(row(1).substr(0, 5), std::string(5, ' '));
}

TEST_F(ScreenTest, TextDumpHasTwentyFiveRowsOfTheGridWidthInUtf8) {
  screen.set_text_mode(40);
  screen.locate(4, 5);
  screen.print(std::string(2, static_cast<char>(205)) + "-" +
               std::string(1, static_cast<char>(26)));
  const std::string dump = screen.text_dump();
  int lines = 0;
  for (char c : dump)
    lines += c == '\n';
  EXPECT_EQ(lines, 25);
  EXPECT_NE(dump.find("    \u2550\u2550-\u2192"), std::string::npos);
}

TEST_F(ScreenTest, GraphicsTextIsDrawnIntoThePixelsAndKeptAsText) {
  screen.set_graphics_mode();
  screen.set_color(14, 0);
  screen.locate(2, 3);
  screen.print("A");
  EXPECT_EQ(screen.cell(2, 3).code, 'A');
  int lit = 0;
  // A cell is 8 by 14 pixels: row 2 starts at y = 14 and column 3 at x = 16.
  for (int y = 14; y < 28; ++y)
    for (int x = 16; x < 24; ++x)
      lit += screen.pixel(x, y) == 14;
  EXPECT_GT(lit, 10);
}

TEST_F(ScreenTest, LinesClampColoursAboveFifteenAndNegativeColoursDrawNothing) {
  screen.set_graphics_mode();
  screen.line(10, 10, 20, 10, 40);
  EXPECT_EQ(screen.pixel(10, 10), 15);
  EXPECT_EQ(screen.pixel(20, 10), 15);
  screen.line(10, 20, 20, 20, -3);
  EXPECT_EQ(screen.pixel(15, 20), 0);
}

TEST_F(ScreenTest, AnyCoordinateIsClippedSafely) {
  screen.set_graphics_mode();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double cases[][4] = {
      {1e30, 5, -1e30, 5}, {inf, 100, -inf, 100},          {nan, 0, 5, 5},
      {5, 5, nan, nan},    {-1e300, -1e300, 1e300, 1e300}, {320, 175, inf, inf},
      {700, 400, 800, 500}};
  for (const auto& c : cases)
    screen.line(c[0], c[1], c[2], c[3], 2);
  screen.line_by(inf, 0, -inf, 0, 2);
  screen.line_by(nan, 0, 1, 1, 2);
  // The horizontal lines through the whole screen were drawn where they cross it.
  EXPECT_EQ(screen.pixel(0, 5), 2);
  EXPECT_EQ(screen.pixel(639, 100), 2);
}

TEST_F(ScreenTest, FractionalCoordinatesRoundToTheNearestPixel) {
  screen.set_graphics_mode();
  screen.line_by(69.5, 301.9, 0, 0, 9);  // halves go to the even neighbour: x = 70
  EXPECT_EQ(screen.pixel(70, 302), 9);
  screen.rectangle(50, 315, 440, 184.2, 3);
  EXPECT_EQ(screen.pixel(50, 315), 3);
  EXPECT_EQ(screen.pixel(440, 184), 3);
  EXPECT_EQ(screen.pixel(245, 315), 3);
  // The middle of the rectangle stays 0: the outline is drawn, not a filled area.
  EXPECT_EQ(screen.pixel(245, 250), 0);
}

}  // namespace
}  // namespace flowsim

namespace flowsim {
namespace {

TEST(ScreenClipping, AFarEndKeepsTheLinesDirection) {
  Screen screen(testing::test_font());
  screen.set_graphics_mode();
  // From (100, 100) towards (1e12, 1e11): the line leaves the screen at its
  // right edge near y = 100 + 539 / 10, not on the diagonal.
  screen.line_by(100, 100, 1e12, 1e11, 5);
  EXPECT_EQ(screen.pixel(639, 154), 5);
  // 200 columns right of the start the line is 20 rows lower; cutting both far coordinates to one
  // equal bound would give the diagonal through (300, 300).
  EXPECT_EQ(screen.pixel(300, 120), 5);
  EXPECT_EQ(screen.pixel(300, 300), 0);
  // Both ends far away on either side: the part across the screen is drawn.
  screen.line(-1e200, 200, 1e200, 200, 6);
  EXPECT_EQ(screen.pixel(0, 200), 6);
  EXPECT_EQ(screen.pixel(639, 200), 6);
}

}  // namespace
}  // namespace flowsim
