#include "frontends/terminal/terminal_field_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/image.hpp"

namespace flowsim {
namespace {

constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kTick = U'\u2500';
constexpr std::uint8_t kTextColor = 252;
constexpr std::uint8_t kDimColor = 245;
constexpr int kBarColumns = 2;
constexpr int kLabelColumns = 8;

// The channel levels of the colour cube.
constexpr int kLevel[6] = {0, 95, 135, 175, 215, 255};

int nearest_level(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kLevel[i] - v) < std::abs(kLevel[best] - v))
      best = i;
  return best;
}

void write_text(FieldFrame& frame, int row, int col, const std::string& text, std::uint8_t fg) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < frame.columns; ++i) {
    FieldCell& cell = frame.at(row, col + static_cast<int>(i));
    cell.ch = static_cast<unsigned char>(text[i]);
    cell.fg = fg;
  }
}

Rgb pixel(const Image& image, int x, int y) {
  const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return {p[0], p[1], p[2]};
}

}  // namespace

std::uint8_t fixed_color(Rgb c) {
  const int r = nearest_level(c.r), g = nearest_level(c.g), b = nearest_level(c.b);
  auto distance = [&](int cr, int cg, int cb) {
    return (cr - c.r) * (cr - c.r) + (cg - c.g) * (cg - c.g) + (cb - c.b) * (cb - c.b);
  };
  const int cube = distance(kLevel[r], kLevel[g], kLevel[b]);
  // The grey ramp: 24 steps from 8 to 238.
  const int mean = (c.r + c.g + c.b) / 3;
  const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
  const int grey = 8 + 10 * step;
  if (distance(grey, grey, grey) < cube)
    return static_cast<std::uint8_t>(232 + step);
  return static_cast<std::uint8_t>(16 + 36 * r + 6 * g + b);
}

FieldFrame build_field_frame(FieldPicture& view, int rows, int columns) {
  FieldFrame frame;
  frame.rows = std::max(rows, 0);
  frame.columns = std::max(columns, 0);
  frame.cells.assign(static_cast<std::size_t>(frame.rows) * frame.columns, FieldCell{});
  const int map_rows = frame.rows - 2;
  const int map_columns = frame.columns - (1 + kBarColumns + 1 + kLabelColumns + 1);
  if (map_rows < 2 || map_columns < 4)
    return frame;

  Image image{map_columns, 2 * map_rows, {}};
  view.draw_map(image);
  const FieldLegend legend = view.legend();
  write_text(frame, 0, 1, legend.title, kTextColor);
  write_text(frame, frame.rows - 1, 1, legend.keys, kDimColor);

  for (int r = 0; r < map_rows; ++r) {
    for (int c = 0; c < map_columns; ++c) {
      FieldCell& cell = frame.at(1 + r, c);
      cell.ch = kUpperHalf;
      cell.fg = fixed_color(pixel(image, c, 2 * r));
      cell.bg = fixed_color(pixel(image, c, 2 * r + 1));
    }
  }

  // The colour bar over the height of the map, its top at the top.
  const int bar_left = map_columns + 1;
  const int pixels = 2 * map_rows;
  auto bar_color = [&](int y) {
    if (legend.bar.empty())
      return FieldCell{}.bg;
    const double t = 1 - (y + 0.5) / pixels;
    const auto i = std::min(legend.bar.size() - 1, static_cast<std::size_t>(t * legend.bar.size()));
    return fixed_color(legend.bar[i]);
  };
  for (int r = 0; r < map_rows; ++r) {
    for (int c = 0; c < kBarColumns; ++c) {
      FieldCell& cell = frame.at(1 + r, bar_left + c);
      cell.ch = kUpperHalf;
      cell.fg = bar_color(2 * r);
      cell.bg = bar_color(2 * r + 1);
    }
  }
  // Its numbers from the top down; one that would share a row with the one
  // above it is left out.
  int last_row = -1;
  for (auto it = legend.ticks.rbegin(); it != legend.ticks.rend(); ++it) {
    const int y = static_cast<int>(std::lround((1 - it->first) * (pixels - 1)));
    const int row = 1 + std::clamp(y / 2, 0, map_rows - 1);
    if (row <= last_row)
      continue;
    FieldCell& tick = frame.at(row, bar_left + kBarColumns);
    tick.ch = kTick;
    tick.fg = kTextColor;
    write_text(frame, row, bar_left + kBarColumns + 1, it->second.substr(0, kLabelColumns),
               kTextColor);
    last_row = row;
  }
  return frame;
}

}  // namespace flowsim
