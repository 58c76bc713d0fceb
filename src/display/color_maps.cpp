// The colour maps as tables of evenly spaced stops, interpolated linearly in
// RGB between them. Viridis is given by nine stops, close enough together that
// the straight pieces between them stay within a few levels of the curve; the
// diverging map is the eleven-step red-blue scheme of ColorBrewer, read from
// blue to red.
#include "display/color_maps.hpp"

#include <cmath>
#include <cstddef>

namespace flowsim {
namespace {

constexpr Rgb kViridis[] = {
    {0x44, 0x01, 0x54}, {0x47, 0x2d, 0x7b}, {0x3b, 0x52, 0x8b},
    {0x2c, 0x72, 0x8e}, {0x21, 0x91, 0x8c}, {0x28, 0xae, 0x80},
    {0x5e, 0xc9, 0x62}, {0xad, 0xdc, 0x30}, {0xfd, 0xe7, 0x25},
};

constexpr Rgb kDiverging[] = {
    {0x05, 0x30, 0x61}, {0x21, 0x66, 0xac}, {0x43, 0x93, 0xc3}, {0x92, 0xc5, 0xde},
    {0xd1, 0xe5, 0xf0}, {0xf7, 0xf7, 0xf7}, {0xfd, 0xdb, 0xc7}, {0xf4, 0xa5, 0x82},
    {0xd6, 0x60, 0x4d}, {0xb2, 0x18, 0x2b}, {0x67, 0x00, 0x1f},
};

template <std::size_t N>
Rgb interpolate(const Rgb (&stops)[N], double t) {
  if (std::isnan(t))
    t = 0.5;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double f = t * (N - 1);
  const std::size_t k = f >= N - 1 ? N - 2 : static_cast<std::size_t>(f);
  const double a = f - static_cast<double>(k);
  auto mix = [a](std::uint8_t p, std::uint8_t q) {
    return static_cast<std::uint8_t>(std::lround((1 - a) * p + a * q));
  };
  return {mix(stops[k].r, stops[k + 1].r), mix(stops[k].g, stops[k + 1].g),
          mix(stops[k].b, stops[k + 1].b)};
}

ColorTable make_table(ColorMap map) {
  ColorTable table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = map_color(map, static_cast<double>(i) / (table.size() - 1));
  return table;
}

}  // namespace

Rgb map_color(ColorMap map, double t) {
  return map == ColorMap::kViridis ? interpolate(kViridis, t) : interpolate(kDiverging, t);
}

const ColorTable& color_table(ColorMap map) {
  static const ColorTable viridis = make_table(ColorMap::kViridis);
  static const ColorTable diverging = make_table(ColorMap::kDiverging);
  return map == ColorMap::kViridis ? viridis : diverging;
}

}  // namespace flowsim
