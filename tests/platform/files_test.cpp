#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/errors.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

ErrorCode error_of(auto&& action) {
  try {
    action();
  } catch (const SystemError& e) {
    return e.code();
  }
  ADD_FAILURE() << "no error";
  return ErrorCode::kDeviceIOError;
}

TEST(ItemReader, ReadsQuotedAndBareTextsAcrossCommasAndLineEnds) {
  auto r = ItemReader::from_bytes("\"FLOW\", 4 \r\n\"a, b \",  bare text  ,\r\n,last\r\n");
  EXPECT_EQ(r.read_text(), "FLOW");
  EXPECT_EQ(r.read_number(), 4.0f);
  EXPECT_EQ(r.read_text(), "a, b ");
  EXPECT_EQ(r.read_text(), "bare text");
  EXPECT_EQ(r.read_text(), "");
  EXPECT_EQ(r.read_text(), "");
  EXPECT_EQ(r.read_text(), "last");
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(error_of([&] { r.read_text(); }), ErrorCode::kInputPastEnd);
}

TEST(ItemReader, NumbersAreSeparatedByBlanksAndByte26EndsTheFile) {
  auto r = ItemReader::from_bytes(" 1  2  1.5 -2  0 \r\n 3 \x1a 4 5");
  for (float expected : {1.0f, 2.0f, 1.5f, -2.0f, 0.0f, 3.0f})
    EXPECT_EQ(r.read_number(), expected);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(error_of([&] { r.read_number(); }), ErrorCode::kInputPastEnd);
}

TEST(ItemReader, AnItemThatIsNotANumberIsATypeMismatch) {
  auto r = ItemReader::from_bytes("12ABC 3");
  EXPECT_EQ(error_of([&] { r.read_number(); }), ErrorCode::kTypeMismatch);
}

TEST(ParseNumber, AcceptsExactlyOneNumber) {
  const struct {
    const char* text;
    bool ok;
    float value;
  } cases[] = {{"1.5", true, 1.5f},    {" -2 ", true, -2.0f}, {".5", true, 0.5f},
               {"1E3", true, 1000.0f}, {"1d-2", true, 0.01f}, {"+7.", true, 7.0f},
               {"abc", false, 0},      {"1 2", false, 0},     {"1E", false, 0},
               {"", false, 0},         {"-", false, 0},       {"1e39", false, 0},
               {"12ABC", false, 0}};
  for (const auto& c : cases) {
    Real v = -99;
    EXPECT_EQ(parse_number(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(CheckFileName, RefusesNamesThatReachOutsideTheWorkingFolder) {
  for (const char* good : {"FLOW.DAT", ".DAT", "RUN2.DAT", "my case.DAT"})
    EXPECT_NO_THROW(check_file_name(good)) << good;
  for (const char* bad :
       {"", ".", "..", "../FLOW.DAT", "/etc/passwd", "A\\B.DAT", "C:X.DAT", "A\nB"})
    EXPECT_EQ(error_of([&] { check_file_name(bad); }), ErrorCode::kBadFileName) << bad;
}

class WorkingFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  testing::ScratchDir dir_;
  std::filesystem::path old_;
};

TEST_F(WorkingFolder, SafeWriterReplacesTheTargetOnlyOnCommit) {
  testing::write_file("OUT.DAT", "old");
  {
    SafeFileWriter w("OUT.DAT");
    w.write_line("new");
  }  // not committed: the old file stands and no temporary file is left
  EXPECT_EQ(testing::read_file("OUT.DAT"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
  SafeFileWriter w("OUT.DAT");
  w.write_line("new");
  w.commit();
  EXPECT_EQ(testing::read_file("OUT.DAT"), "new\r\n");
}

TEST_F(WorkingFolder, MissingFilesAndFoldersGiveTheirMessages) {
  EXPECT_EQ(error_of([] { ItemReader r("NONE.DAT"); }), ErrorCode::kFileNotFound);
  std::filesystem::create_directory("SUB.DAT");
  EXPECT_EQ(error_of([] { ItemReader r("SUB.DAT"); }), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(error_of([] { SafeFileWriter w("../X.DAT"); }), ErrorCode::kBadFileName);
}

}  // namespace
}  // namespace flowsim

namespace flowsim {
namespace {

class SavedFileMode : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  static std::filesystem::perms mode_of(const char* name) {
    return std::filesystem::status(name).permissions() & std::filesystem::perms::all;
  }
  testing::ScratchDir dir_;
  std::filesystem::path old_;
};

TEST_F(SavedFileMode, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
  using std::filesystem::perms;
  const mode_t mask = ::umask(022);
  {
    SafeFileWriter w("NEW.DAT");
    w.write_line("x");
    w.commit();
  }
  EXPECT_EQ(mode_of("NEW.DAT"),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
  std::filesystem::permissions(
      "NEW.DAT", perms::owner_read | perms::owner_write | perms::group_read | perms::group_write);
  {
    SafeFileWriter w("NEW.DAT");
    w.write_line("y");
    w.commit();
  }
  EXPECT_EQ(mode_of("NEW.DAT"),
            perms::owner_read | perms::owner_write | perms::group_read | perms::group_write);
  ::umask(mask);
}

TEST(ParseNumber, RoundsTheDecimalTextOnceToSinglePrecision) {
  Real v = 0;
  // Just above the halfway point between 1 and the next single: rounding
  // through double first would give 1.
  ASSERT_TRUE(parse_number("1.00000005960464477539062500001", v));
  EXPECT_EQ(v, std::nextafter(1.0f, 2.0f));
  // Rounds to the largest single rather than overflowing.
  ASSERT_TRUE(parse_number("3.4028235E38", v));
  EXPECT_EQ(v, std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace flowsim
