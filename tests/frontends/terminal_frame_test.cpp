#include "frontends/terminal/terminal_frame.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/font.hpp"
#include "platform/palette.hpp"

namespace flowsim {
namespace {

class TerminalFrameTest : public ::testing::Test {
 protected:
  const Font font = Font::load_default();
  Screen screen{font};

  // Row `row` (from 0) of the frame as UTF-8.
  static std::string row_text(const TerminalFrame& frame, int row) {
    std::string out;
    for (int col = 0; col < TerminalFrame::kColumns; ++col)
      append_utf8(out, frame.at(row, col).ch);
    return out;
  }
};

TEST_F(TerminalFrameTest, EightyColumnTextIsCellForCell) {
  screen.set_text_mode(80);
  screen.set_color(14, 1);
  screen.clear();
  screen.locate(3, 79);
  screen.print(std::string("A") + static_cast<char>(205));
  const TerminalFrame frame = build_frame(screen, Charset::kUnicode);
  EXPECT_EQ(frame.at(2, 78), (TerminalCell{U'A', 14, 1}));
  EXPECT_EQ(frame.at(2, 79), (TerminalCell{U'\u2550', 14, 1}));
  EXPECT_EQ(frame.at(0, 0), (TerminalCell{U' ', 14, 1}));
}

TEST_F(TerminalFrameTest, FortyColumnTextIsCentredOnTheBorderColour) {
  screen.set_text_mode(40);
  screen.set_color(14, 0, 4);
  screen.clear();
  screen.locate(5, 3);
  screen.print("QUORVANE");
  screen.locate(24, 40);
  screen.print("Z");
  screen.locate(7, 1);
  const TerminalFrame frame = build_frame(screen, Charset::kUnicode);
  EXPECT_EQ(row_text(frame, 4).find("QUORVANE"), std::size_t{kText40Offset + 2});
  EXPECT_EQ(frame.at(23, kText40Offset + 39).ch, U'Z');
  // The sides show the border colour, the text area its own background.
  EXPECT_EQ(frame.at(0, kText40Offset - 1).bg, 4);
  EXPECT_EQ(frame.at(0, kText40Offset + 40).bg, 4);
  EXPECT_EQ(frame.at(0, kText40Offset).bg, 0);
  EXPECT_TRUE(frame.cursor_visible);
  EXPECT_EQ(frame.cursor_row, 6);
  EXPECT_EQ(frame.cursor_col, kText40Offset);
}

TEST_F(TerminalFrameTest, GraphicsPixelsBecomeBrailleDotsInTheirColour) {
  screen.set_graphics_mode();
  // Cell (1,1) covers pixels x 0..7, y 0..13. Dot rows cover y 0-3, 4-6,
  // 7-10, 11-13; dot columns x 0-3 and 4-7.
  screen.set_pixel(0, 0, 3);   // left column, top row: dot 1
  screen.set_pixel(7, 13, 3);  // right column, bottom row: dot 8
  screen.set_pixel(5, 6, 12);  // right column, second row: dot 5
  const TerminalFrame frame = build_frame(screen, Charset::kUnicode);
  EXPECT_EQ(frame.at(0, 0).ch, static_cast<char32_t>(0x2800 + 0x01 + 0x80 + 0x10));
  EXPECT_EQ(frame.at(0, 0).fg, 3) << "the colour most of the lit pixels have";
  EXPECT_EQ(frame.at(0, 1).ch, U' ') << "a cell without pixels stays blank";
}

TEST_F(TerminalFrameTest, GraphicsTextShowsWhereTheGridHoldsCharacters) {
  screen.set_graphics_mode();
  screen.rectangle(50, 315, 440, 184, 3);
  screen.set_color(8, 0);
  screen.locate(4, 60);
  screen.print("RUNTIME DATA:");
  const TerminalFrame frame = build_frame(screen, Charset::kUnicode);
  std::string panel;
  for (int col = 59; col < 59 + 13; ++col)
    append_utf8(panel, frame.at(3, col).ch);
  EXPECT_EQ(panel, "RUNTIME DATA:");
  EXPECT_EQ(frame.at(3, 59).fg, 8);
  // The frame's corners and sides are dots in colour 3: the bottom edge at
  // y = 315 lies in text row 23 (y 308..321), its left corner in column 7
  // (x 48..55).
  const TerminalCell corner = frame.at(22, 6);
  EXPECT_GE(corner.ch, U'\u2801');
  EXPECT_LE(corner.ch, U'\u28FF');
  EXPECT_EQ(corner.fg, 3);
  const TerminalCell inside = frame.at(18, 20);
  EXPECT_EQ(inside.ch, U' ');
}

TEST_F(TerminalFrameTest, AsciiTerminalsGetPlainStandIns) {
  screen.set_text_mode(80);
  screen.clear();
  screen.print(std::string{static_cast<char>(205), static_cast<char>(196), static_cast<char>(26),
                           static_cast<char>(201), static_cast<char>(130)});
  TerminalFrame frame = build_frame(screen, Charset::kAscii);
  EXPECT_EQ(row_text(frame, 0).substr(0, 5), "=->+?");
  screen.set_graphics_mode();
  for (int x = 0; x < 8; ++x)
    screen.set_pixel(x, 0, 15);  // the two top dots
  for (int y = 0; y < 14; ++y)
    for (int x = 8; x < 16; ++x)
      screen.set_pixel(x, y, 15);  // all eight dots
  frame = build_frame(screen, Charset::kAscii);
  EXPECT_EQ(frame.at(0, 0).ch, U'.');
  EXPECT_EQ(frame.at(0, 1).ch, U'#');
}

}  // namespace
}  // namespace flowsim
