// A second picture of the run beside the 640x350 screen: the field view, which
// the system draws from its fields at any size. The machine holds it when the
// system has one; a front end shows it in place of the screen when the user
// asks for it, and passes on the user's choices (the quantity, holding the
// colour bar's range, the strip chart of the run's series under the map).
// The system itself never reads those keys.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/image.hpp"
#include "platform/palette.hpp"

namespace flowsim {

// The texts and the colour bar of the field view, for a front end that writes
// them itself (a terminal).
struct FieldLegend {
  std::string title;     // the quantity, with TIME and CYCLE
  std::string keys;      // the keys of the view, and whether the range is held
  std::vector<Rgb> bar;  // the bar's colours, evenly from its bottom to its top
  std::vector<std::pair<double, std::string>> ticks;  // place on the bar (0 to 1) and number
};

// The strip chart under the field view, sampled for a front end that draws it
// itself (a terminal): one panel per group of series, each with its own
// value axis, over one time axis. Places run from 0 to 1: along a panel's
// height from its bottom, along the time axis from its left end.
struct ChartTrace {
  std::string label;
  Rgb color;
  // Per column of the chart, the lowest and highest place the series'
  // line reaches there, held within 0..1 (a line beyond the value axis' range
  // runs along the panel's edge); NaN in both where it has no sample.
  std::vector<float> low, high;
};
struct ChartPanel {
  std::vector<ChartTrace> traces;
  std::vector<std::pair<double, std::string>> ticks;  // place on the value axis and number
};
struct FieldChart {
  std::vector<ChartPanel> panels;                          // none when the chart is not shown
  std::vector<std::pair<double, std::string>> time_ticks;  // place on the time axis and number
  std::vector<std::string> lines;  // the numbers read from the series, a line each
};
// How finely a front end draws the chart: columns across, and about how many
// steps between numbers it has room for on a panel's value axis and on the
// time axis.
struct ChartGrid {
  int columns = 0;
  int value_steps = 2;
  int time_steps = 4;
};

class FieldPicture {
 public:
  virtual ~FieldPicture() = default;
  // Whether there are fields to show: a run has been prepared.
  virtual bool ready() const = 0;
  // Draws the picture over the whole image, at the image's size.
  virtual void draw(Image& image) = 0;
  // The colour map with its streamlines alone, filling the image, for a front
  // end that writes the texts and the colour bar itself; legend() then gives
  // those of the picture drawn.
  virtual void draw_map(Image& image) = 0;
  virtual FieldLegend legend() const = 0;
  // The next quantity of the colour map, after the last the first again.
  virtual void next_quantity() = 0;
  // Holds the colour bar's range as it stands, or lets it follow the field again.
  virtual void toggle_hold() = 0;
  // Hides the strip chart under the map, or shows it again.
  virtual void toggle_chart() = 0;
  // The strip chart as it stands, for a front end that draws it itself; no
  // panels when there is none to show.
  virtual FieldChart chart(const ChartGrid& grid) const = 0;
  // Counts every change of the choices above, so that a front end redraws.
  virtual std::uint64_t change_count() const = 0;

  // The picture at the given size.
  Image picture(int width, int height) {
    Image image{width, height, {}};
    draw(image);
    return image;
  }
};

// Writes the field view's picture, width x height pixels, to a PNG file
// beside another picture or file, when a size was asked for (both above zero)
// and there is a view with fields to show. Returns whether it wrote; throws
// as write_png does.
inline bool write_field_png(const std::filesystem::path& path, FieldPicture* view, int width,
                            int height) {
  if (width <= 0 || height <= 0 || view == nullptr || !view->ready())
    return false;
  write_png(path, view->picture(width, height));
  return true;
}

}  // namespace flowsim
