#include "frontends/terminal/terminal_keys.hpp"

#include <gtest/gtest.h>

#include "frontends/terminal/curses.hpp"
#include "platform/keyboard.hpp"

namespace flowsim {
namespace {

TEST(TerminalKeys, KeyCodesAndCharactersGiveThePollResults) {
  const struct {
    bool is_key_code;
    unsigned code;
    std::string key;
  } cases[] = {
      {true, KEY_UP, keys::extended(72)},
      {true, KEY_DOWN, keys::extended(80)},
      {true, KEY_PPAGE, keys::extended(73)},
      {true, KEY_NPAGE, keys::extended(81)},
      {true, KEY_HOME, keys::extended(71)},
      {true, KEY_F(1), keys::extended(59)},
      {true, KEY_BACKSPACE, "\b"},
      {true, KEY_ENTER, "\r"},
      {true, KEY_MOUSE, ""},
      {true, KEY_F(20), ""},
      // Terminals send CR or LF for Enter, DEL or BS for Backspace.
      {false, '\r', "\r"},
      {false, '\n', "\r"},
      {false, 127, "\b"},
      {false, 8, "\b"},
      {false, 27, "\x1b"},
      {false, 3, "\x03"},
      {false, 'c', "c"},
      {false, 'C', "C"},
      {false, ' ', " "},
      {false, '?', "?"},
      {false, 0xE9, "\x82"},  // e acute
      {false, 0x20AC, ""},    // the euro sign has no code page 437 byte
      {false, 0x263A, ""},    // a glyph of the control range is no typed key
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_for_terminal(c.is_key_code, c.code), c.key)
        << (c.is_key_code ? "key code " : "character ") << c.code;
}

// The keys tested above are told apart from the characters: a key code that
// happens to equal a character's code is not that character.
TEST(TerminalKeys, AKeyCodeIsNeverTakenForACharacter) {
  EXPECT_EQ(key_for_terminal(true, 'A'), "");
  EXPECT_EQ(key_for_terminal(false, KEY_UP), "");
}

}  // namespace
}  // namespace flowsim
