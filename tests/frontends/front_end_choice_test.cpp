// The program's choice of front end and its options, through the built
// program: here standard input and output are not a terminal, and the
// display variables are removed so that no window opens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.hpp"

namespace flowsim {
namespace {

class FrontEndChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
      unsetenv(name);
  }
  testing::ScratchDir dir;
};

TEST_F(FrontEndChoiceTest, WithoutDisplayOrTerminalItSaysHowToRunHeadless) {
  const auto result = testing::run_flowsim(dir.path(), "");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.stderr_.find("there is no display for a window, and standard\ninput and "
                                "output are not a terminal"),
            std::string::npos)
      << result.stderr_;
  EXPECT_NE(result.stderr_.find("  flowsim --headless --keys FILE [--snapshots DIR]\n"),
            std::string::npos)
      << result.stderr_;
}

TEST_F(FrontEndChoiceTest, AForcedFrontEndThatCannotRunSaysWhy) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--ui=terminal", "flowsim: standard input and output are not a terminal\n"},
      {"--ui terminal", "flowsim: standard input and output are not a terminal\n"},
      // Not SDL's invisible stand-in for a display either.
      {"--ui=window", "flowsim: cannot open a window: no display was found\n"},
  };
  for (const auto& c : cases) {
    const auto result = testing::run_flowsim(dir.path(), c.args);
    EXPECT_EQ(result.status, 2) << c.args;
    // SDL's probing of the display systems may have its say first.
    EXPECT_NE(result.stderr_.find(c.says), std::string::npos) << c.args << ": " << result.stderr_;
  }
}

TEST_F(FrontEndChoiceTest, AWindowOpensWhereAVideoDriverIsNamed) {
  // Under SDL's dummy driver the window opens and the program waits for keys
  // that never come; a terminate signal then ends it cleanly.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The program runs in the background with its own standard error; the
  // status is that of the program, or 99 when it had ended before the signal.
  const auto err = dir / "err.txt";
  const auto result = testing::run_flowsim(
      dir.path(), "2>'" + err.string() +
                      "' & pid=$!; sleep 1; kill -TERM $pid || exit 99; wait $pid; s=$?; "
                      "(exit $s)");
  EXPECT_EQ(result.status, 143);
  EXPECT_EQ(testing::read_file(err), "");
}

// Whatever sound system SDL finds or fails to find (this machine has no sound
// card), the terminal that started the window hears nothing of it.
TEST_F(FrontEndChoiceTest, AWindowWithoutASoundCardSaysNothing) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  unsetenv("SDL_AUDIODRIVER");
  const auto err = dir / "err.txt";
  const auto result = testing::run_flowsim(
      dir.path(), "2>'" + err.string() +
                      "' & pid=$!; sleep 1; kill -TERM $pid || exit 99; wait $pid; s=$?; "
                      "(exit $s)");
  EXPECT_EQ(result.status, 143);
  EXPECT_EQ(testing::read_file(err), "");
}

TEST_F(FrontEndChoiceTest, BadOptionsAreUsageErrors) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--ui=tv", "flowsim: --ui is window, terminal, headless or auto, not tv"},
      {"--scale 0", "flowsim: --scale is a whole number from 1 to 8, not 0"},
      {"--scale=9", "flowsim: --scale is a whole number from 1 to 8, not 9"},
      {"--scale 2x", "flowsim: --scale is a whole number from 1 to 8, not 2x"},
      {"--scale", "flowsim: --scale needs a value"},
      {"--aspect 16:9", "flowsim: --aspect is true, 4:3 or 1:1, not 16:9"},
      {"--pace=-1", "flowsim: --pace is a number of seconds from 0 to 60, not -1"},
      {"--pace 61", "flowsim: --pace is a number of seconds from 0 to 60, not 61"},
      {"--pace=fast", "flowsim: --pace is a number of seconds from 0 to 60, not fast"},
      {"--pace=nan", "flowsim: --pace is a number of seconds from 0 to 60, not nan"},
      {"--keys keys.txt", "flowsim: --keys belongs to a headless run: add --headless"},
      {"--ui=headless", "flowsim: --headless needs --keys FILE"},
      // Options that would do nothing where they are given.
      {"--batch FLOW --pace=0",
       "flowsim: --batch runs without a screen or key script: leave "
       "out --pace"},
      {"--batch FLOW --field-view",
       "flowsim: --field-view in a batch run writes its pictures "
       "beside the exported files: add --export DIR"},
      {"--field-size 320x200",
       "flowsim: --field-size is the size of the field view's pictures: "
       "add --field-view"},
  };
  for (const auto& c : cases) {
    const auto result = testing::run_flowsim(dir.path(), c.args);
    EXPECT_EQ(result.status, 2) << c.args;
    EXPECT_EQ(result.stderr_.rfind(c.says, 0), 0u) << c.args << ": " << result.stderr_;
    EXPECT_NE(result.stderr_.find("usage: flowsim"), std::string::npos) << c.args;
  }
}

TEST_F(FrontEndChoiceTest, HeadlessRunsInEverySpelling) {
  // The script types the space bar of the title; the setup then waits for a
  // key that the script does not have.
  testing::write_file(dir / "keys.txt", "<Space>");
  for (const char* ui : {"--headless", "--ui=headless", "--ui headless"}) {
    const auto result =
        testing::run_flowsim(dir.path(), std::string(ui) + " --keys keys.txt --scale 3");
    EXPECT_EQ(result.status, 3) << ui << ": " << result.stderr_;
    EXPECT_EQ(result.stderr_, "flowsim: key script ended while waiting for a key\n") << ui;
  }
}

}  // namespace
}  // namespace flowsim
