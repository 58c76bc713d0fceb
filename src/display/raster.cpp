// Pixels of the field view. Coverage of a line is the share of a pixel within
// half the line's width of the segment, estimated from the distance of the
// pixel's centre to it (a one-pixel ramp at the edge); a triangle's is the
// same ramp across its edges.
#include "display/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace flowsim {
namespace {

std::uint8_t* at(Image& image, int x, int y) {
  return &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
}

}  // namespace

Image blank_image(int width, int height, Rgb fill) {
  Image image{width, height, {}};
  const std::size_t row = static_cast<std::size_t>(std::max(width, 0)) * 3;
  image.rgb.resize(row * static_cast<std::size_t>(std::max(height, 0)));
  if (image.rgb.empty())
    return image;
  for (std::size_t i = 0; i < row; i += 3) {
    image.rgb[i] = fill.r;
    image.rgb[i + 1] = fill.g;
    image.rgb[i + 2] = fill.b;
  }
  for (std::size_t at = row; at < image.rgb.size(); at += row)
    std::copy_n(image.rgb.begin(), row, image.rgb.begin() + static_cast<std::ptrdiff_t>(at));
  return image;
}

void fill_rect(Image& image, int x, int y, int w, int h, Rgb color) {
  const int x0 = std::max(x, 0), x1 = std::min(x + w, image.width);
  const int y0 = std::max(y, 0), y1 = std::min(y + h, image.height);
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      std::uint8_t* p = at(image, px, py);
      p[0] = color.r;
      p[1] = color.g;
      p[2] = color.b;
    }
  }
}

void outline_rect(Image& image, int x, int y, int w, int h, Rgb color) {
  fill_rect(image, x, y, w, 1, color);
  fill_rect(image, x, y + h - 1, w, 1, color);
  fill_rect(image, x, y, 1, h, color);
  fill_rect(image, x + w - 1, y, 1, h, color);
}

void draw_text(Image& image, const Font& font, int x, int y, std::string_view text, Rgb color,
               int scale) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    const int left = x + static_cast<int>(i) * Font::kWidth * scale;
    for (int gy = 0; gy < Font::kHeight; ++gy) {
      const std::uint8_t bits = font.row(code, gy);
      for (int gx = 0; gx < Font::kWidth; ++gx)
        if (bits & (0x80 >> gx))
          fill_rect(image, left + gx * scale, y + gy * scale, scale, scale, color);
    }
  }
}

int text_width(std::string_view text, int scale) {
  return static_cast<int>(text.size()) * Font::kWidth * scale;
}

void draw_axis_numbers(Image& image, const Font& font,
                       const std::vector<std::pair<double, std::string>>& ticks, int x, int y,
                       int height, Rgb mark, Rgb color, int scale) {
  int last_label = -(1 << 20);  // no label yet
  for (auto it = ticks.rbegin(); it != ticks.rend(); ++it) {
    const int ty = y + static_cast<int>(std::lround((1 - it->first) * (height - 1)));
    fill_rect(image, x, ty, 4 * scale, scale, mark);
    const int label_top = ty - Font::kHeight * scale / 2;
    if (label_top < last_label + Font::kHeight * scale + 2)
      continue;
    draw_text(image, font, x + 6 * scale, label_top, it->second, color, scale);
    last_label = label_top;
  }
}

InkLayer::InkLayer(int width, int height)
    : width_(width),
      height_(height),
      coverage_(static_cast<std::size_t>(width) * height, 0),
      top_(height),
      bottom_(-1) {}

void InkLayer::line(double x0, double y0, double x1, double y1, double width) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return;
  const double half = width / 2;
  const double reach = half + 0.5;
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  const double inverse = length2 > 0 ? 1 / length2 : 0;
  // Walks along the longer axis; across it only the few pixels within reach
  // of the line at that place are looked at.
  const bool steep = std::fabs(dy) > std::fabs(dx);
  const double a0 = steep ? y0 : x0, a1 = steep ? y1 : x1;
  const double b0 = steep ? x0 : y0, b1 = steep ? x1 : y1;
  const int along_first = std::max(static_cast<int>(std::floor(std::min(a0, a1) - reach)), 0);
  const int along_last = std::min(static_cast<int>(std::ceil(std::max(a0, a1) + reach)),
                                  (steep ? height_ : width_) - 1);
  const int across_limit = (steep ? width_ : height_) - 1;
  for (int a = along_first; a <= along_last; ++a) {
    // Where the line crosses this row (or column), held within the segment.
    const double da = a1 - a0;
    const double f = da != 0 ? std::clamp((a + 0.5 - a0) / da, 0.0, 1.0) : 0.0;
    const double b = b0 + f * (b1 - b0);
    const int across_first = std::max(static_cast<int>(std::floor(b - reach - 1)), 0);
    const int across_last = std::min(static_cast<int>(std::ceil(b + reach + 1)), across_limit);
    for (int c = across_first; c <= across_last; ++c) {
      const int px = steep ? c : a, py = steep ? a : c;
      const double cx = px + 0.5 - x0, cy = py + 0.5 - y0;
      const double t = std::clamp((cx * dx + cy * dy) * inverse, 0.0, 1.0);
      const double ex = cx - t * dx, ey = cy - t * dy;
      const double d2 = ex * ex + ey * ey;
      if (d2 < reach * reach)
        cover(px, py, reach - std::sqrt(d2));
    }
  }
}

void InkLayer::triangle(double x0, double y0, double x1, double y1, double x2, double y2) {
  const double xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
  for (double v : {x0, y0, x1, y1, x2, y2})
    if (!std::isfinite(v))
      return;
  // Orient the corners counter-clockwise in screen terms, so that the inside
  // lies on the same side of every edge.
  const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  if (area == 0)
    return;
  const double sign = area > 0 ? 1 : -1;
  const int px0 = static_cast<int>(std::floor(std::min({x0, x1, x2}))) - 1;
  const int px1 = static_cast<int>(std::ceil(std::max({x0, x1, x2}))) + 1;
  const int py0 = static_cast<int>(std::floor(std::min({y0, y1, y2}))) - 1;
  const int py1 = static_cast<int>(std::ceil(std::max({y0, y1, y2}))) + 1;
  // Each edge as a unit normal pointing inside and its offset.
  double nx[3], ny[3], offset[3];
  for (int k = 0; k < 3; ++k) {
    const double ex = xs[(k + 1) % 3] - xs[k], ey = ys[(k + 1) % 3] - ys[k];
    const double length = std::sqrt(ex * ex + ey * ey);
    nx[k] = -sign * ey / length;
    ny[k] = sign * ex / length;
    offset[k] = nx[k] * xs[k] + ny[k] * ys[k];
  }
  for (int py = std::max(py0, 0); py <= std::min(py1, height_ - 1); ++py) {
    for (int px = std::max(px0, 0); px <= std::min(px1, width_ - 1); ++px) {
      double inside = 1e9;  // distance to the nearest edge, positive inside
      for (int k = 0; k < 3; ++k)
        inside = std::min(inside, nx[k] * (px + 0.5) + ny[k] * (py + 0.5) - offset[k]);
      cover(px, py, inside + 0.5);
    }
  }
}

void InkLayer::apply(Image& image, Rgb dark, Rgb light) const {
  const int n = std::min(width_, image.width);
  for (int y = std::max(top_, 0); y <= std::min(bottom_, image.height - 1); ++y) {
    // Plain pointers in locals, so that the byte stores do not make them be
    // read again.
    const std::uint8_t* c = &coverage_[static_cast<std::size_t>(y) * width_];
    std::uint8_t* row = at(image, 0, y);
    for (int x = 0; x < n; ++x) {
      if (c[x] == 0) {
        // Most of a row is bare: step over eight bare pixels at a time.
        std::uint64_t eight = 0;
        while (x + 8 <= n && (std::memcpy(&eight, c + x, 8), eight == 0))
          x += 8;
        if (x >= n || c[x] == 0)
          continue;
      }
      std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * 3;
      // Rec. 601 luma of what lies under the ink.
      const int luma = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
      const Rgb ink = luma > 118 ? dark : light;
      const int a = c[x];
      p[0] = static_cast<std::uint8_t>((ink.r * a + p[0] * (255 - a) + 127) / 255);
      p[1] = static_cast<std::uint8_t>((ink.g * a + p[1] * (255 - a) + 127) / 255);
      p[2] = static_cast<std::uint8_t>((ink.b * a + p[2] * (255 - a) + 127) / 255);
    }
  }
}

}  // namespace flowsim
