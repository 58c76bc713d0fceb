#include "platform/font.hpp"

#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "platform/image.hpp"
#include "support/scripted_machine.hpp"

namespace flowsim {
namespace {

int lit_pixels(const Font& font, unsigned char code) {
  int n = 0;
  for (int y = 0; y < Font::kHeight; ++y)
    n += __builtin_popcount(font.row(code, y));
  return n;
}

TEST(Font, EveryCharacterTheScreensUseHasAGlyphAndTheBlankHasNone) {
  const Font& font = testing::test_font();
  for (int code : {65, 48, 40, 205, 196, 26})  // A, 0, (, double and single lines, arrow
    EXPECT_GT(lit_pixels(font, static_cast<unsigned char>(code)), 4) << code;
  EXPECT_EQ(lit_pixels(font, ' '), 0);
  // The single and double horizontal lines differ.
  EXPECT_NE(lit_pixels(font, 205), lit_pixels(font, 196));
}

TEST(Font, AMissingFontNamesThePackage) {
  try {
    Font::load("/nonexistent/font.psf.gz");
    FAIL() << "no error";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kFontMissing);
    EXPECT_NE(std::string(e.what()).find("console-setup-linux"), std::string::npos);
  }
}

TEST(Render, FortyColumnTextIsDrawnDoubleWide) {
  Screen screen(testing::test_font());
  screen.set_text_mode(40);
  screen.set_color(14, 0);
  screen.locate(1, 40);
  screen.print("I");
  const Image image = render(screen);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 350);
  int yellow_right_half = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 624; x < 640; ++x)
      yellow_right_half += image.rgb[(y * 640 + x) * 3] == 0xFF;
  EXPECT_GT(yellow_right_half, 8);
}

}  // namespace
}  // namespace flowsim
