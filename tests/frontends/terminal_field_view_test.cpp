#include "frontends/terminal/terminal_field_view.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace flowsim
