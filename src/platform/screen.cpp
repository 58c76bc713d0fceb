#include "platform/screen.hpp"

#include <algorithm>
#include <cmath>

#include "platform/palette.hpp"

namespace flowsim {
namespace {

constexpr int kCellH = Font::kHeight;
constexpr int kCellW = Font::kWidth;

int clamp_color(int color) {
  return color > 15 ? 15 : color;
}

// Clips the segment to the rectangle [0, w-1] x [0, h-1] in real coordinates
// (Cohen-Sutherland). False when nothing of it is on the screen or a
// coordinate is NaN. Infinite coordinates are first pulled in to a finite
// distance far off the screen along the segment's own direction.
bool clip(double& x1, double& y1, double& x2, double& y2, double w, double h) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2))
    return false;
  constexpr double kFar = 1e9;
  auto tame = [](double& v) {
    if (v > kFar)
      v = kFar;
    if (v < -kFar)
      v = -kFar;
  };
  tame(x1);
  tame(y1);
  tame(x2);
  tame(y2);
  const double xmax = w - 1, ymax = h - 1;
  auto code = [&](double x, double y) {
    int c = 0;
    if (x < 0)
      c |= 1;
    if (x > xmax)
      c |= 2;
    if (y < 0)
      c |= 4;
    if (y > ymax)
      c |= 8;
    return c;
  };
  int c1 = code(x1, y1), c2 = code(x2, y2);
  for (int guard = 0; guard < 8; ++guard) {
    if ((c1 | c2) == 0)
      return true;
    if ((c1 & c2) != 0)
      return false;
    const int out = c1 != 0 ? c1 : c2;
    double x = 0, y = 0;
    if (out & 8) {
      x = x1 + (x2 - x1) * (ymax - y1) / (y2 - y1);
      y = ymax;
    } else if (out & 4) {
      x = x1 + (x2 - x1) * (0 - y1) / (y2 - y1);
      y = 0;
    } else if (out & 2) {
      y = y1 + (y2 - y1) * (xmax - x1) / (x2 - x1);
      x = xmax;
    } else {
      y = y1 + (y2 - y1) * (0 - x1) / (x2 - x1);
      x = 0;
    }
    if (out == c1) {
      x1 = x;
      y1 = y;
      c1 = code(x1, y1);
    } else {
      x2 = x;
      y2 = y;
      c2 = code(x2, y2);
    }
  }
  return (c1 | c2) == 0;
}

long to_pixel(double v, long max) {
  const long p = static_cast<long>(std::nearbyint(v));
  return p < 0 ? 0 : (p > max ? max : p);
}

}  // namespace

Screen::Screen(const Font& font) : font_(font) {
  set_text_mode(80);
}

void Screen::set_text_mode(int columns) {
  mode_ = columns == 40 ? ScreenMode::kText40 : ScreenMode::kText80;
  columns_ = columns == 40 ? 40 : 80;
  pixels_.clear();
  clear();
}

void Screen::set_graphics_mode() {
  mode_ = ScreenMode::kGraphics;
  columns_ = 80;
  pixels_.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
  clear();
}

void Screen::set_color(int fg, int bg) {
  fg_ = fg & 15;
  bg_ = bg & 15;
  touch();
}

void Screen::set_color(int fg, int bg, int border) {
  set_color(fg, bg);
  border_ = border & 15;
}

void Screen::clear() {
  cells_.assign(static_cast<std::size_t>(kRows) * columns_,
                TextCell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
  if (mode_ == ScreenMode::kGraphics)
    std::fill(pixels_.begin(), pixels_.end(), bg_);
  row_ = 1;
  col_ = 1;
  just_wrapped_ = false;
  touch();
}

void Screen::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, columns_);
  just_wrapped_ = false;
  touch();
}

void Screen::print(std::string_view text) {
  for (char ch : text) {
    const auto code = static_cast<std::uint8_t>(ch);
    if (code == 29) {
      // One column left; from column 1 to the last column of the row above,
      // so that editing a typed line that wrapped goes back across the wrap.
      if (col_ > 1) {
        --col_;
      } else if (row_ > 1) {
        --row_;
        col_ = columns_;
      }
      just_wrapped_ = false;
    } else if (code == 13) {
      new_line();
    } else {
      put_char(code);
    }
  }
  touch();
}

void Screen::print_line(std::string_view text) {
  print(text);
  new_line();
}

void Screen::new_line() {
  if (just_wrapped_) {
    just_wrapped_ = false;
    return;
  }
  col_ = 1;
  if (++row_ > kRows) {
    scroll_up();
    row_ = kRows;
  }
  touch();
}

void Screen::put_char(std::uint8_t code) {
  TextCell& c = cells_[static_cast<std::size_t>(row_ - 1) * columns_ + (col_ - 1)];
  c = TextCell{code, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  if (mode_ == ScreenMode::kGraphics)
    draw_glyph(row_, col_);
  just_wrapped_ = false;
  if (++col_ > columns_) {
    col_ = 1;
    if (++row_ > kRows) {
      scroll_up();
      row_ = kRows;
    }
    just_wrapped_ = true;
  }
}

void Screen::scroll_up() {
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(),
            TextCell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
  if (mode_ == ScreenMode::kGraphics) {
    const std::size_t band = static_cast<std::size_t>(kCellH) * kWidth;
    std::move(pixels_.begin() + static_cast<long>(band), pixels_.end(), pixels_.begin());
    std::fill(pixels_.end() - static_cast<long>(band), pixels_.end(), bg_);
  }
}

void Screen::draw_glyph(int row, int col) {
  const TextCell& c = cell(row, col);
  const int x0 = (col - 1) * kCellW, y0 = (row - 1) * kCellH;
  for (int y = 0; y < kCellH; ++y) {
    const std::uint8_t bits = font_.row(c.code, y);
    std::uint8_t* line = &pixels_[static_cast<std::size_t>(y0 + y) * kWidth + x0];
    for (int x = 0; x < kCellW; ++x)
      line[x] = (bits & (0x80 >> x)) ? c.fg : c.bg;
  }
}

void Screen::set_pixel(long x, long y, int color) {
  if (mode_ != ScreenMode::kGraphics || color < 0)
    return;
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
    return;
  pixels_[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(clamp_color(color));
}

void Screen::line(double x1, double y1, double x2, double y2, int color) {
  if (mode_ != ScreenMode::kGraphics || color < 0)
    return;
  if (!clip(x1, y1, x2, y2, kWidth, kHeight))
    return;
  long px = to_pixel(x1, kWidth - 1), py = to_pixel(y1, kHeight - 1);
  const long qx = to_pixel(x2, kWidth - 1), qy = to_pixel(y2, kHeight - 1);
  // Bresenham, both end points included.
  const long dx = std::labs(qx - px), dy = -std::labs(qy - py);
  const long sx = px < qx ? 1 : -1, sy = py < qy ? 1 : -1;
  long err = dx + dy;
  for (;;) {
    set_pixel(px, py, color);
    if (px == qx && py == qy)
      break;
    const long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      px += sx;
    }
    if (e2 <= dx) {
      err += dx;
      py += sy;
    }
  }
  touch();
}

void Screen::line_by(double x, double y, double dx, double dy, int color) {
  line(x, y, x + dx, y + dy, color);
}

void Screen::rectangle(double x1, double y1, double x2, double y2, int color) {
  line(x1, y1, x2, y1, color);
  line(x2, y1, x2, y2, color);
  line(x2, y2, x1, y2, color);
  line(x1, y2, x1, y1, color);
}

const TextCell& Screen::cell(int row, int col) const {
  return cells_[static_cast<std::size_t>(row - 1) * columns_ + (col - 1)];
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= columns_; ++col)
    text += static_cast<char>(cell(row, col).code);
  return text;
}

std::string Screen::text_dump() const {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    out += cp437_to_utf8(row_text(row));
    out += '\n';
  }
  return out;
}

}  // namespace flowsim
