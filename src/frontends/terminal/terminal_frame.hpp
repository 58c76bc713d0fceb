// The screen as 80x25 terminal cells: what the terminal front end writes.
//
// Text modes become text: the 80-column mode cell for cell, the 40-column
// mode centred in the 80 columns with the border colour on both sides. The
// graphics screen shows its text grid where it holds characters; every other
// cell shows its 8x14 pixels as one braille character of 2x4 dots (a dot is
// set where any pixel of its 4x3 or 4x4 block differs from the cell's
// background), in the colour that most of those pixels have.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen.hpp"

namespace flowsim {

struct TerminalCell {
  char32_t ch = U' ';
  std::uint8_t fg = 7;  // palette colours
  std::uint8_t bg = 0;
  bool operator==(const TerminalCell&) const = default;
};

struct TerminalFrame {
  static constexpr int kRows = Screen::kRows;
  static constexpr int kColumns = 80;
  std::array<TerminalCell, kRows * kColumns> cells{};
  bool cursor_visible = false;
  int cursor_row = 0;  // counted from 0, in the frame
  int cursor_col = 0;

  TerminalCell& at(int row, int col) {
    return cells[static_cast<std::size_t>(row) * kColumns + col];
  }
  const TerminalCell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row) * kColumns + col];
  }
};

// Unicode for a terminal that shows it; plain ASCII otherwise (box lines as
// - = | +, arrows as < > ^ v, braille as a dot-count shade . : + #).
enum class Charset { kUnicode, kAscii };

TerminalFrame build_frame(const Screen& screen, Charset charset);

// The first column of the 40-column text in the 80-column frame (from 0).
inline constexpr int kText40Offset = 20;

}  // namespace flowsim
