// The 8x14 console font, read from the system's console-font package.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace flowsim {

class Font {
 public:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 14;

  // Loads a gzip-compressed PSF1 or PSF2 font with a Unicode table and maps every
  // code page 437 byte to its glyph. Throws SystemError(kFontMissing) naming
  // the file and the package when it cannot be read.
  static Font load(const std::filesystem::path& path);
  // The font of the console-setup-linux package (Uni2-VGA14, with the box-drawing
  // characters from FullGreek-VGA14, which draws them as a PC does).
  static Font load_default();
  static std::filesystem::path default_path();

  // Row `y` (0 at the top) of the glyph for a code page 437 byte; bit 7 is the
  // leftmost pixel.
  std::uint8_t row(std::uint8_t code, int y) const { return glyphs_[code][y]; }

 private:
  std::array<std::array<std::uint8_t, kHeight>, 256> glyphs_{};
};

}  // namespace flowsim
