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

// How a picture of the screen is proportioned. True to scale: each line
// stretched by the pixel aspect the plot draws for, so that a square region
// looks square (640x522 for the 640x350 screen). The 4:3 monitor look: the
// lines spread over the height of a 4:3 picture (640x480), a little flatter
// than true to scale. Square pixels: one picture pixel per screen pixel.
enum class PictureAspect { kTrueToScale, kMonitor4x3, kSquarePixels };

// The height of the picture of a screen image `width` x `height` pixels in
// the proportions asked for, at the same width: 522, 480 or 350 for the screen.
int picture_height(int width, int height, PictureAspect aspect);

// The rendered screen in the proportions asked for. Each of the taller
// picture's rows is the average of the screen lines it covers, weighted by
// how much of it each one covers: a row inside one line is that line exactly,
// a row across two is their blend, and the columns stay as they are.
Image shaped(const Image& screen_image, PictureAspect aspect);

// Writes an RGB PNG through a temporary file renamed into place, as
// SafeFileWriter writes (a device at the name is written into; a folder, a
// FIFO or a socket there is refused). Throws SystemError (Disk full, Path/File
// access error, Bad file name, ...) on failure.
void write_png(const std::filesystem::path& path, const Image& image);

// Writes the screen as a user sees it to a PNG file, in the proportions asked
// for: the one way the program's pictures (snapshots, captured plots) are made.
void write_screen_png(const std::filesystem::path& path, const Screen& screen,
                      PictureAspect aspect);

}  // namespace flowsim
