#include "platform/image.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <optional>
#include <string_view>

#include "core/errors.hpp"
#include "platform/files.hpp"
#include "platform/palette.hpp"

namespace flowsim {

Image render(const Screen& screen, bool with_cursor) {
  Image image{Screen::kWidth, Screen::kHeight, {}};
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  const auto& pal = palette();
  auto put = [&](int x, int y, int color) {
    const Rgb c = pal[static_cast<std::size_t>(color & 15)];
    std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  };
  if (screen.mode() == ScreenMode::kGraphics) {
    for (int y = 0; y < Screen::kHeight; ++y)
      for (int x = 0; x < Screen::kWidth; ++x)
        put(x, y, screen.pixel(x, y));
  } else {
    // 40-column characters are drawn twice as wide, so both modes fill 640x350.
    const int scale = screen.columns() == 40 ? 2 : 1;
    const Font& font = screen.font();
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int col = 1; col <= screen.columns(); ++col) {
        const TextCell& c = screen.cell(row, col);
        for (int y = 0; y < Font::kHeight; ++y) {
          const std::uint8_t bits = font.row(c.code, y);
          for (int x = 0; x < Font::kWidth * scale; ++x) {
            const bool on = bits & (0x80 >> (x / scale));
            put((col - 1) * Font::kWidth * scale + x, (row - 1) * Font::kHeight + y,
                on ? c.fg : c.bg);
          }
        }
      }
    }
  }
  if (with_cursor && screen.cursor_visible()) {
    const int scale = screen.columns() == 40 ? 2 : 1;
    const int x0 = (screen.cursor_col() - 1) * Font::kWidth * scale;
    const int y0 = (screen.cursor_row() - 1) * Font::kHeight;
    for (int y = Font::kHeight - 2; y < Font::kHeight; ++y)
      for (int x = 0; x < Font::kWidth * scale; ++x)
        put(x0 + x, y0 + y, screen.foreground());
  }
  return image;
}

int picture_height(int width, int height, PictureAspect aspect) {
  switch (aspect) {
    case PictureAspect::kTrueToScale:
      return static_cast<int>(std::lround(height * Screen::kPixelAspect));
    case PictureAspect::kMonitor4x3:
      return width * 3 / 4;
    case PictureAspect::kSquarePixels:
      break;
  }
  return height;
}

Image shaped(const Image& screen_image, PictureAspect aspect) {
  const int w = screen_image.width;
  const int from_h = screen_image.height;
  const int to_h = picture_height(w, from_h, aspect);
  if (to_h == from_h || from_h <= 0 || to_h <= 0)
    return screen_image;
  Image out{w, to_h, {}};
  out.rgb.resize(static_cast<std::size_t>(w) * to_h * 3);
  // In units of 1/(from_h * to_h) of the picture's height, screen line s
  // spans [s * to_h, (s + 1) * to_h) and picture row y spans
  // [y * from_h, (y + 1) * from_h). How much of a row each line covers
  // depends on the row alone, so it is worked out once per row, for the at
  // most from_h / to_h + 2 lines the row reaches, and shared by its bytes.
  const std::size_t stride = static_cast<std::size_t>(w) * 3;
  std::vector<long> cover(static_cast<std::size_t>(from_h / to_h + 2));
  for (int y = 0; y < to_h; ++y) {
    const long top = static_cast<long>(y) * from_h;
    const long bottom = top + from_h;
    const int first = static_cast<int>(top / to_h);
    const int last = std::min(from_h - 1, static_cast<int>((bottom - 1) / to_h));
    const int lines = last - first + 1;
    for (int n = 0; n < lines; ++n) {
      const int s = first + n;
      cover[static_cast<std::size_t>(n)] = std::min(bottom, static_cast<long>(s + 1) * to_h) -
                                           std::max(top, static_cast<long>(s) * to_h);
    }
    const std::uint8_t* from = screen_image.rgb.data() + static_cast<std::size_t>(first) * stride;
    std::uint8_t* row = &out.rgb[static_cast<std::size_t>(y) * stride];
    for (std::size_t i = 0; i < stride; ++i) {
      long sum = 0;
      for (int n = 0; n < lines; ++n)
        sum += cover[static_cast<std::size_t>(n)] * from[static_cast<std::size_t>(n) * stride + i];
      row[i] = static_cast<std::uint8_t>((sum + from_h / 2) / from_h);
    }
  }
  return out;
}

void write_screen_png(const std::filesystem::path& path, const Screen& screen,
                      PictureAspect aspect) {
  write_png(path, shaped(render(screen), aspect));
}

namespace {

// Where the encoder's bytes go, and what stopped it.
struct PngSink {
  SafeFileWriter* out;
  std::optional<SystemError> failure;
};

// The encoder is C: an error leaves it through longjmp, never by an
// exception, and its messages are not printed (the caller reports the error
// as the table names it).
extern "C" void png_failed(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
extern "C" void png_warned(png_structp, png_const_charp) {}

extern "C" void png_put_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    sink->out->write(std::string_view(reinterpret_cast<const char*>(data), length));
  } catch (const SystemError& error) {
    sink->failure = error;
  }
  if (sink->failure)
    png_error(png, "write failed");
}
extern "C" void png_flush_nothing(png_structp) {}

// Encodes the picture into the sink; false when the encoder stopped.
bool encode_png(const Image& image, PngSink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, png_put_bytes, png_flush_nothing);
  // Quick compression: the pictures of a run are written while it computes
  // (a field view beside every plot), and the default level costs several
  // times the drawing for a few per cent of size.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, &image.rgb[static_cast<std::size_t>(y) * image.width * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void write_png(const std::filesystem::path& path, const Image& image) {
  // As every other output: a temporary file renamed into place, so that no
  // reader and no crash ever sees half a picture.
  SafeFileWriter out(path.parent_path(), path.filename().string());
  PngSink sink{&out, std::nullopt};
  if (!encode_png(image, sink)) {
    if (sink.failure)
      throw *sink.failure;
    throw SystemError(ErrorCode::kOutOfMemory, path.string());
  }
  out.commit();
}

}  // namespace flowsim
