// Colour maps of the field view: a position on the colour bar (0 at its
// bottom, 1 at its top) becomes a colour.
//
// Magnitudes use viridis, which is perceptually uniform, grows steadily in
// lightness from dark violet to yellow and reads the same to most colour-blind
// eyes. Signed fields use a diverging blue-white-red map whose white centre
// (position 0.5) is the zero of the field, blue the negative and red the
// positive side, both sides equally steep.
#pragma once

#include <array>

#include "platform/palette.hpp"

namespace flowsim {

enum class ColorMap { kViridis, kDiverging };

// The colour at position t; t is clamped to 0..1, NaN gives the middle.
Rgb map_color(ColorMap map, double t);

// The map sampled at 256 evenly spaced positions, for drawing many pixels.
using ColorTable = std::array<Rgb, 256>;
const ColorTable& color_table(ColorMap map);

}  // namespace flowsim
