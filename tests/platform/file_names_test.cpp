// The files a user names: the order in which a typed name is matched, the
// files of a folder by extension, and the highest numbered picture.
#include "platform/file_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

class NamedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  void touch(const std::string& name) { testing::write_file(dir_ / name, "x"); }
  testing::ScratchDir dir_;
  std::filesystem::path old_;
};

TEST(SameName, IgnoresTheCaseOfLettersOnly) {
  EXPECT_TRUE(same_name_ignoring_case("channel.DAT", "CHANNEL.dat"));
  EXPECT_FALSE(same_name_ignoring_case("CHANNEL.DAT", "CHANNEL.DAT "));
  EXPECT_FALSE(same_name_ignoring_case("A-B", "A_B"));
}

TEST_F(NamedFiles, ExactNameFirstThenTheWorkingFolderThenTheShippedSetups) {
  touch("mycase.DAT");
  touch("Two.DAT");
  touch("TWO.dat");
  std::filesystem::create_directory(dir_ / "folder.DAT");
  const struct {
    const char* typed;
    const char* opened;
  } cases[] = {
      {"mycase.DAT", "mycase.DAT"},    // exact
      {"MYCASE.DAT", "mycase.DAT"},    // the working folder's, without regard to case
      {"two.DAT", "TWO.dat"},          // of two matches the first in byte order
      {"Two.DAT", "Two.DAT"},          // an exact name is never passed over
      {"channel.DAT", "CHANNEL.DAT"},  // a shipped setup
      {"FOLDER.DAT", "FOLDER.DAT"},    // a folder is no file: the name stays
      {"NONE.DAT", "NONE.DAT"},        // nothing matches: opening it says so
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_file_name(c.typed), c.opened) << c.typed;
  touch("Channel.DAT");
  EXPECT_EQ(resolve_file_name("CHANNEL.DAT"), "Channel.DAT") << "the working folder comes first";
  EXPECT_THROW(resolve_file_name("../FLOW.DAT"), SystemError);
}

TEST_F(NamedFiles, FilesByExtensionWithoutRegardToCase) {
  for (const char* name : {"B.DAT", "a.dat", "c.d.DAT", ".DAT", "DAT", "E.DATX", "F.txt"})
    touch(name);
  EXPECT_EQ(files_with_extension(".", ".DAT"), (std::vector<std::string>{"B.DAT", "a.dat"}));
  EXPECT_TRUE(files_with_extension(dir_ / "missing", ".DAT").empty());
}

TEST_F(NamedFiles, HighestNumberedPicture) {
  EXPECT_EQ(highest_numbered_file("PLOT", ".PNG"), 0);
  for (const char* name : {"PLOT0003.PNG", "PLOT0041.PNG", "PLOT12345.PNG", "PLOT999.PNG",
                           "plot9999.png", "PLOT00x9.PNG", "PLOT9999.PNG.txt"})
    touch(name);
  EXPECT_EQ(highest_numbered_file("PLOT", ".PNG"), 12345);
  std::filesystem::remove(dir_ / "PLOT12345.PNG");
  EXPECT_EQ(highest_numbered_file("PLOT", ".PNG"), 41);
}

}  // namespace
}  // namespace flowsim
