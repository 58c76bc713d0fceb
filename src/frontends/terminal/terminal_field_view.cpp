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
constexpr char32_t kBraille = U'\u2800';  // the braille block: dots are its low eight bits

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

// The braille dot of a cell at column x (0 or 1) and row y (0 to 3).
std::uint8_t braille_dot(int x, int y) {
  constexpr std::uint8_t kDots[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
  return kDots[x][y];
}

// The row of a place (0 at the bottom, 1 at the top) among `dots` rows of dots.
int dot_row(double place, int dots) {
  return std::clamp(static_cast<int>(std::lround((1 - place) * (dots - 1))), 0, dots - 1);
}

// Numbers at the right of a panel of `rows` rows from `top`, at the columns
// of the colour bar's; one that would share a row with the one above it is
// left out.
void write_value_ticks(FieldFrame& frame, const ChartPanel& panel, int top, int rows, int col) {
  int last_row = -1;
  for (auto it = panel.ticks.rbegin(); it != panel.ticks.rend(); ++it) {
    const int row = top + dot_row(it->first, 4 * rows) / 4;
    if (row <= last_row)
      continue;
    FieldCell& tick = frame.at(row, col);
    tick.ch = kTick;
    tick.fg = kTextColor;
    write_text(frame, row, col + 1, it->second.substr(0, kLabelColumns), kTextColor);
    last_row = row;
  }
}

// The strip chart in the rows from `top` on, `width` columns across: its
// lines of numbers, a row with every series' label in its colour, the panels
// in braille dots (two across and four down a cell) with their numbers at
// `tick_col`, and the numbers of the time axis in the last row.
void write_chart(FieldFrame& frame, FieldPicture& view, const FieldChart& outline, int top,
                 int rows, int width, int tick_col) {
  // The lines of numbers as far as they leave each panel three rows.
  const int panels = static_cast<int>(outline.panels.size());
  const int text_rows =
      std::clamp(rows - 2 - 3 * panels, 0, static_cast<int>(outline.lines.size()));
  const int panel_rows = (rows - 2 - text_rows) / panels;
  // Steps of about half a row: the numbers that would share a row are left out.
  const FieldChart chart = view.chart({2 * width, 2 * panel_rows, std::max(1, width / 12)});
  // The rows the panels leave stand blank between the map and the chart.
  int row = top + (rows - 2 - text_rows) % panels;
  for (int i = 0; i < text_rows; ++i)
    write_text(frame, row++, 1, chart.lines[i], kTextColor);
  int col = 1;
  for (const ChartPanel& panel : chart.panels) {
    for (const ChartTrace& trace : panel.traces) {
      const std::uint8_t fg = fixed_color(trace.color);
      for (int i = 0; i < 2 && col < frame.columns; ++i, ++col) {
        frame.at(row, col).ch = kTick;
        frame.at(row, col).fg = fg;
      }
      write_text(frame, row, col + 1, trace.label, fg);
      col += 1 + static_cast<int>(trace.label.size()) + 2;
    }
    col += 2;
  }
  ++row;
  for (const ChartPanel& panel : chart.panels) {
    const int dots = 4 * panel_rows;
    for (const ChartTrace& trace : panel.traces) {
      const std::uint8_t fg = fixed_color(trace.color);
      for (int x = 0; x < 2 * width; ++x) {
        if (std::isnan(trace.low[x]))
          continue;
        for (int y = dot_row(trace.high[x], dots); y <= dot_row(trace.low[x], dots); ++y) {
          FieldCell& cell = frame.at(row + y / 4, x / 2);
          if (cell.ch < kBraille || cell.ch > kBraille + 0xFF)
            cell.ch = kBraille;
          cell.ch |= braille_dot(x % 2, y % 4);
          cell.fg = fg;  // where lines share a cell, the later one's colour
        }
      }
    }
    write_value_ticks(frame, panel, row, panel_rows, tick_col);
    row += panel_rows;
  }
  // The time axis' numbers centred at their places; one that would run into
  // the one before it is left out.
  int last_end = -1;
  for (const auto& [place, text] : chart.time_ticks) {
    const int at = static_cast<int>(std::lround(place * (width - 1)));
    const int start = std::max(0, at - static_cast<int>(text.size()) / 2);
    if (start <= last_end || start + static_cast<int>(text.size()) > width)
      continue;
    write_text(frame, row, start, text, kDimColor);
    last_end = start + static_cast<int>(text.size());
  }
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
  const int map_columns = frame.columns - (1 + kBarColumns + 1 + kLabelColumns + 1);
  // The strip chart takes a quarter of the rows under the map, at least a
  // row of labels, two rows for each panel and a row for the time axis.
  const FieldChart outline = view.chart({1});
  const int panels = static_cast<int>(outline.panels.size());
  int chart_rows = panels > 0 ? std::max((frame.rows - 2) / 4, 2 + 2 * panels) : 0;
  if (frame.rows - 2 - chart_rows < 2)
    chart_rows = 0;
  const int map_rows = frame.rows - 2 - chart_rows;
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
  if (chart_rows > 0)
    write_chart(frame, view, outline, 1 + map_rows, chart_rows, map_columns,
                bar_left + kBarColumns);
  return frame;
}

}  // namespace flowsim
