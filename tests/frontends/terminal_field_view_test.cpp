#include "frontends/terminal/terminal_field_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace flowsim {
namespace {

TEST(TerminalFieldView, FixedColoursAreTheNearestOfCubeAndGreys) {
  struct Case {
    Rgb rgb;
    int expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, 16},        {{255, 255, 255}, 231},
      {{255, 0, 0}, 196},     {{0x44, 0x01, 0x54}, 53},  // viridis' violet end: (95, 0, 95)
      {{128, 128, 128}, 244},  // the grey ramp is nearer than the cube's (135,135,135)
      {{24, 24, 28}, 234},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fixed_color(c.rgb), c.expected) << int{c.rgb.r} << "," << int{c.rgb.g};
}

// A field view whose map is red above and blue below, with a bar from green
// at its bottom to white at its top and two ticks.
class TwoColourView : public FieldPicture {
 public:
  bool ready() const override { return true; }
  void draw(Image&) override {}
  void draw_map(Image& image) override {
    image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 +
                  (y < image.height / 2 ? 0 : 2)] = 255;
  }
  FieldLegend legend() const override {
    return {"Title", "Keys", {{0, 255, 0}, {255, 255, 255}}, {{0, "low"}, {1, "high"}}};
  }
  void next_quantity() override {}
  void toggle_hold() override {}
  void toggle_chart() override {}
  FieldChart chart(const ChartGrid&) const override { return {}; }
  std::uint64_t change_count() const override { return 0; }
};

TEST(TerminalFieldView, CaptionMapBarAndNumbers) {
  TwoColourView view;
  const FieldFrame frame = build_field_frame(view, 30, 100);
  ASSERT_EQ(frame.cells.size(), 3000u);
  EXPECT_EQ(frame.at(0, 1).ch, U'T');
  EXPECT_EQ(frame.at(29, 1).ch, U'K');
  // 28 map rows of 2 pixels: red over the first 14, blue under.
  const FieldCell top = frame.at(1, 10), bottom = frame.at(28, 10);
  EXPECT_EQ(top.ch, U'\u2580');
  EXPECT_EQ(top.fg, 196);
  EXPECT_EQ(top.bg, 196);
  EXPECT_EQ(bottom.fg, 21);
  // The bar beside the map: 100 - 13 = 87 map columns, a blank, then the bar.
  EXPECT_EQ(frame.at(1, 88).fg, 231);   // white at the top
  EXPECT_EQ(frame.at(28, 88).bg, 46);   // green at the bottom
  EXPECT_EQ(frame.at(1, 91).ch, U'h');  // "high" beside the top, after the tick
  EXPECT_EQ(frame.at(28, 91).ch, U'l');
  // A terminal too small for a map gets nothing drawn.
  EXPECT_EQ(build_field_frame(view, 3, 10).at(1, 1).ch, U' ');
}

// The same view with a chart of two panels: in the first a line rising from
// the bottom left to the top right, in the second none yet.
class ChartedView : public TwoColourView {
 public:
  FieldChart chart(const ChartGrid& grid) const override {
    ChartTrace rising{"CD 1", {230, 159, 0}, {}, {}};
    for (int c = 0; c < grid.columns; ++c)
      rising.low.push_back(static_cast<float>(c) / std::max(grid.columns - 1, 1));
    rising.high = rising.low;
    const std::vector<float> none(static_cast<std::size_t>(grid.columns), NAN);
    return {{{{rising}, {{0, "0"}, {1, "1"}}}, {{{"P 1", {86, 180, 233}, none, none}}, {}}},
            {{0, "0"}, {1, "4"}},
            {"Body 1: CD 3"}};
  }
};

TEST(TerminalFieldView, TheChartTakesRowsUnderTheMapInBrailleDots) {
  ChartedView view;
  const FieldFrame frame = build_field_frame(view, 40, 100);
  // A quarter of the 38 rows between caption and keys: 9 rows from row 30
  // on, the map above them.
  EXPECT_EQ(frame.at(29, 10).ch, U'\u2580');
  EXPECT_NE(frame.at(30, 10).ch, U'\u2580');
  // The line of numbers, then the legend: a stroke and the label in the line's colour.
  EXPECT_EQ(frame.at(30, 1).ch, U'B');
  EXPECT_EQ(frame.at(31, 1).ch, U'\u2500');
  EXPECT_EQ(frame.at(31, 4).ch, U'C');
  EXPECT_EQ(frame.at(31, 4).fg, fixed_color({230, 159, 0}));
  // Two panels of three rows; the rising line starts in the lowest dots of
  // the first panel's bottom left cell and ends in the highest of its top
  // right one.
  const FieldCell first = frame.at(34, 0), last = frame.at(32, 86);
  EXPECT_EQ(first.ch, U'\u2800' + 0xC0);  // the two bottom dots
  EXPECT_EQ(first.fg, fixed_color({230, 159, 0}));
  EXPECT_EQ(last.ch, U'\u2800' + 0x09);  // the two top dots
  EXPECT_EQ(frame.at(33, 86).ch, U' ');
  // Its numbers in the colour bar's columns, the second panel blank.
  EXPECT_EQ(frame.at(32, 91).ch, U'1');
  EXPECT_EQ(frame.at(34, 91).ch, U'0');
  for (int r = 35; r <= 37; ++r)
    EXPECT_EQ(frame.at(r, 40).ch, U' ');
  // The time axis under them: its ends.
  EXPECT_EQ(frame.at(38, 0).ch, U'0');
  EXPECT_EQ(frame.at(38, 86).ch, U'4');
  EXPECT_EQ(frame.at(39, 1).ch, U'K');
}

}  // namespace
}  // namespace flowsim
