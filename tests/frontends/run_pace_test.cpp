/*
 * Checks how function keys steer the pace of a run. Keys go in through take(), which says whether
 * the key was used, and the effect is read back as a frame time in seconds, a hold state and a
 * help line. plot_shown() is the other input: it reports a new plot, which ends a step begun with
 * F8.
 */
#include "frontends/run_pace.hpp"

#include <gtest/gtest.h>

namespace flowsim {
namespace {

const std::string kF5 = keys::extended(63), kF6 = keys::extended(64), kF7 = keys::extended(65),
                  kF8 = keys::extended(66);

TEST(RunPace, TakesOnlyItsOwnKeys) {
  RunPace pace;
  // Codes 62 and 67 lie just outside the accepted range of 63 to 66.
  for (const std::string& key :
       {std::string("a"), std::string("\x1b"), std::string("O"), keys::extended(60),
        keys::extended(62), keys::extended(67), keys::extended(72)})
    EXPECT_FALSE(pace.take(key)) << static_cast<int>(key.back());
  EXPECT_EQ(pace.changes(), 0u);
  for (const std::string& key : {kF5, kF6, kF7, kF8})
    EXPECT_TRUE(pace.take(key));
  EXPECT_EQ(pace.changes(), 4u);
}

TEST(RunPace, F6AndF7StepTheFrameTimeByHalvesAndDoublesDownToFullSpeed) {
  RunPace pace(0.05);
  EXPECT_DOUBLE_EQ(pace.frame().count(), 0.05);
  pace.take(kF6);
  EXPECT_DOUBLE_EQ(pace.frame().count(), 0.1);
  // Doubling from 0.1 reaches 6.4 after six presses; the seventh would give 12.8 and is held at
  // 10.
  for (int i = 0; i < 20; ++i)
    pace.take(kF6);
  EXPECT_DOUBLE_EQ(pace.frame().count(), 10) << "the slowest pace";
  RunPace fast(0.05);
  // Half of 0.00625 is below the smallest step, so it becomes 0, which stays 0.
  const double expected[] = {0.025, 0.0125, 0.00625, 0, 0};
  for (double seconds : expected) {
    fast.take(kF7);
    EXPECT_DOUBLE_EQ(fast.frame().count(), seconds);
  }
  // Doubling 0 would never leave it, so F6 re-enters at 0.00625.
  fast.take(kF6);
  EXPECT_DOUBLE_EQ(fast.frame().count(), 1.0 / 160) << "back from full speed";
  RunPace slow_option(30);
  slow_option.take(kF6);
  EXPECT_DOUBLE_EQ(slow_option.frame().count(), 30) << "an option beyond the ladder is kept";
}

TEST(RunPace, F5PausesAndGoesOnAndF8GoesOnToTheNextPlot) {
  RunPace pace;
  EXPECT_FALSE(pace.holds_the_run());
  pace.take(kF5);
  EXPECT_TRUE(pace.paused());
  EXPECT_TRUE(pace.holds_the_run());
  pace.take(kF8);
  EXPECT_FALSE(pace.holds_the_run()) << "the run goes on to its next plot";
  pace.plot_shown();
  EXPECT_TRUE(pace.holds_the_run()) << "and stops there";
  pace.take(kF5);
  EXPECT_FALSE(pace.paused());
  pace.take(kF8);  // a running run pauses at its next plot
  EXPECT_FALSE(pace.holds_the_run());
  pace.plot_shown();
  EXPECT_TRUE(pace.holds_the_run());
}

TEST(RunPace, TheLineOfHelpTellsTheKeysAndThePace) {
  RunPace pace(0.05);
  EXPECT_EQ(pace.help(), "F5 pause   F6 slower   F7 faster   F8 step   (each plot 0.05 s)");
  pace.take(kF5);
  EXPECT_EQ(pace.help(),
            "PAUSED   F5 go on   F8 next plot   F6 slower   F7 faster   (each plot 0.05 s)");
  // The paused text is the longer form, 77 characters here.
  EXPECT_LE(pace.help().size(), 80u) << "one row of the terminal";
  RunPace full(0);
  EXPECT_EQ(full.help(), "F5 pause   F6 slower   F7 faster   F8 step   (full speed)");
}

}  // namespace
}  // namespace flowsim
