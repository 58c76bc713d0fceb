#include "frontends/front_end_support.hpp"

#include <gtest/gtest.h>

#include "support/scripted_machine.hpp"

#include <csignal>

namespace flowsim {
namespace {

using std::chrono::milliseconds;

TEST(PresentPacer, PresentsOnlyChangesAndAtMostOnceAnInterval) {
  PresentPacer pacer(milliseconds(16));
  const SteadyClock::time_point t0 = SteadyClock::now();
  EXPECT_TRUE(pacer.due(5, false, t0)) << "nothing shown yet";
  pacer.presented(5, false, t0);
  EXPECT_FALSE(pacer.due(5, false, t0 + milliseconds(100))) << "no change, no present";
  EXPECT_TRUE(pacer.stale(6, false));
  EXPECT_FALSE(pacer.due(6, false, t0 + milliseconds(10))) << "too soon after the last";
  EXPECT_EQ(pacer.until_allowed(t0 + milliseconds(10)), milliseconds(6));
  EXPECT_TRUE(pacer.due(6, false, t0 + milliseconds(16)));
  EXPECT_TRUE(pacer.due(5, true, t0 + milliseconds(16))) << "the cursor blinked";
  pacer.invalidate();
  EXPECT_TRUE(pacer.due(5, false, t0 + milliseconds(16))) << "after an expose";
}

TEST(CursorBlink, TurnsEveryHalfPeriod) {
  const SteadyClock::time_point t{milliseconds(267 * 10)};
  EXPECT_TRUE(cursor_blink_on(t));
  EXPECT_TRUE(cursor_blink_on(t + milliseconds(266)));
  EXPECT_FALSE(cursor_blink_on(t + milliseconds(267)));
  EXPECT_EQ(until_blink_turns(t + milliseconds(200)), milliseconds(67));
}

TEST(TuneLength, CountsSoundAndSilenceOfEveryNote) {
  EXPECT_EQ(tune_length({{800.0, 0.25, 0.0}, {0.0, 0.0, 0.1}, {440.0, 0.0105, 0.0}}),
            milliseconds(361));
  EXPECT_EQ(tune_length({}), milliseconds(0));
}

TEST(StopSignal, EndsTheProgramAtTheNextReadWithTheShellsStatus) {
  stop_signal::install();
  EXPECT_NO_THROW(stop_signal::act_on_pending());
  std::raise(SIGTERM);
  try {
    stop_signal::act_on_pending();
    ADD_FAILURE() << "no ProgramExit";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 128 + SIGTERM);
  }
  EXPECT_NO_THROW(stop_signal::act_on_pending()) << "acted on once";
  stop_signal::uninstall();
}

}  // namespace
}  // namespace flowsim

namespace flowsim {
namespace {

// Keys typed during the run reach the read that follows a redraw, so the
// options key pressed while a plot is shown reaches that plot's read.
TEST(RunTypeahead, HoldsKeysTypedDuringTheRunUntilTheNextPlotButPassesEscAtOnce) {
  Screen screen(testing::test_font());
  Keyboard keyboard;
  RunTypeahead gate;
  gate.at_run_read(keyboard, screen);

  gate.typed(keyboard, "x", true);
  gate.typed(keyboard, "o", true);     // the latest key typed counts
  gate.at_run_read(keyboard, screen);  // the key test of a cycle that did not plot
  EXPECT_TRUE(keyboard.empty());
  screen.set_graphics_mode();          // a plot starts a new picture
  gate.at_run_read(keyboard, screen);  // the plot's options read
  EXPECT_EQ(keyboard.take(), "o");
  EXPECT_TRUE(keyboard.empty());

  gate.typed(keyboard, "\x1b", true);
  EXPECT_EQ(keyboard.take(), "\x1b");  // Esc stops the run at the next key test
  gate.typed(keyboard, "]", true);
  EXPECT_EQ(keyboard.take(), "]");  // a live key too goes to the next key test

  gate.typed(keyboard, "x", true);
  gate.typed(keyboard, "e", true);
  gate.at_wait(keyboard);  // the run ended: its last key goes to the waiting read
  EXPECT_EQ(keyboard.take(), "e");
  EXPECT_TRUE(keyboard.empty());
  screen.print("menu");
  gate.at_run_read(keyboard, screen);
  EXPECT_TRUE(keyboard.empty());

  gate.typed(keyboard, "e", false);  // typed at a wait: straight in
  EXPECT_EQ(keyboard.take(), "e");
}

// A listing clears the plot and writes its lines, and the cycles after it
// test for Esc only: a key typed before or during it must wait for the plot.
TEST(RunTypeahead, AKeyTypedAroundAListingWaitsForTheNextPlot) {
  Screen screen(testing::test_font());
  Keyboard keyboard;
  RunTypeahead gate;
  screen.set_graphics_mode();
  gate.at_run_read(keyboard, screen);  // the first plot's options read

  gate.typed(keyboard, "o", true);     // while the plot stands
  gate.at_run_read(keyboard, screen);  // key tests of cycles that do not plot
  screen.clear();                      // the screen listing
  screen.print_line(" I   J    U           V           P");
  gate.at_run_read(keyboard, screen);  // the key test of the cycle after it
  EXPECT_TRUE(keyboard.empty()) << "a key test would drop it";
  gate.typed(keyboard, "O", true);  // typed again while the listing stands
  gate.at_run_read(keyboard, screen);
  EXPECT_TRUE(keyboard.empty());
  screen.set_graphics_mode();  // the next plot
  gate.at_run_read(keyboard, screen);
  EXPECT_EQ(keyboard.take(), "O");
  EXPECT_TRUE(keyboard.empty());
}

// While a plot is held for its frame time the run stands in the plot's
// options read, which would drop an Esc: it goes to the key test after it.
TEST(RunTypeahead, AnEscTypedWhileAPlotIsHeldGoesToTheNextKeyTest) {
  Screen screen(testing::test_font());
  Keyboard keyboard;
  RunTypeahead gate;
  screen.set_graphics_mode();  // a plot
  EXPECT_TRUE(gate.plot_read(screen));
  gate.holding_plot(true);
  gate.typed(keyboard, "\x1b", true);
  gate.holding_plot(false);
  gate.at_run_read(keyboard, screen);  // the plot's options read
  EXPECT_TRUE(keyboard.empty());
  EXPECT_FALSE(gate.plot_read(screen));
  gate.at_run_read(keyboard, screen);  // the key test of the next cycle
  EXPECT_EQ(keyboard.take(), "\x1b");
  gate.at_run_read(keyboard, screen);
  EXPECT_TRUE(keyboard.empty()) << "only once";
}

}  // namespace
}  // namespace flowsim
