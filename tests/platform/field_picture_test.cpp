#include "platform/field_picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/scripted_machine.hpp"

namespace flowsim {
namespace {

using testing::test_font;

void write_at(Screen& screen, int row, int col, std::string_view text) {
  screen.locate(row, col);
  screen.print(text);
}

// The plot screen with its command area as the plot and the menu write it.
Screen plot_screen(const std::vector<std::string>& entries) {
  Screen screen{test_font()};
  screen.set_graphics_mode();
  screen.show_cursor(false);
  write_at(screen, 19, 60, "COMMANDS:");
  int row = 20;
  for (const std::string& entry : entries)
    write_at(screen, row++, 60, entry);
  return screen;
}

// The cue and the program's keys follow the command area: the menu after a
// run, a held plot (only the options entry, and the program waiting), a run
// going on, and a screen with a line being typed.
TEST(FieldPicture, TheCueAndTheListFollowTheScreensCommandArea) {
  const std::vector<std::string> menu = {"(E)nd           ", "(C)ontinue", "(S)ave", "(A)lter"};
  const struct {
    const char* name;
    Screen screen;
    bool waiting;
    std::string cue;
    std::string last_key;  // the last key of the list
  } cases[] = {
      {"menu", plot_screen(menu), true, "Run ended: (E)nd (C)ontinue (S)ave (A)lter", "A"},
      {"held plot", plot_screen({"(O)ptions"}), true, "Plot held: C goes on, Esc stops the run",
       "C Esc"},
      {"running", plot_screen({"(O)ptions"}), false, "", "Esc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen_cue(c.screen, c.waiting), c.cue);
    const std::vector<KeyHelp> list = screen_key_list(c.screen, true, {{"X", "x"}}, !c.waiting);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().keys, "F2");
    EXPECT_EQ(list.back().keys, c.last_key);
    // The live keys are named while the run goes on, and only then.
    const bool live_named =
        std::any_of(list.begin(), list.end(), [](const KeyHelp& key) { return key.keys == "[ ]"; });
    EXPECT_EQ(live_named, !c.waiting);
  }
  EXPECT_EQ(command_area_keys(plot_screen(menu)),
            (std::vector<KeyHelp>{{"E", "End"}, {"C", "Continue"}, {"S", "Save"}, {"A", "Alter"}}));
  // The menu's multigrid offer adds its key to the cue.
  Screen offer = plot_screen(menu);
  write_at(offer, 2, 1, "For grids this large, press M to run again with multigrid");
  EXPECT_EQ(screen_cue(offer, true), "Run ended: (E)nd (C)ontinue (S)ave (A)lter (M)ultigrid");
  EXPECT_EQ(screen_key_list(offer, false, {}, false).back().keys, "M");
  // A line being typed (the Continue dialogue) waits for no key of the area.
  Screen typing = plot_screen(menu);
  typing.show_cursor(true);
  EXPECT_EQ(screen_cue(typing, true), "");
}

}  // namespace
}  // namespace flowsim
