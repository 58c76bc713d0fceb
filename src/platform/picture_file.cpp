// Reading a picture's dark pixels.
//
// A pixel is dark when its grey value is below half of the file's maximum:
// 2 * value < maximum, so that on an 8-bit scale 0..127 are dark and
// 128..255 light. PNG files go through the library's simplified reader into
// 8-bit grey, composed over white where they are transparent.
#include "platform/picture_file.hpp"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/errors.hpp"
#include "platform/files.hpp"

namespace flowsim {
namespace {

constexpr long kMaxSide = kMaxPictureSide;

class PgmReader {
 public:
  explicit PgmReader(std::string bytes) : bytes_(std::move(bytes)) {}

  // A whole number of the header or of a text raster, after blanks and
  // comments; -1 when there is none.
  long number() {
    skip_blanks_and_comments();
    if (pos_ >= bytes_.size() || !std::isdigit(static_cast<unsigned char>(bytes_[pos_])))
      return -1;
    long value = 0;
    while (pos_ < bytes_.size() && std::isdigit(static_cast<unsigned char>(bytes_[pos_]))) {
      value = value * 10 + (bytes_[pos_] - '0');
      if (value > std::numeric_limits<int>::max())
        return -1;
      ++pos_;
    }
    return value;
  }
  // The single blank that ends the header of a binary raster.
  bool raster_start() {
    if (pos_ >= bytes_.size() || !std::isspace(static_cast<unsigned char>(bytes_[pos_])))
      return false;
    ++pos_;
    return true;
  }
  std::size_t left() const { return bytes_.size() - pos_; }
  unsigned byte() { return static_cast<unsigned char>(bytes_[pos_++]); }

 private:
  void skip_blanks_and_comments() {
    while (pos_ < bytes_.size()) {
      const char c = bytes_[pos_];
      if (c == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r')
          ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else {
        return;
      }
    }
  }
  std::string bytes_;
  std::size_t pos_ = 2;  // behind the magic number
};

std::string read_pgm(std::string bytes, bool text, DarkPixels& out) {
  PgmReader in(std::move(bytes));
  const long width = in.number(), height = in.number(), maximum = in.number();
  if (width < 1 || height < 1 || maximum < 1 || maximum > 65535)
    return "PGM header is broken";
  if (width > kMaxSide || height > kMaxSide)
    return "picture is too large";
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> dark(count);
  std::vector<std::uint16_t> darkness(count);
  if (text) {
    for (std::size_t k = 0; k < count; ++k) {
      const long value = in.number();
      if (value < 0)
        return "PGM ends early";
      if (value > maximum)
        return "PGM value above maximum";
      dark[k] = 2 * value < maximum;
      darkness[k] = static_cast<std::uint16_t>(maximum - value);
    }
  } else {
    const std::size_t bytes_per_value = maximum > 255 ? 2 : 1;
    if (!in.raster_start() || in.left() < count * bytes_per_value)
      return "PGM ends early";
    for (std::size_t k = 0; k < count; ++k) {
      long value = in.byte();
      if (bytes_per_value == 2)
        value = value * 256 + in.byte();  // most significant byte first
      dark[k] = 2 * value < maximum;
      darkness[k] = static_cast<std::uint16_t>(maximum - value);
    }
  }
  out = {static_cast<int>(width), static_cast<int>(height), std::move(dark),
         static_cast<int>(maximum), std::move(darkness)};
  return {};
}

std::string read_png(const std::string& bytes, DarkPixels& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return "PNG cannot be read";
  if (image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return "picture is too large";
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<png_byte> grey(PNG_IMAGE_SIZE(image));
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, grey.data(), 0, nullptr)) {
    png_image_free(&image);
    return "PNG cannot be read";
  }
  std::vector<std::uint8_t> dark(grey.size());
  std::vector<std::uint16_t> darkness(grey.size());
  for (std::size_t k = 0; k < grey.size(); ++k) {
    dark[k] = 2 * grey[k] < 255;
    darkness[k] = static_cast<std::uint16_t>(255 - grey[k]);
  }
  out = {static_cast<int>(image.width), static_cast<int>(image.height), std::move(dark), 255,
         std::move(darkness)};
  return {};
}

}  // namespace

std::string read_dark_pixels(const std::filesystem::path& path, DarkPixels& out) {
  // Only a regular file is read, and none larger than a text picture of the
  // largest grid (4096 x 4096 values of up to five characters each, and its
  // header), so a huge file is refused before it is read, not after.
  constexpr std::uintmax_t kMaxPictureBytes = 5ull * 4096 * 4096 + 4096;
  ReadableFile file(path);
  if (file.size() > kMaxPictureBytes)
    return "larger than a picture of the largest grid";
  return read_dark_pixels_from_bytes(file.read_all(), out);
}

std::string read_dark_pixels_from_bytes(std::string data, DarkPixels& out) {
  if (data.size() >= 2 && data[0] == 'P' && (data[1] == '2' || data[1] == '5')) {
    const bool text = data[1] == '2';
    return read_pgm(std::move(data), text, out);
  }
  if (data.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8) == 0)
    return read_png(data, out);
  return "not a PGM or PNG picture";
}

}  // namespace flowsim
