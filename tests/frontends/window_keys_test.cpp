#include "frontends/window/window_keys.hpp"

#include <gtest/gtest.h>

#include "platform/keyboard.hpp"

namespace flowsim {
namespace {

TEST(WindowKeys, KeysWithoutCharacterGiveThePollResults) {
  const struct {
    SDL_Keycode sym;
    Uint16 mod;
    std::string key;
  } cases[] = {
      {SDLK_RETURN, 0, "\r"},
      {SDLK_KP_ENTER, 0, "\r"},
      {SDLK_ESCAPE, 0, "\x1b"},
      {SDLK_BACKSPACE, 0, "\b"},
      {SDLK_TAB, 0, "\t"},
      {SDLK_UP, 0, keys::extended(72)},
      {SDLK_DOWN, 0, keys::extended(80)},
      {SDLK_PAGEUP, 0, keys::extended(73)},
      {SDLK_PAGEDOWN, 0, keys::extended(81)},
      {SDLK_LEFT, 0, keys::extended(75)},
      {SDLK_F1, 0, keys::extended(59)},
      {SDLK_F10, 0, keys::extended(68)},
      // The keypad's arrows count only with Num Lock off; with it on the
      // digit comes as text.
      {SDLK_KP_8, 0, keys::extended(72)},
      {SDLK_KP_3, 0, keys::extended(81)},
      {SDLK_KP_8, KMOD_NUM, ""},
      // Modifiers do not change the cursor keys.
      {SDLK_UP, KMOD_LSHIFT, keys::extended(72)},
      {SDLK_UP, KMOD_NUM, keys::extended(72)},
      {SDLK_c, KMOD_LCTRL, "\x03"},
      {SDLK_z, KMOD_RCTRL, "\x1a"},
      // AltGr (Ctrl+Alt) types text, not a control code.
      {SDLK_q, KMOD_LCTRL | KMOD_RALT, ""},
      // Keys with a character come as text; modifiers alone are no keys.
      {SDLK_a, 0, ""},
      {SDLK_SPACE, 0, ""},
      {SDLK_LSHIFT, KMOD_LSHIFT, ""},
      {SDLK_CAPSLOCK, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_for_keydown(c.sym, c.mod), c.key) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
}

TEST(WindowKeys, TextIsTypedAsCodePage437Bytes) {
  const struct {
    std::string utf8;
    std::vector<std::string> keys;
  } cases[] = {
      {"a", {"a"}},
      {"A", {"A"}},
      {" ", {" "}},
      {"?", {"?"}},
      {"\xC3\xA9", {"\x82"}},        // e acute is byte 130
      {"\xC3\xA4x", {"\x84", "x"}},  // two characters in one event
      {"\xE2\x82\xAC", {}},          // the euro sign has no byte
      {"\xF0\x9F\x98\x80", {}},      // nor has an emoji
      {"\xE2\x98\xBA", {}},          // a glyph of the control range is no typed key
  };
  for (const auto& c : cases)
    EXPECT_EQ(keys_for_text(c.utf8), c.keys) << c.utf8;
}

}  // namespace
}  // namespace flowsim
