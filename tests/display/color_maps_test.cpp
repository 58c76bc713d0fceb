#include "display/color_maps.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace flowsim {
namespace {

bool operator==(Rgb a, Rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(ColorMaps, EndsAndTheCentreOfTheDivergingMap) {
  EXPECT_TRUE((map_color(ColorMap::kViridis, 0) == Rgb{0x44, 0x01, 0x54}));
  EXPECT_TRUE((map_color(ColorMap::kViridis, 1) == Rgb{0xfd, 0xe7, 0x25}));
  EXPECT_TRUE((map_color(ColorMap::kDiverging, 0) == Rgb{0x05, 0x30, 0x61}));    // deep blue
  EXPECT_TRUE((map_color(ColorMap::kDiverging, 1) == Rgb{0x67, 0x00, 0x1f}));    // deep red
  EXPECT_TRUE((map_color(ColorMap::kDiverging, 0.5) == Rgb{0xf7, 0xf7, 0xf7}));  // zero: white
  // Beyond the ends the ends hold; NaN is drawn as the centre.
  EXPECT_TRUE((map_color(ColorMap::kViridis, -3) == map_color(ColorMap::kViridis, 0)));
  EXPECT_TRUE((map_color(ColorMap::kViridis, 7) == map_color(ColorMap::kViridis, 1)));
  EXPECT_TRUE((map_color(ColorMap::kDiverging, std::nan("")) == Rgb{0xf7, 0xf7, 0xf7}));
  // Viridis grows steadily lighter; the table is the map sampled.
  const ColorTable& table = color_table(ColorMap::kViridis);
  auto luma = [](Rgb c) { return 299 * c.r + 587 * c.g + 114 * c.b; };
  for (std::size_t k = 1; k < table.size(); ++k)
    EXPECT_GE(luma(table[k]), luma(table[k - 1])) << k;
  EXPECT_TRUE((table[128] == map_color(ColorMap::kViridis, 128.0 / 255)));
}

}  // namespace
}  // namespace flowsim
