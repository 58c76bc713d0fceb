// The export folder at start-up: held by one run at a time, and a name that
// cannot be a folder said as what it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "export/export_settings.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

std::string refusal_of(const std::filesystem::path& folder) {
  try {
    open_export_folder({folder});
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return {};
}

// Another program holding the lock (here the test itself, on an opening of
// its own, as a second process would) keeps a run out, and is named by the
// process id it left in the lock file; this process may open its own folder
// again.
TEST(ExportFolder, AFolderThatAnotherRunExportsIntoIsRefusedNamingIt) {
  testing::ScratchDir dir;
  const std::filesystem::path mine = dir / "mine", theirs = dir / "theirs";
  EXPECT_EQ(refusal_of(mine), "");
  EXPECT_EQ(refusal_of(mine), "") << "the same process opens its folder twice";
  EXPECT_EQ(testing::read_file(mine / ".flowsim.lock"), std::to_string(::getpid()) + "\n");

  std::filesystem::create_directory(theirs);
  testing::write_file(theirs / ".flowsim.lock", "4242\n");
  const int other = ::open((theirs / ".flowsim.lock").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(refusal_of(theirs), "the export folder " + theirs.string() +
                                    " is in use by another run (process 4242): give each run "
                                    "a folder of its own");
  ::close(other);  // that program ends, and the kernel lets go of its lock
  EXPECT_EQ(refusal_of(theirs), "");
}

TEST(ExportFolder, ALinkToNothingIsSaidToBeOne) {
  testing::ScratchDir dir;
  std::filesystem::create_symlink(dir / "nowhere", dir / "out");
  EXPECT_EQ(refusal_of(dir / "out"),
            "the export folder " + (dir / "out").string() + " is a link to nothing");
  testing::write_file(dir / "file", "");
  EXPECT_EQ(refusal_of(dir / "file"),
            "the export folder " + (dir / "file").string() + " is not a folder");
}

}  // namespace
}  // namespace flowsim
