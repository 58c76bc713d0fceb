// Greyscale pictures read from files: binary and text PGM, and PNG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace flowsim {

// The dark pixels of a picture: those below half of full brightness, and
// how dark each pixel is.
struct DarkPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> dark;            // width * height flags, the top row first
  int maximum = 1;                           // the brightness of white
  std::vector<std::uint16_t> darkness = {};  // of each pixel, maximum - its grey value
};

// The largest picture read, on either side: no grid the program accepts is
// larger. A larger picture is refused before its pixels are read or any room
// is made for them.
inline constexpr int kMaxPictureSide = 4096;

// Reads a PGM (P2 text or P5 binary, any maximum value up to 65535, comments
// allowed) or a PNG (any colour type; colour is turned to grey and
// transparency laid over white) and marks its dark pixels, keeping each
// pixel's darkness beside. Returns an empty
// text on success, otherwise what is wrong with the file ("not a PGM or PNG
// picture", "PGM ends early", ...). Throws SystemError when the file cannot
// be opened.
std::string read_dark_pixels(const std::filesystem::path& path, DarkPixels& out);
// The same for the bytes of a picture file already read; `out` is left as it
// was when the picture is refused.
std::string read_dark_pixels_from_bytes(std::string bytes, DarkPixels& out);

}  // namespace flowsim
