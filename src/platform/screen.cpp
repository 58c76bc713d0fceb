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
// (Liang-Barsky: the crossing parameters are ratios, formed by dividing
// before anything is multiplied, so ends far off the screen keep the
// segment's direction exactly). False when nothing of it is on the screen or
// a coordinate is NaN. An infinite coordinate has no direction to keep; it
// is taken as a finite one far beyond the screen on its side.
bool clip(double& x1, double& y1, double& x2, double& y2, double w, double h) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2))
    return false;
  constexpr double kFar = 1e300;
  for (double* v : {&x1, &y1, &x2, &y2})
    *v = std::clamp(*v, -kFar, kFar);
  const double dx = x2 - x1, dy = y2 - y1;
  const double xmax = w - 1, ymax = h - 1;
  // Liang-Barsky: t0 and t1 bound the visible part; each remembers the side
  // that set it (0 none, 1 x = 0, 2 x = xmax, 3 y = 0, 4 y = ymax).
  double t0 = 0, t1 = 1;
  int side0 = 0, side1 = 0;
  auto side = [&](double p, double q, int which) {
    if (p == 0)
      return q >= 0;
    const double r = q / p;
    if (p < 0) {
      if (r > t1)
        return false;
      if (r > t0) {
        t0 = r;
        side0 = which;
      }
    } else {
      if (r < t0)
        return false;
      if (r < t1) {
        t1 = r;
        side1 = which;
      }
    }
    return true;
  };
  if (!side(-dx, x1, 1) || !side(dx, xmax - x1, 2) || !side(-dy, y1, 3) || !side(dy, ymax - y1, 4))
    return false;
  // A clipped end lies exactly on the side it crosses; its other coordinate
  // is reckoned from the end nearer the screen, which keeps it exact for a
  // vector that starts on the screen however far it reaches.
  const bool first_nearer =
      std::max(std::fabs(x1), std::fabs(y1)) <= std::max(std::fabs(x2), std::fabs(y2));
  const double ax = first_nearer ? x1 : x2, ay = first_nearer ? y1 : y2;
  auto place = [&](int which, double& x, double& y) {
    if (which == 1 || which == 2) {
      x = which == 1 ? 0 : xmax;
      y = ay + (x - ax) * (dy / dx);
    } else if (which == 3 || which == 4) {
      y = which == 3 ? 0 : ymax;
      x = ax + (y - ay) * (dx / dy);
    }
  };
  place(side0, x1, y1);
  place(side1, x2, y2);
  return true;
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
  ++mode_sets_;
  clear();
}

void Screen::set_graphics_mode() {
  mode_ = ScreenMode::kGraphics;
  columns_ = 80;
  pixels_.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
  ++mode_sets_;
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
