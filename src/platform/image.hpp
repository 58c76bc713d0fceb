// The screen as a picture: rendering to RGB and writing PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/screen.hpp"

namespace flowsim {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
};

// The screen as a user sees it: 640x350 pixels. The graphics screen as it
// stands; a text screen drawn with the font (40-column characters twice as
// wide), with the cursor drawn as an underline where it is shown.
Image render(const Screen& screen, bool with_cursor = false);

// Writes an RGB PNG. Throws SystemError (Disk full, Path/File access error) on failure.
void write_png(const std::filesystem::path& path, const Image& image);

}  // namespace flowsim
