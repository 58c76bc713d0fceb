// Drawing on an RGB image of any size: filled rectangles, text in the
// console font, and anti-aliased lines and triangles.
//
// Lines and triangles are not blended one by one: they mark their coverage of
// each pixel in an ink layer (the largest coverage wins, so that the joints of
// a polyline made of many short pieces are not darker than its pieces), and
// the layer is laid over the picture once. The ink takes the colour that
// stands out from what lies under each pixel: dark over light colours, light
// over dark ones, so lines stay visible across the whole of a colour map.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/font.hpp"
#include "platform/image.hpp"
#include "platform/palette.hpp"

namespace flowsim {

// An image of the given size, every pixel `fill`.
Image blank_image(int width, int height, Rgb fill);

void fill_rect(Image& image, int x, int y, int w, int h, Rgb color);
// A rectangle outline one pixel wide, inside the given box.
void outline_rect(Image& image, int x, int y, int w, int h, Rgb color);

// Code page 437 text with its top-left corner at (x, y), each font pixel drawn
// as a `scale` x `scale` block; only the glyphs' set pixels are painted.
void draw_text(Image& image, const Font& font, int x, int y, std::string_view text, Rgb color,
               int scale);
// The width in pixels of `text` at `scale`.
int text_width(std::string_view text, int scale);

// The numbers of a vertical axis whose right edge is at x, from y down
// `height` pixels: a tick mark and its number beside it for each (place from
// the bottom, 0 to 1; text), from the top down, a number that would overlap
// the one above it left out (its mark stays).
void draw_axis_numbers(Image& image, const Font& font,
                       const std::vector<std::pair<double, std::string>>& ticks, int x, int y,
                       int height, Rgb mark, Rgb color, int scale);

class InkLayer {
 public:
  InkLayer(int width, int height);
  // A line of the given width (pixels) between two points, round ends.
  void line(double x0, double y0, double x1, double y1, double width);
  // A filled triangle.
  void triangle(double x0, double y0, double x1, double y1, double x2, double y2);
  // Lays the ink over the image, in a colour that stands out from each pixel.
  void apply(Image& image, Rgb dark, Rgb light) const;

 private:
  // Marks a pixel as covered this much (0..1), unless it is covered more already.
  void cover(int x, int y, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !(coverage > 0))
      return;
    const auto level = static_cast<std::uint8_t>((coverage < 1 ? coverage : 1.0) * 255 + 0.5);
    std::uint8_t& c = coverage_[static_cast<std::size_t>(y) * width_ + x];
    c = c > level ? c : level;
    top_ = y < top_ ? y : top_;
    bottom_ = y > bottom_ ? y : bottom_;
  }
  int width_, height_;
  std::vector<std::uint8_t> coverage_;  // 0..255 per pixel
  int top_, bottom_;                    // the rows touched (top_ > bottom_ when none)
};

}  // namespace flowsim
