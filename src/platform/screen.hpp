// The virtual PC's screen.
//
// Two text modes (40 and 80 columns, 25 rows) and a 640x350 graphics mode in
// 16 colours with an 80x25 text grid over it. The system writes in rows and
// columns counted from 1, palette colours and code page 437 bytes; the screen
// keeps what a PC would show, and front ends only present it.
//
// In graphics mode text is drawn into the pixels with the 8x14 font (each
// character paints its whole cell, foreground on background), and the grid of
// characters last written is kept beside the pixels so that the screen can be
// read as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.hpp"

namespace flowsim {

enum class ScreenMode { kText40, kText80, kGraphics };

struct TextCell {
  std::uint8_t code = ' ';  // code page 437 byte
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const TextCell&) const = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kWidth = 640;   // graphics pixels across
  static constexpr int kHeight = 350;  // graphics pixels down
  // How many times taller than wide a graphics pixel was meant to be seen:
  // the plot stretches lengths in x by this much, and a true-to-scale picture
  // of the screen stretches its lines by this much.
  static constexpr double kPixelAspect = 1.4911;

  explicit Screen(const Font& font);

  // Modes. Each selects the mode and clears the screen.
  void set_text_mode(int columns);  // 40 or 80
  void set_graphics_mode();         // 640x350, 16 colours, 80x25 text
  ScreenMode mode() const { return mode_; }
  int columns() const { return columns_; }

  // Colours of the text written from now on; the background also fills cleared areas.
  void set_color(int fg, int bg);
  void set_color(int fg, int bg, int border);
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  int border() const { return border_; }

  // Clears the whole screen in the background colour; the cursor goes to row 1, column 1.
  void clear();

  // The cursor: row 1..25, column 1..columns().
  void locate(int row, int col);
  void show_cursor(bool visible) {
    cursor_visible_ = visible;
    touch();
  }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }

  // Writes code page 437 text at the cursor, leaving the cursor behind it.
  // Character 29 moves the cursor one column left instead of being shown (from
  // column 1 to the last column of the row above).
  // Writing past the last column wraps to the next row; writing past the last
  // row scrolls the screen up one row.
  void print(std::string_view text);
  // Writes the text, then ends the line (cursor to column 1 of the next row).
  void print_line(std::string_view text);
  // Ends the line. Right after a wrap that the last character caused, the
  // cursor already stands at the start of the next row and does not move again.
  void new_line();

  // Graphics. Coordinates are pixels, x to the right and y downward, and may
  // be any value at all: huge, infinite and NaN ones are clipped away safely.
  // A fractional coordinate is rounded to the nearest pixel (halves to even).
  // Colours above 15 are drawn as 15; a negative colour draws nothing.
  void rectangle(double x1, double y1, double x2, double y2, int color);
  void line_by(double x, double y, double dx, double dy, int color);
  void line(double x1, double y1, double x2, double y2, int color);
  void set_pixel(long x, long y, int color);
  int pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kWidth + x]; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  // The text grid (in graphics mode: the characters last written).
  const TextCell& cell(int row, int col) const;
  // Row `row` as code page 437 bytes, exactly columns() wide.
  std::string row_text(int row) const;
  // The screen as 25 lines of UTF-8, each exactly columns() characters wide.
  std::string text_dump() const;

  // Counts every change, so that a front end redraws only when something changed.
  std::uint64_t change_count() const { return changes_; }
  // Counts the mode sets: each starts a new picture (a plot starts with one),
  // while a listing or a menu writes on the picture that stands.
  std::uint64_t mode_sets() const { return mode_sets_; }
  const Font& font() const { return font_; }

 private:
  void put_char(std::uint8_t code);
  void scroll_up();
  void draw_glyph(int row, int col);
  void touch() { ++changes_; }

  const Font& font_;
  ScreenMode mode_ = ScreenMode::kText80;
  int columns_ = 80;
  int fg_ = 7, bg_ = 0, border_ = 0;
  int row_ = 1, col_ = 1;
  bool cursor_visible_ = true;
  bool just_wrapped_ = false;
  std::vector<TextCell> cells_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t changes_ = 0;
  std::uint64_t mode_sets_ = 0;
};

}  // namespace flowsim
