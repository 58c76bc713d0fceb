#include "frontends/terminal/terminal_frame.hpp"

#include "platform/palette.hpp"

namespace flowsim {
namespace {

// The rows of the cell that each of the four rows of braille dots covers: 14
// pixel rows in blocks of 4, 3, 4 and 3.
constexpr int kDotRowBegin[5] = {0, 4, 7, 11, Font::kHeight};
// Unicode braille: bit of the dot at (column, row) of the 2x4 pattern.
constexpr std::uint8_t kDotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

bool blank(std::uint8_t code) {
  return code == ' ' || code == 0 || code == 255;
}

char32_t ascii_for(char32_t c) {
  if (c < 0x80)
    return c;
  switch (c) {
    case U'\u2500':  // single horizontal
      return U'-';
    case U'\u2550':  // double horizontal
      return U'=';
    case U'\u2502':
    case U'\u2551':
      return U'|';
    case U'\u2192':
      return U'>';
    case U'\u2190':
      return U'<';
    case U'\u2191':
      return U'^';
    case U'\u2193':
      return U'v';
    case U'\u00A0':
      return U' ';
    default:
      break;
  }
  // The other box pieces (corners, tees, crossings) all become '+'.
  if (c >= U'\u2500' && c <= U'\u257F')
    return U'+';
  return U'?';
}

char32_t shown(std::uint8_t code, Charset charset) {
  if (code == 0)
    return U' ';
  const char32_t c = cp437_to_unicode(code);
  return charset == Charset::kUnicode ? c : ascii_for(c);
}

TerminalCell braille(const Screen& screen, int row, int col, Charset charset) {
  const TextCell& text = screen.cell(row, col);
  const int x0 = (col - 1) * Font::kWidth;
  const int y0 = (row - 1) * Font::kHeight;
  int count[16] = {};
  std::uint8_t bits = 0;
  int dots = 0;
  for (int dx = 0; dx < 2; ++dx) {
    for (int dy = 0; dy < 4; ++dy) {
      bool lit = false;
      for (int y = y0 + kDotRowBegin[dy]; y < y0 + kDotRowBegin[dy + 1]; ++y) {
        for (int x = x0 + dx * 4; x < x0 + dx * 4 + 4; ++x) {
          const int p = screen.pixel(x, y);
          if (p != text.bg) {
            lit = true;
            ++count[p & 15];
          }
        }
      }
      if (lit) {
        bits |= kDotBit[dx][dy];
        ++dots;
      }
    }
  }
  TerminalCell cell{U' ', text.fg, text.bg};
  if (dots == 0)
    return cell;
  // The colour most pixels have; between equals the brighter (higher) one.
  int best = 0;
  for (int c = 1; c < 16; ++c)
    if (count[c] >= count[best])
      best = c;
  cell.fg = static_cast<std::uint8_t>(best);
  if (charset == Charset::kUnicode) {
    cell.ch = static_cast<char32_t>(0x2800 + bits);
  } else {
    static constexpr char32_t kShade[9] = {U' ', U'.', U'.', U':', U':', U'+', U'+', U'#', U'#'};
    cell.ch = kShade[dots];
  }
  return cell;
}

}  // namespace

TerminalFrame build_frame(const Screen& screen, Charset charset) {
  TerminalFrame frame;
  const int rows = Screen::kRows;
  if (screen.mode() == ScreenMode::kGraphics) {
    for (int row = 1; row <= rows; ++row) {
      for (int col = 1; col <= TerminalFrame::kColumns; ++col) {
        const TextCell& c = screen.cell(row, col);
        frame.at(row - 1, col - 1) = blank(c.code)
                                         ? braille(screen, row, col, charset)
                                         : TerminalCell{shown(c.code, charset), c.fg, c.bg};
      }
    }
  } else {
    const int offset = screen.columns() == 40 ? kText40Offset : 0;
    const auto border = static_cast<std::uint8_t>(screen.border() & 15);
    for (TerminalCell& c : frame.cells)
      c = TerminalCell{U' ', border, border};
    for (int row = 1; row <= rows; ++row) {
      for (int col = 1; col <= screen.columns(); ++col) {
        const TextCell& c = screen.cell(row, col);
        frame.at(row - 1, offset + col - 1) = TerminalCell{shown(c.code, charset), c.fg, c.bg};
      }
    }
    frame.cursor_col = offset;
  }
  frame.cursor_visible = screen.cursor_visible();
  frame.cursor_row = screen.cursor_row() - 1;
  frame.cursor_col += screen.cursor_col() - 1;
  return frame;
}

}  // namespace flowsim
