// The obstacle picture loaded beside a setup file: the formats, and the
// pictures that are refused like a broken setup file.
#include "setup/obstacle_picture.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "core/errors.hpp"

#include "platform/image.hpp"
#include "setup/setup_file.hpp"
#include "setup/setup_fixtures.hpp"
#include "setup/value_lines.hpp"

namespace flowsim {
namespace {

using testing::WorkingFolder;
using testing::write_file;

// The solid cells a 4 x 3 picture should give: a block of 2 x 2 at the top
// right, touching the frame (which counts as wall, so it is not thin).
const char* const kBlock[] = {"..##", "..##", "...."};

std::string grey_row_text(const char* row) {
  std::string out;
  for (const char* c = row; *c != '\0'; ++c)
    out += *c == '#' ? " 3" : " 12";  // of a maximum of 15: below and above half
  return out + "\n";
}

std::string text_pgm(const char* const* rows, int width, int height) {
  std::string out =
      "P2\n# drawn by hand\n" + std::to_string(width) + " " + std::to_string(height) + "\n15\n";
  for (int r = 0; r < height; ++r)
    out += grey_row_text(rows[r]);
  return out;
}

std::string binary_pgm(const char* const* rows, int width, int height) {
  std::string out = "P5 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      out += rows[r][c] == '#' ? '\x7f' : '\x80';  // 127 is dark, 128 is light
  return out;
}

void write_png_picture(const std::string& name, const char* const* rows, int width, int height) {
  Image image{width, height, {}};
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      for (int k = 0; k < 3; ++k)
        image.rgb.push_back(rows[r][c] == '#' ? 0 : 255);
  write_png(name, image);
}

SolidPicture expected_block() {
  SolidPicture p{4, 3, {}};
  for (const char* row : kBlock)
    for (const char* c = row; *c != '\0'; ++c)
      p.solid.push_back(*c == '#');
  return p;
}

struct Case {
  const char* what;
  const char* file;    // the picture's name beside CASE.DAT; none when empty
  std::string bytes;   // its content (the PNG case writes its own)
  const char* reason;  // the refusal, or empty when the file loads
};

TEST(ObstaclePicture, FormatsLoadAndBrokenPicturesAreRefused) {
  const char* const thin[] = {"....", ".#..", "...."};
  const Case cases[] = {
      {"text PGM", "CASE.PGM", text_pgm(kBlock, 4, 3), ""},
      {"binary PGM", "CASE.PGM", binary_pgm(kBlock, 4, 3), ""},
      {"binary PGM of 16-bit values", "CASE.PGM",
       std::string("P5 4 3 65535\n") +
           [] {
             std::string raster;
             for (const char* row : kBlock)
               for (const char* c = row; *c != '\0'; ++c)
                 raster += *c == '#' ? std::string("\x7f\xff") : std::string("\x80\x00", 2);
             return raster;
           }(),
       ""},
      {"PNG", "CASE.PNG", "", ""},
      {"picture of another size", "CASE.PGM", text_pgm(kBlock, 3, 3),
       "Picture is 3x3, not IBAR x JBAR"},
      {"wall one cell thin", "CASE.PGM", text_pgm(thin, 4, 3), "Thin wall at cell I=3 J=3"},
      {"raster that ends early", "CASE.PGM", binary_pgm(kBlock, 4, 3).substr(0, 20),
       "Picture: PGM ends early"},
      {"text value above the maximum", "CASE.PGM", "P2 1 1 15 16\n",
       "Picture: PGM value above maximum"},
      {"broken header", "CASE.PGM", "P5 4\n", "Picture: PGM header is broken"},
      {"not a picture", "CASE.PNG", "GIF89a", "Picture: not a PGM or PNG picture"},
  };
  for (const Case& c : cases) {
    WorkingFolder folder;
    write_file("CASE.DAT", testing::flow_dat_with({{"IBAR", "4"}, {"JBAR", "3"}}));
    if (std::string(c.what) == "PNG")
      write_png_picture(c.file, kBlock, 4, 3);
    else
      write_file(c.file, c.bytes);
    SetupTables t;
    const LoadResult result = load_setup_file("CASE.DAT", t);
    if (*c.reason == '\0') {
      ASSERT_EQ(result.kind, LoadResult::kLoaded) << c.what << ": " << result.reason;
      EXPECT_EQ(t.OBSTACLES, expected_block()) << c.what;
    } else {
      EXPECT_EQ(result.kind, LoadResult::kRefused) << c.what;
      EXPECT_EQ(result.reason, c.reason) << c.what;
      EXPECT_LE(result.reason.size(), 35U) << c.what;
    }
  }
}

TEST(ObstaclePicture, NoPictureLeavesTheRegionBareAndAnEditedGridIsCaught) {
  WorkingFolder folder;
  write_file("CASE.DAT", testing::flow_dat_with({{"IBAR", "4"}, {"JBAR", "3"}}));
  SetupTables t;
  ASSERT_EQ(load_setup_file("CASE.DAT", t).kind, LoadResult::kLoaded);
  EXPECT_TRUE(t.OBSTACLES.empty());

  write_file("CASE.PGM", text_pgm(kBlock, 4, 3));
  ASSERT_EQ(load_setup_file("CASE.DAT", t).kind, LoadResult::kLoaded);
  InputParameters in;
  apply_value_lines(t, in);
  EXPECT_EQ(in.OBSTACLES, expected_block());
  EXPECT_TRUE(unusable_values(t, in).empty());
  // The grid changed on the pages after the picture was loaded.
  t.LVALUE[1] = "5";
  apply_value_lines(t, in);
  const std::vector<UnusableValue> bad = unusable_values(t, in);
  ASSERT_EQ(bad.size(), 1U);
  EXPECT_EQ(bad[0], (UnusableValue{"OBSTACLE PICTURE", "not IBAR x JBAR"}));
}

TEST(ObstaclePicture, SavingUnderANewNameWritesThePictureBesideIt) {
  WorkingFolder folder;
  write_file("CASE.DAT", testing::flow_dat_with({{"IBAR", "4"}, {"JBAR", "3"}}));
  write_png_picture("CASE.PNG", kBlock, 4, 3);
  SetupTables t;
  ASSERT_EQ(load_setup_file("CASE.DAT", t).kind, LoadResult::kLoaded);
  ASSERT_TRUE(save_setup_file("COPY", t));
  SetupTables copy;
  ASSERT_EQ(load_setup_file("COPY.DAT", copy).kind, LoadResult::kLoaded);
  EXPECT_EQ(copy.OBSTACLES, expected_block());
  EXPECT_EQ(testing::read_file("COPY.PGM").substr(0, 11), "P5\n4 3\n255\n");

  // A setup without obstacles is not saved where a picture would load with
  // it: the file would reload with obstacles it does not have.
  SetupTables bare;
  write_file("BARE.DAT", testing::flow_dat_with({{"IBAR", "4"}, {"JBAR", "3"}}));
  ASSERT_EQ(load_setup_file("BARE.DAT", bare).kind, LoadResult::kLoaded);
  ASSERT_TRUE(bare.OBSTACLES.empty());
  const SaveResult refused = save_setup_file("COPY", bare);
  EXPECT_FALSE(refused.saved);
  EXPECT_EQ(refused.refusal, "COPY.PGM would add obstacles");
  ASSERT_EQ(load_setup_file("COPY.DAT", copy).kind, LoadResult::kLoaded);
  EXPECT_EQ(copy.OBSTACLES, expected_block()) << "the earlier copy stands as it was";
}

// Whatever stands at the picture's name is the picture: one that cannot be
// opened is refused naming it, never taken for a setup without obstacles.
// The name is matched without regard to case, as a setup name is.
TEST(ObstaclePicture, APictureThatIsThereButCannotBeReadIsRefusedNamingIt) {
  const struct {
    const char* what;
    void (*make)();
    const char* reason;  // empty: the picture loads
  } cases[] = {
      {"FIFO", [] { ASSERT_EQ(::mkfifo("CASE.PGM", 0600), 0); }, "CASE.PGM is not a regular file"},
      {"folder", [] { std::filesystem::create_directory("CASE.PNG"); }, "CASE.PNG is a folder"},
      {"link to nothing", [] { std::filesystem::create_symlink("NONE.PGM", "CASE.PGM"); },
       "CASE.PGM is a link to nothing"},
      {"link loop", [] { std::filesystem::create_symlink("case.png", "case.png"); },
       "case.png is a link in a loop"},
      {"name in another case", [] { write_file("case.Pgm", text_pgm(kBlock, 4, 3)); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkingFolder folder;
    write_file("CASE.DAT", testing::flow_dat_with({{"IBAR", "4"}, {"JBAR", "3"}}));
    c.make();
    SetupTables t;
    const LoadResult result = load_setup_file("CASE.DAT", t);
    if (*c.reason == '\0') {
      ASSERT_EQ(result.kind, LoadResult::kLoaded) << result.reason;
      EXPECT_EQ(t.OBSTACLES, expected_block());
    } else {
      EXPECT_EQ(result.kind, LoadResult::kRefused);
      EXPECT_EQ(result.reason, c.reason);
    }
  }
}

// A save that fails on the way (here at the file size limit, as on a full
// disk) leaves the setup file and its picture both as they were: neither is
// put in place before both are on the disk.
TEST(ObstaclePicture, ASaveThatFailsLeavesTheSetupAndItsPictureBothAsTheyWere) {
  WorkingFolder folder;
  write_file("CASE.DAT", testing::flow_dat_with({}));
  SetupTables t;
  ASSERT_EQ(load_setup_file("CASE.DAT", t).kind, LoadResult::kLoaded);
  // The setup file fits under the limit; its picture of a million cells does not.
  t.OBSTACLES = {1000, 1000, std::vector<std::uint8_t>(1000 * 1000, 0)};
  t.OBSTACLES.solid[0] = 1;
  write_file("SV.DAT", "old setup");
  write_file("SV.PGM", "old picture");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      save_setup_file("SV", t);
    } catch (const SystemError&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail";
  EXPECT_EQ(testing::read_file("SV.DAT"), "old setup");
  EXPECT_EQ(testing::read_file("SV.PGM"), "old picture");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            3);
  // Without the limit both land.
  ASSERT_TRUE(save_setup_file("SV", t).saved);
  EXPECT_EQ(testing::read_file("SV.DAT"), format_setup_file(t));
  EXPECT_EQ(testing::read_file("SV.PGM").substr(0, 15), "P5\n1000 1000\n25");
}

}  // namespace
}  // namespace flowsim
