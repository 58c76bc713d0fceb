#include "display/key_list.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "display/raster.hpp"
#include "display/view_colors.hpp"

namespace flowsim {
namespace {

constexpr Rgb kBoxBackground{36, 36, 44};
constexpr std::string_view kHeading = "Keys of this screen (F1 or ? closes)";

}  // namespace

Image key_list_image(const Font& font, const std::vector<KeyHelp>& keys, int scale) {
  if (keys.empty())
    return {};
  std::size_t key_width = 0, what_width = 0;
  for (const KeyHelp& key : keys) {
    key_width = std::max(key_width, key.keys.size());
    what_width = std::max(what_width, key.what.size());
  }
  const int margin = 8 * scale, line = (Font::kHeight + 2) * scale;
  const int what_left = margin + text_width(std::string(key_width + 2, ' '), scale);
  const int width = std::max(what_left + text_width(std::string(what_width, ' '), scale),
                             margin + text_width(kHeading, scale)) +
                    margin;
  const int height = 2 * margin + line * (static_cast<int>(keys.size()) + 2);
  Image box = blank_image(width, height, kBoxBackground);
  outline_rect(box, 0, 0, width, height, kViewFrame);
  draw_text(box, font, margin, margin, kHeading, kViewText, scale);
  int y = margin + 2 * line;
  for (const KeyHelp& key : keys) {
    draw_text(box, font, margin, y, key.keys, kViewText, scale);
    draw_text(box, font, what_left, y, key.what, kViewDimText, scale);
    y += line;
  }
  return box;
}

void lay_over_centre(Image& image, const Image& box) {
  lay_over(image, box, (image.width - box.width) / 2, (image.height - box.height) / 2);
}

void lay_over(Image& image, const Image& box, int left, int top) {
  for (int y = std::max(0, -top); y < box.height && top + y < image.height; ++y) {
    const int first = std::max(0, -left), last = std::min(box.width, image.width - left);
    if (last <= first)
      return;
    std::copy_n(&box.rgb[(static_cast<std::size_t>(y) * box.width + first) * 3],
                static_cast<std::size_t>(last - first) * 3,
                &image.rgb[(static_cast<std::size_t>(top + y) * image.width + left + first) * 3]);
  }
}

}  // namespace flowsim
