// Whole sessions: the real program driven by key scripts through the headless
// front end, checking the screens by row and column and the files written.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.hpp"

namespace flowsim {
namespace {

using testing::read_file;
using testing::run_headless;
using testing::ScratchDir;
using testing::snapshot_row;

TEST(Session, TheTitleScreenSnapshotAndTheEndOfTheScript) {
  ScratchDir dir;
  const auto result = run_headless(dir.path(), "<Snap title><Space>");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.stderr_, "flowsim: key script ended while waiting for a key\n");
  const auto txt = dir / "snaps" / "title.txt";
  EXPECT_EQ(snapshot_row(txt, 5), "  QUORVANE LIBRARY                      ");
  EXPECT_EQ(
      snapshot_row(txt, 4), "    " + [] {
        std::string line;
        for (int i = 0; i < 30; ++i)
          line += "\u2550";
        return line;
      }() + "      ");
  EXPECT_EQ(snapshot_row(txt, 23), "    (Press space bar to continue)       ");
  EXPECT_TRUE(std::filesystem::exists(dir / "snaps" / "title.png"));
}

TEST(Session, OptionsAndTheirErrors) {
  ScratchDir dir;
  EXPECT_EQ(testing::run_flowsim(dir.path(), "--help").status, 0);
  EXPECT_EQ(testing::run_flowsim(dir.path(), "--version").status, 0);
  const auto unknown = testing::run_flowsim(dir.path(), "--bogus");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.stderr_.find("usage:"), std::string::npos);
  const auto bad_script = run_headless(dir.path(), "<Nope>");
  EXPECT_EQ(bad_script.status, 2);
  EXPECT_NE(bad_script.stderr_.find("<Nope>"), std::string::npos);
}

}  // namespace
}  // namespace flowsim
