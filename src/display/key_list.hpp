// The list of keys that F1 (or ?) opens over a screen: a framed box with one
// row per key, the keys in a column of their own and what each does beside
// them, drawn in the console font at a whole multiple of its size.
#pragma once

#include <vector>

#include "platform/field_picture.hpp"
#include "platform/font.hpp"
#include "platform/image.hpp"

namespace flowsim {

// The box at its own size (no larger than it needs); an empty image when
// there are no keys.
Image key_list_image(const Font& font, const std::vector<KeyHelp>& keys, int scale);

// Lays `box` over `image` with its top-left corner at (left, top), cut to
// the image; lay_over_centre over its middle.
void lay_over(Image& image, const Image& box, int left, int top);
void lay_over_centre(Image& image, const Image& box);

}  // namespace flowsim
