// The field view's picture: layout, colour map, streamlines, colour bar,
// captions and the place of the strip chart. Reads U, V, P, the run's TIME
// and CYCLE and its series; draws only into the image it is given. Pixel
// geometry is worked out in double precision throughout: it is drawing, and
// changes no quantity of the run.
#include "display/field_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/number_form.hpp"
#include "display/color_maps.hpp"
#include "display/key_list.hpp"
#include "display/raster.hpp"
#include "display/streamlines.hpp"
#include "display/strip_chart.hpp"
#include "display/view_colors.hpp"

namespace flowsim {
namespace {

constexpr Rgb kSolid{90, 90, 96};
constexpr Rgb kDarkInk{16, 16, 16};
constexpr Rgb kLightInk{248, 248, 248};

constexpr Quantity kQuantities[] = {Quantity::kSpeed, Quantity::kVorticity, Quantity::kPressure,
                                    Quantity::kU, Quantity::kV};

std::string_view quantity_title(Quantity q) {
  switch (q) {
    case Quantity::kSpeed:
      return "Speed";
    case Quantity::kVorticity:
      return "Vorticity";
    case Quantity::kPressure:
      return "Pressure";
    case Quantity::kU:
      return "u (velocity in x)";
    case Quantity::kV:
      return "v (velocity in y)";
  }
  return "";
}

// Where the domain lands in the picture: a box of width x height pixels with
// its top-left corner at (left, top), `ppu` pixels per unit of length.
struct MapPlace {
  int left = 0, top = 0, width = 0, height = 0;
  Wide ppu = 0;
  Wide px(Wide x) const { return left + x * ppu; }
  Wide py(Wide y) const { return top + height - y * ppu; }
};

// Runs work(first, last) over 0..n-1 in bands on up to four threads, each
// band writing only its own part: the colour map of a large picture over a
// large grid is the view's greatest cost.
template <class Work>
void in_bands(int n, const Work& work) {
  const int bands = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  if (bands == 1 || n < 256) {
    work(0, n);
    return;
  }
  std::vector<std::thread> threads;
  for (int b = 1; b < bands; ++b)
    threads.emplace_back([&work, n, b, bands] { work(n * b / bands, n * (b + 1) / bands); });
  work(0, n / bands);
  for (std::thread& thread : threads)
    thread.join();
}

// The colour map: the bar positions of the cells, interpolated bilinearly
// between the cell centres, looked up in the map's table.
void draw_map(Image& image, const CellField& field, const ColorScale& scale, const MapPlace& m,
              const SimulationState& s) {
  const int columns = field.columns, rows = field.rows;
  std::vector<float> position(field.values.size());
  const StretchedScale stretched(scale);
  in_bands(static_cast<int>(position.size()), [&](int first, int last) {
    for (int k = first; k < last; ++k)
      position[k] = static_cast<float>(stretched.position(field.values[k]) * 255);
  });
  const ColorTable& table = color_table(scale.map);
  // Per pixel column, the two cell columns around it and the weight of the right one.
  std::vector<int> c0(static_cast<std::size_t>(m.width)), c1(c0.size());
  std::vector<float> wx(c0.size());
  for (int x = 0; x < m.width; ++x) {
    const Wide f = std::clamp((x + 0.5) / m.width * columns - 0.5, 0.0, columns - 1.0);
    c0[x] = std::min(static_cast<int>(f), columns - 1);
    c1[x] = std::min(c0[x] + 1, columns - 1);
    wx[x] = static_cast<float>(f - c0[x]);
  }
  in_bands(m.height, [&](int first, int last) {
    std::vector<float> row(static_cast<std::size_t>(columns));
    // Plain pointers held in locals: the byte stores below could alias any
    // memory, and would otherwise make every vector's data be read afresh.
    float* across = row.data();
    const int* left_cell = c0.data();
    const int* right_cell = c1.data();
    const float* weight = wx.data();
    const Rgb* colors = table.data();
    const int width = m.width;
    for (int y = first; y < last; ++y) {
      const Wide f = std::clamp((m.height - y - 0.5) / m.height * rows - 0.5, 0.0, rows - 1.0);
      const int r0 = std::min(static_cast<int>(f), rows - 1), r1 = std::min(r0 + 1, rows - 1);
      const float wy = static_cast<float>(f - r0);
      const float* lower = &position[static_cast<std::size_t>(r0) * columns];
      const float* upper = &position[static_cast<std::size_t>(r1) * columns];
      // The pixel row's place between the two cell rows first, then across.
      for (int c = 0; c < columns; ++c)
        across[c] = lower[c] + wy * (upper[c] - lower[c]);
      std::uint8_t* p =
          &image.rgb[(static_cast<std::size_t>(m.top + y) * image.width + m.left) * 3];
      for (int x = 0; x < width; ++x, p += 3) {
        const float a = across[left_cell[x]];
        const float t = a + weight[x] * (across[right_cell[x]] - a);
        const Rgb c = colors[static_cast<int>(std::clamp(t + 0.5f, 0.0f, 255.0f))];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
  });
  // Solid cells cover the map where they stand.
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  for (int J = 2; J <= jlast; ++J) {
    for (int I = 2; I <= ilast; ++I) {
      if (!s.is_solid(I, J))
        continue;
      const int x0 = static_cast<int>(std::lround(m.px((I - 2) * Wide{s.DELX})));
      const int x1 = static_cast<int>(std::lround(m.px((I - 1) * Wide{s.DELX})));
      const int y0 = static_cast<int>(std::lround(m.py((J - 1) * Wide{s.DELY})));
      const int y1 = static_cast<int>(std::lround(m.py((J - 2) * Wide{s.DELY})));
      fill_rect(image, x0, y0, x1 - x0, y1 - y0, kSolid);
    }
  }
}

// The ink of the streamlines, with an arrowhead every few separations along
// each, for a picture of the given size.
InkLayer streamline_ink(const SimulationState& s, const MapPlace& m, int k, int width_px,
                        int height_px) {
  const Wide dsep = std::clamp(std::min(m.width, m.height) / 28.0, 6.0 * k, 40.0);
  const Wide step = std::max(1.0, dsep / 6);
  const std::vector<Streamline> lines = evenly_spaced_streamlines(
      s, {static_cast<Real>(dsep / m.ppu), static_cast<Real>(step / m.ppu)});
  InkLayer ink(width_px, height_px);
  const Wide width = 0.6 + 0.6 * k;
  const Wide arrow = std::max(5.0 * k, 0.55 * dsep);
  const Wide every = 5 * dsep;
  for (const Streamline& line : lines) {
    Wide travelled = 0;
    const Wide total = static_cast<Wide>(line.size() - 1) * step;
    // Short lines (closed ones in small eddies) get one arrowhead at their middle.
    Wide next = total < every ? total / 2 : every / 2;
    // Drawn in pieces of two steps: the steps are short enough for the
    // curvature that pieces twice as long still look smooth.
    for (std::size_t i = 2; i < line.size() + 1; i += 2) {
      const std::size_t end = std::min(i, line.size() - 1);
      const Wide x0 = m.px(line[i - 2].x), y0 = m.py(line[i - 2].y);
      const Wide x1 = m.px(line[end].x), y1 = m.py(line[end].y);
      ink.line(x0, y0, x1, y1, width);
      travelled += static_cast<Wide>(end - (i - 2)) * step;
      if (travelled >= next && total >= 2 * arrow) {
        next += every;
        const Wide dx = x1 - x0, dy = y1 - y0, d = std::sqrt(dx * dx + dy * dy);
        if (d > 0) {
          const Wide ux = dx / d, uy = dy / d;
          const Wide bx = x1 - ux * arrow, by = y1 - uy * arrow;
          const Wide half = 0.38 * arrow;
          ink.triangle(x1 + ux * 0.3 * arrow, y1 + uy * 0.3 * arrow, bx - uy * half, by + ux * half,
                       bx + uy * half, by - ux * half);
        }
      }
    }
  }
  return ink;
}

void draw_color_bar(Image& image, const Font& font, const ColorScale& scale,
                    const FieldLegend& legend, int x, int y, int width, int height, int k) {
  for (int py = 0; py < height; ++py) {
    const Rgb c = map_color(scale.map, 1 - (py + 0.5) / height);
    fill_rect(image, x, y + py, width, 1, c);
  }
  outline_rect(image, x - 1, y - 1, width + 2, height + 2, kViewFrame);
  draw_axis_numbers(image, font, legend.ticks, x + width, y, height, kViewFrame, kViewText, k);
}

}  // namespace

std::string_view quantity_name(Quantity q) {
  switch (q) {
    case Quantity::kSpeed:
      return "speed";
    case Quantity::kVorticity:
      return "vorticity";
    case Quantity::kPressure:
      return "pressure";
    case Quantity::kU:
      return "u";
    case Quantity::kV:
      return "v";
  }
  return "";
}

bool parse_quantity(std::string_view name, Quantity& q) {
  for (Quantity candidate : kQuantities) {
    if (quantity_name(candidate) == name) {
      q = candidate;
      return true;
    }
  }
  return false;
}

namespace {

// The domain fitted into a box of the picture, centred; false when there is
// no room or no domain.
bool place_map(const SimulationState& s, int left, int top, int width, int height, MapPlace& m) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  const Wide xlen = (ilast - 1) * Wide{s.DELX};
  const Wide ylen = (jlast - 1) * Wide{s.DELY};
  if (width < 4 || height < 4 || ilast < 2 || jlast < 2 || !(xlen > 0) || !(ylen > 0) ||
      !std::isfinite(xlen) || !std::isfinite(ylen))
    return false;
  m.ppu = std::min(width / xlen, height / ylen);
  m.width = std::max(1, static_cast<int>(std::floor(xlen * m.ppu)));
  m.height = std::max(1, static_cast<int>(std::floor(ylen * m.ppu)));
  m.left = left + (width - m.width) / 2;
  m.top = top + (height - m.height) / 2;
  return true;
}

// The range of the colour bar, from the fluid cells only: the solid cells of
// an obstacle say nothing of the flow, and would pull the range towards zero.
// Without them the field is taken as it is, and not copied.
ColorScale fluid_scale(const SimulationState& s, const CellField& field, Quantity q) {
  if (!s.has_solid_cells())
    return robust_scale(field, q);
  CellField fluid = field;
  for (int r = 0; r < fluid.rows; ++r)
    for (int c = 0; c < fluid.columns; ++c)
      if (s.is_solid(c + 2, r + 2))
        fluid.values[static_cast<std::size_t>(r) * fluid.columns + c] = NAN;
  return robust_scale(fluid, q);
}

// The colour bar's scale chosen from the field, unless the range is held.
void follow_field(const SimulationState& s, FieldViewSettings& settings, const CellField& field) {
  if (settings.range_held && settings.have_scale)
    return;
  settings.scale = fluid_scale(s, field, settings.quantity);
  settings.have_scale = true;
}

// The colour map with its streamlines at the place given, the scale chosen
// (or kept, when the range is held) on the way.
void paint_map(const SimulationState& s, FieldViewSettings& settings, Image& image,
               const MapPlace& m, int k) {
  // The streamlines need only the velocities: they are traced and inked on a
  // second thread while the colour map is drawn, and laid over it after.
  std::optional<InkLayer> ink;
  std::jthread streamlines(
      [&] { ink.emplace(streamline_ink(s, m, k, image.width, image.height)); });
  const CellField field = derive_field(s, settings.quantity);
  follow_field(s, settings, field);
  draw_map(image, field, settings.scale, m, s);
  streamlines.join();
  ink->apply(image, kDarkInk, kLightInk);
}

// The key row along the bottom, and the cue of the program's wait above it.
void draw_key_row(Image& image, const Font& font, const std::string& keys, const std::string& cue,
                  int margin, int k) {
  const int line = Font::kHeight * k;
  const int y = image.height - margin - line;
  draw_text(image, font, margin, y, keys, kViewDimText, k);
  if (!cue.empty())
    draw_text(image, font, margin, y - line - margin / 2, cue, kViewCue, k);
}

}  // namespace

void draw_field_view(const SimulationState& s, FieldViewSettings& settings, const Font& font,
                     Image& image, const RunHistory* history, const FieldScreen& screen) {
  const int w = image.width, h = image.height;
  image = blank_image(w, h, kViewBackground);
  if (w <= 0 || h <= 0)
    return;
  // Text at whole multiples of the console font, larger on larger pictures.
  const int k = std::max(1, (h + 280) / 560);
  const int margin = 8 * k;
  const int line = Font::kHeight * k;
  const int bar_width = 16 * k;
  const int labels = 9 * Font::kWidth * k;
  const int area_top = 2 * margin + line;
  const int area_width = w - margin - (3 * margin + bar_width + 6 * k + labels);
  // The key row, and the cue of the program's wait in a row of its own above it.
  const int cue_rows = screen.key_row && !screen.cue.empty() ? line + margin / 2 : 0;
  const int area_height = h - area_top - (screen.key_row ? 2 * margin + line + cue_rows : margin);
  // The strip chart takes a quarter of the picture under the map, and what
  // the map leaves of its box up to half the picture.
  const bool chart = history != nullptr && !history->series.empty() && !settings.chart_hidden;
  const int gap = 2 * margin;
  int band = chart ? h / 4 : 0;
  MapPlace m;
  bool room = place_map(s, margin, area_top, area_width, area_height - band - (chart ? gap : 0), m);
  if (chart && room) {
    const int grow = std::min(area_height - band - gap - m.height, std::max(0, h / 2 - band));
    band += std::max(grow, 0);
    room = place_map(s, margin, area_top, area_width, area_height - band - gap, m);
  }
  // Without room for the map the scale still follows the field, for the legend.
  if (room)
    paint_map(s, settings, image, m, k);
  else
    follow_field(s, settings, derive_field(s, settings.quantity));
  const FieldLegend legend = field_legend(s, settings, history);
  draw_text(image, font, margin, margin, legend.title, kViewText, k);
  if (screen.key_row)
    draw_key_row(image, font, legend.keys, screen.cue, margin, k);
  // The chart's numbers stand in the colour bar's column when the map is as
  // wide as its box.
  if (chart)
    draw_strip_chart(*history, font, image, margin, area_top + area_height - band, w - 2 * margin,
                     band, k);
  if (room) {
    outline_rect(image, m.left - 1, m.top - 1, m.width + 2, m.height + 2, kViewFrame);
    draw_color_bar(image, font, settings.scale, legend, m.left + m.width + 2 * margin, m.top,
                   bar_width, m.height, k);
  }
  if (!screen.key_list.empty())
    lay_over_centre(image, key_list_image(font, screen.key_list, k));
}

void draw_field_map(const SimulationState& s, FieldViewSettings& settings, Image& image) {
  const int w = image.width, h = image.height;
  image = blank_image(w, h, kViewBackground);
  MapPlace m;
  if (place_map(s, 0, 0, w, h, m))
    paint_map(s, settings, image, m, 1);
  else
    follow_field(s, settings, derive_field(s, settings.quantity));
}

FieldLegend field_legend(const SimulationState& s, const FieldViewSettings& settings,
                         const RunHistory* history) {
  FieldLegend legend;
  legend.title = std::string(quantity_title(settings.quantity));
  if (settings.scale.logarithmic)
    legend.title += " (log scale)";
  legend.title +=
      "    TIME = " + bare_number_form(s.TIME) + "    CYCLE = " + std::to_string(s.CYCLE);
  const bool series = history != nullptr && !history->series.empty();
  for (const FieldViewKey& key : kFieldViewKeys) {
    if (key.with_chart && !series)
      continue;
    legend.keys +=
        (legend.keys.empty() ? "" : "   ") + std::string(key.keys) + " " + std::string(key.what);
  }
  if (settings.range_held)
    legend.keys += "   (range held)";
  legend.bar.resize(64);
  for (std::size_t i = 0; i < legend.bar.size(); ++i)
    legend.bar[i] = map_color(settings.scale.map, (i + 0.5) / legend.bar.size());
  for (double tick : scale_ticks(settings.scale))
    legend.ticks.push_back({scale_position(settings.scale, tick), tick_text(tick)});
  return legend;
}

bool FieldView::ready() const {
  return s_.ILAST >= 2 && s_.JLAST >= 2 && s_.DELX > 0 && s_.DELY > 0 && !s_.U.empty() &&
         s_.U.idim() >= loop_last(s_.ILAST) + 1 && s_.U.jdim() >= loop_last(s_.JLAST) + 1;
}

void FieldView::next_quantity() {
  const auto at = std::find(std::begin(kQuantities), std::end(kQuantities), settings_.quantity);
  const auto next = at + 1 == std::end(kQuantities) ? std::begin(kQuantities) : at + 1;
  settings_.quantity = *next;
  // A range held for one quantity means nothing for another.
  settings_.range_held = false;
  settings_.have_scale = false;
  ++changes_;
}

void FieldView::toggle_hold() {
  settings_.range_held = !settings_.range_held && settings_.have_scale;
  ++changes_;
}

void FieldView::show_screen_state(std::string cue, std::vector<KeyHelp> key_list) {
  if (cue == screen_.cue && key_list == screen_.key_list)
    return;
  screen_.cue = std::move(cue);
  screen_.key_list = std::move(key_list);
  ++changes_;
}

Image FieldView::key_list_picture(const std::vector<KeyHelp>& keys, int scale) {
  return key_list_image(font_, keys, scale);
}

void FieldView::toggle_chart() {
  settings_.chart_hidden = !settings_.chart_hidden;
  ++changes_;
}

FieldChart FieldView::chart(const ChartGrid& grid) const {
  if (history_ == nullptr || settings_.chart_hidden)
    return {};
  return strip_chart(*history_, grid);
}

}  // namespace flowsim
