// The strip chart's samples and pixels. Reads the run's series only; draws
// only into the image it is given. Times, values and pixel places are worked
// out in double precision: it is drawing, and changes no quantity of the run.
#include "display/strip_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "core/number_form.hpp"
#include "display/color_scale.hpp"
#include "display/raster.hpp"
#include "display/view_colors.hpp"

namespace flowsim {
namespace {

// The lines of a panel, in the order of its series: bright colours that stay
// apart from one another on the view's dark background, and for most eyes
// that see colours differently (orange, sky blue, green, yellow, vermilion,
// pink, light grey).
constexpr Rgb kTraceColors[] = {{230, 159, 0},  {86, 180, 233},  {0, 190, 140},  {240, 228, 66},
                                {235, 110, 40}, {220, 140, 185}, {200, 200, 200}};
constexpr Rgb kPanelFrame{80, 80, 90};

// The groups of the history's series, in the order their first series stand.
std::vector<std::string> chart_groups(const RunHistory& history) {
  std::vector<std::string> groups;
  for (const TimeSeries& series : history.series)
    if (std::find(groups.begin(), groups.end(), series.group) == groups.end())
      groups.push_back(series.group);
  return groups;
}

// Numbers along an axis from `low` to `high`, about `steps` steps apart, as
// places from 0 to 1 with their text in the program's short number form.
std::vector<std::pair<double, std::string>> axis_ticks(double low, double high, int steps) {
  std::vector<std::pair<double, std::string>> ticks;
  ColorScale scale;
  scale.low = static_cast<Real>(low);
  scale.high = static_cast<Real>(high);
  for (double v : scale_ticks(scale, std::max(steps, 1)))
    ticks.push_back({(v - low) / (high - low), bare_number_form(static_cast<Real>(v))});
  return ticks;
}

}  // namespace

void column_ranges(const TimeSeries& series, double t0, double t1, int columns,
                   std::vector<double>& low, std::vector<double>& high) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  low.assign(static_cast<std::size_t>(std::max(columns, 0)), none);
  high.assign(low.size(), none);
  if (columns <= 0 || !(t1 > t0))
    return;
  const double dt = (t1 - t0) / columns;
  auto column_of = [&](double t) {
    return std::clamp(static_cast<int>(std::floor((t - t0) / dt)), 0, columns - 1);
  };
  auto mark = [&](int c, double v) {
    // NaN compares false, so the first value replaces it.
    if (!(low[c] <= v))
      low[c] = v;
    if (!(high[c] >= v))
      high[c] = v;
  };
  const std::vector<Real>& time = series.time;
  const std::vector<Real>& value = series.value;
  const std::size_t n = std::min(time.size(), value.size());
  // From the last sample before the window, whose line leads into it.
  std::size_t k = static_cast<std::size_t>(
      std::lower_bound(time.begin(), time.begin() + static_cast<std::ptrdiff_t>(n), t0) -
      time.begin());
  k = k > 0 ? k - 1 : 0;
  for (; k < n && time[k] <= t1; ++k) {
    const double ta = time[k], va = value[k];
    if (!std::isfinite(va))
      continue;
    if (ta >= t0)
      mark(column_of(ta), va);
    if (k + 1 >= n || !std::isfinite(value[k + 1]) || !(time[k + 1] > ta))
      continue;
    // The straight line to the next sample, at both ends of its part in
    // each column it crosses (within the window).
    const double tb = time[k + 1], vb = value[k + 1];
    const double a = std::max(ta, t0), b = std::min(tb, t1);
    if (!(a < b))
      continue;
    auto at = [&](double t) { return va + (vb - va) * (t - ta) / (tb - ta); };
    for (int c = column_of(a), last = column_of(b); c <= last; ++c) {
      mark(c, at(std::max(a, t0 + c * dt)));
      mark(c, at(std::min(b, t0 + (c + 1) * dt)));
    }
  }
}

FieldChart strip_chart(const RunHistory& history, const ChartGrid& grid) {
  FieldChart chart;
  if (history.series.empty() || grid.columns <= 0)
    return chart;
  chart.lines = history.lines;
  // The time axis ends at the latest sample.
  double first = INFINITY, last = -INFINITY;
  for (const TimeSeries& series : history.series) {
    if (series.empty())
      continue;
    first = std::min<double>(first, series.time.front());
    last = std::max<double>(last, series.time.back());
  }
  const bool sampled = first <= last;
  const double t0 = sampled ? std::max(first, last - kChartRecentSpan) : 0;
  double t1 = sampled ? last : 1;
  if (!(t1 > t0))  // one moment so far: it stands at the left
    t1 = t0 + std::max(std::fabs(t0), 1.0) * 1e-3;
  if (sampled)
    chart.time_ticks = axis_ticks(t0, t1, grid.time_steps);

  std::vector<double> low, high;
  for (const std::string& group : chart_groups(history)) {
    ChartPanel panel;
    std::vector<std::vector<double>> lows, highs;
    std::vector<Real> bottoms, tops;  // of every column of the panel's lines
    for (const TimeSeries& series : history.series) {
      if (series.group != group)
        continue;
      column_ranges(series, t0, t1, grid.columns, low, high);
      for (int c = 0; c < grid.columns; ++c) {
        if (!std::isnan(low[c])) {
          bottoms.push_back(static_cast<Real>(low[c]));
          tops.push_back(static_cast<Real>(high[c]));
        }
      }
      lows.push_back(low);
      highs.push_back(high);
      const std::size_t index = panel.traces.size();
      panel.traces.push_back({series.label, kTraceColors[index % std::size(kTraceColors)], {}, {}});
    }
    // The value axis fits the bulk of the lines, as the colour bar fits the
    // field: the 1st to the 99th percentile of their columns, so that the
    // start-up's peak of drag runs off the top rather than flattening the
    // rest. A little room above and below; a constant gets a range about it.
    double bottom = 0, top = 1;
    if (!bottoms.empty()) {
      bottom = percentile(bottoms, 0.01);
      top = std::max<double>(bottom, percentile(tops, 0.99));
      const double pad = top > bottom  ? 0.08 * (top - bottom)
                         : bottom != 0 ? 0.1 * std::fabs(bottom)
                                       : 1.0;
      bottom -= pad;
      top += pad;
      panel.ticks = axis_ticks(bottom, top, grid.value_steps);
    }
    auto place = [&](double v) {
      return std::isnan(v)
                 ? NAN
                 : static_cast<float>(std::clamp((v - bottom) / (top - bottom), 0.0, 1.0));
    };
    for (std::size_t i = 0; i < panel.traces.size(); ++i) {
      ChartTrace& trace = panel.traces[i];
      for (int c = 0; c < grid.columns; ++c) {
        trace.low.push_back(place(lows[i][c]));
        trace.high.push_back(place(highs[i][c]));
      }
    }
    chart.panels.push_back(std::move(panel));
  }
  return chart;
}

void draw_strip_chart(const RunHistory& history, const Font& font, Image& image, int left, int top,
                      int width, int height, int k) {
  const int line = Font::kHeight * k;
  const int gap = 6 * k;                            // between the panels
  const int labels = 6 * k + 9 * Font::kWidth * k;  // the value axes' numbers, at the right
  const int time_axis = 6 * k + line;               // the time axis' numbers, at the bottom
  const int panels = static_cast<int>(chart_groups(history).size());
  const int frame_width = width - labels;
  if (panels == 0 || frame_width < 8)
    return;
  // The lines of numbers, as many as leave each panel room for its legend
  // and two lines of text.
  const int text_row = line + 2 * k;
  const int room = height - time_axis - panels * (text_row + 2 * line + gap);
  const int text_rows = std::clamp(room / text_row, 0, static_cast<int>(history.lines.size()));
  for (int i = 0; i < text_rows; ++i)
    draw_text(image, font, left, top + i * text_row, history.lines[i], kViewText, k);
  // Each panel: its legend, then its frame.
  const int panels_top = top + text_rows * text_row + (text_rows > 0 ? 2 * k : 0);
  const int block = (top + height - time_axis - panels_top - (panels - 1) * gap) / panels;
  const int frame_height = block - text_row;
  if (frame_height < 6)
    return;
  // Inside the frames.
  const int columns = frame_width - 2, rows = frame_height - 2;
  const FieldChart chart = strip_chart(history, {columns, std::max(2, 2 * rows / (3 * line)),
                                                 std::max(1, columns / (10 * Font::kWidth * k))});
  const int thickness = k + 1;
  for (int p = 0; p < panels; ++p) {
    const ChartPanel& panel = chart.panels[static_cast<std::size_t>(p)];
    const int legend_top = panels_top + p * (block + gap);
    const int frame_top = legend_top + text_row;
    const int x0 = left + 1, y0 = frame_top + 1;
    outline_rect(image, left, frame_top, frame_width, frame_height, kPanelFrame);
    for (const ChartTrace& trace : panel.traces) {
      for (int c = 0; c < columns; ++c) {
        if (std::isnan(trace.low[c]))
          continue;
        const int upper = y0 + static_cast<int>(std::lround((1 - trace.high[c]) * (rows - 1)));
        const int lower = y0 + static_cast<int>(std::lround((1 - trace.low[c]) * (rows - 1)));
        const int from = std::max(upper - (thickness - 1) / 2, y0);
        const int to = std::min(lower + thickness / 2, y0 + rows - 1);
        fill_rect(image, x0 + c, from, std::min(thickness, columns - c), to - from + 1,
                  trace.color);
      }
    }
    // The legend: a stroke of each line's colour and its label.
    const int swatch = 2 * Font::kWidth * k;
    int x = left;
    for (const ChartTrace& trace : panel.traces) {
      fill_rect(image, x, legend_top + line / 2 - thickness / 2, swatch, thickness, trace.color);
      x += swatch + 4 * k;
      draw_text(image, font, x, legend_top, trace.label, trace.color, k);
      x += text_width(trace.label, k) + 2 * Font::kWidth * k;
    }
    // Numbers whose text would reach into the next panel's legend are left out.
    std::vector<std::pair<double, std::string>> ticks;
    for (const auto& tick : panel.ticks) {
      const int ty = y0 + static_cast<int>(std::lround((1 - tick.first) * (rows - 1)));
      if (ty - line / 2 >= legend_top && ty + line / 2 <= frame_top + frame_height + gap / 2)
        ticks.push_back(tick);
    }
    draw_axis_numbers(image, font, ticks, left + frame_width, y0, rows, kViewFrame, kViewText, k);
  }
  // The time axis under the last panel, its numbers centred under their
  // marks; one that would overlap the one before it is left out.
  const int axis_y = panels_top + panels * block + (panels - 1) * gap;
  int last_right = -(1 << 20);
  for (const auto& [place, text] : chart.time_ticks) {
    const int tx = left + 1 + static_cast<int>(std::lround(place * (columns - 1)));
    fill_rect(image, tx, axis_y, k, 4 * k, kViewFrame);
    const int tw = text_width(text, k);
    const int lx = std::max(left, tx - tw / 2);
    if (lx < last_right + Font::kWidth * k || lx + tw > left + width)
      continue;
    draw_text(image, font, lx, axis_y + 6 * k, text, kViewText, k);
    last_right = lx + tw;
  }
}

}  // namespace flowsim
