#include "platform/image.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/errors.hpp"

#include "support/scripted_machine.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

// A 640x350 picture whose line y is grey level `level(y)` in every column.
Image lines(int (*level)(int)) {
  Image image{640, 350, {}};
  image.rgb.resize(640 * 350 * 3);
  for (int y = 0; y < 350; ++y)
    for (int i = 0; i < 640 * 3; ++i)
      image.rgb[static_cast<std::size_t>(y) * 640 * 3 + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(level(y));
  return image;
}

std::uint8_t at(const Image& image, int x, int y) {
  return image.rgb[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3];
}

TEST(Shaped, SquarePixelsKeepTheScreensOwnPixels) {
  const Image image = lines([](int y) { return y % 7 * 30; });
  const Image out = shaped(image, PictureAspect::kSquarePixels);
  EXPECT_EQ(out.width, 640);
  EXPECT_EQ(out.height, 350);
  EXPECT_EQ(out.rgb, image.rgb);
}

// The 350 lines spread evenly over the taller picture: 522 rows true to
// scale (each line 1.4911 rows, as the plot's x stretch asks), 480 for the
// 4:3 monitor look. A band of lines 100 to 199 lands on rows 100*h/350 to
// 200*h/350 (137 to 273 at 480), rows inside one line show it exactly, and
// the rows at the band's edges blend the two lines they cross.
TEST(Shaped, TallerLooksSpreadTheLinesEvenly) {
  const struct {
    PictureAspect aspect;
    int height;
  } cases[] = {{PictureAspect::kTrueToScale, 522}, {PictureAspect::kMonitor4x3, 480}};
  const Image image = lines([](int y) { return y >= 100 && y < 200 ? 240 : 0; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(picture_height(640, 350, c.aspect), c.height);
    const Image out = shaped(image, c.aspect);
    ASSERT_EQ(out.width, 640);
    ASSERT_EQ(out.height, c.height);
    const double rows_per_line = c.height / 350.0;
    for (int y = 0; y < c.height; ++y) {
      // Row y covers lines y*350/h .. (y+1)*350/h.
      const double top = y / rows_per_line, bottom = (y + 1) / rows_per_line;
      const double cover = std::max(0.0, std::min(bottom, 200.0) - std::max(top, 100.0));
      EXPECT_NEAR(at(out, 321, y), 240 * cover * rows_per_line, 0.51) << "row " << y;
    }
    const int first_full = static_cast<int>(std::ceil(100 * rows_per_line));
    const int last_full = static_cast<int>(std::floor(200 * rows_per_line)) - 1;
    EXPECT_EQ(at(out, 0, first_full - 2), 0);
    EXPECT_EQ(at(out, 0, first_full), 240);
    EXPECT_EQ(at(out, 639, last_full), 240);
    EXPECT_EQ(at(out, 639, last_full + 2), 0);
    EXPECT_EQ(at(out, 0, c.height - 1), 0);
  }
}

TEST(WriteScreenPng, WritesThePictureInTheProportionsAskedFor) {
  testing::ScratchDir dir;
  Screen screen(testing::test_font());
  screen.set_graphics_mode();
  write_screen_png(dir / "true.png", screen, PictureAspect::kTrueToScale);
  write_screen_png(dir / "monitor.png", screen, PictureAspect::kMonitor4x3);
  write_screen_png(dir / "square.png", screen, PictureAspect::kSquarePixels);
  EXPECT_EQ(testing::png_size(dir / "true.png"), (testing::PngSize{640, 522}));
  EXPECT_EQ(testing::png_size(dir / "monitor.png"), (testing::PngSize{640, 480}));
  EXPECT_EQ(testing::png_size(dir / "square.png"), (testing::PngSize{640, 350}));
}

// A picture is written as every other output is: into a device at its name
// (here one with the numbers of /dev/full, made in the scratch folder), the
// error the table's own, and not a word of the encoder's on standard error.
TEST(WritePng, AFullDeviceIsDiskFullAndAFifoIsRefusedAtOnce) {
  testing::ScratchDir dir;
  const Image image{64, 64, std::vector<std::uint8_t>(64 * 64 * 3, 7)};
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  auto error_of = [&](const std::filesystem::path& path) {
    ::testing::internal::CaptureStderr();
    std::optional<ErrorCode> code;
    try {
      write_png(path, image);
    } catch (const SystemError& e) {
      code = e.code();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << path;
    return code;
  };
  EXPECT_EQ(error_of(dir / "fifo.png"), ErrorCode::kBadFileName);
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.png"));
  EXPECT_EQ(error_of(dir / "fine.png"), std::nullopt);
  EXPECT_EQ(testing::read_png(dir / "fine.png").rgb, image.rgb);
  if (::geteuid() != 0)
    GTEST_SKIP() << "device nodes need root";
  ASSERT_EQ(::mknod((dir / "full.png").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  if (const int fd = ::open((dir / "full.png").c_str(), O_WRONLY); fd < 0)
    GTEST_SKIP() << "devices cannot be opened in " << dir.path();
  else
    ::close(fd);
  EXPECT_EQ(error_of(dir / "full.png"), ErrorCode::kDiskFull);
  EXPECT_TRUE(std::filesystem::is_character_file(dir / "full.png"));
}

}  // namespace
}  // namespace flowsim
