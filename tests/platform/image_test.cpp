#include "platform/image.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/scripted_machine.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

// A 640x350 picture whose line y is grey level `level(y)` in every column.
Image lines(int (*level)(int)) {
  Image image{640, 350, {}};
  image.rgb.resize(640 * 350 * 3);
  for (int y = 0; y < 350; ++y)
    for (int i = 0; i < 640 * 3; ++i)
      image.rgb[static_cast<std::size_t>(y) * 640 * 3 + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(level(y));
  return image;
}

std::uint8_t at(const Image& image, int x, int y) {
  return image.rgb[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3];
}

TEST(Shaped, SquarePixelsKeepTheScreensOwnPixels) {
  const Image image = lines([](int y) { return y % 7 * 30; });
  const Image out = shaped(image, PictureAspect::kSquarePixels);
  EXPECT_EQ(out.width, 640);
  EXPECT_EQ(out.height, 350);
  EXPECT_EQ(out.rgb, image.rgb);
}

// The 350 lines spread evenly over 480 rows: a band of lines 100 to 199 lands
// on rows 137 to 273, rows inside one line show it exactly, and the rows at
// the band's edges blend the two lines they cross.
TEST(Shaped, TheMonitorLookSpreadsTheLinesEvenlyOverFourThirdsOfTheWidth) {
  const Image image = lines([](int y) { return y >= 100 && y < 200 ? 240 : 0; });
  const Image out = shaped(image, PictureAspect::kMonitor4x3);
  ASSERT_EQ(out.width, 640);
  ASSERT_EQ(out.height, 480);
  for (int y = 0; y < 480; ++y) {
    // Row y covers lines y*350/480 .. (y+1)*350/480.
    const double top = y * 350.0 / 480, bottom = (y + 1) * 350.0 / 480;
    const double cover = std::max(0.0, std::min(bottom, 200.0) - std::max(top, 100.0));
    EXPECT_NEAR(at(out, 321, y), 240 * cover / (350.0 / 480), 0.51) << "row " << y;
  }
  EXPECT_EQ(at(out, 0, 136), 0);
  EXPECT_EQ(at(out, 0, 138), 240);
  EXPECT_EQ(at(out, 639, 273), 240);
  EXPECT_EQ(at(out, 639, 275), 0);
  EXPECT_EQ(at(out, 0, 479), 0);
}

TEST(WriteScreenPng, WritesThePictureInTheProportionsAskedFor) {
  testing::ScratchDir dir;
  Screen screen(testing::test_font());
  screen.set_graphics_mode();
  write_screen_png(dir / "monitor.png", screen, PictureAspect::kMonitor4x3);
  write_screen_png(dir / "square.png", screen, PictureAspect::kSquarePixels);
  EXPECT_EQ(testing::png_size(dir / "monitor.png"), (testing::PngSize{640, 480}));
  EXPECT_EQ(testing::png_size(dir / "square.png"), (testing::PngSize{640, 350}));
}

}  // namespace
}  // namespace flowsim
