// The window's keys as the keyboard's poll results.
//
// Keys with a character arrive as text (with their case and the user's
// keyboard layout) and are typed as their code page 437 byte; keys without
// one arrive as key presses and are looked up in one table: Enter 13, Esc 27,
// Backspace 8, Tab 9, Ctrl with a letter its control code, and the cursor,
// page, editing and function keys as character 0 and the PC's scan code.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/field_picture.hpp"

namespace flowsim {

// The keys the window keeps for itself beyond the field view's and the
// pace's, for the list of keys (F1 or ?).
std::vector<KeyHelp> window_own_keys();

// The poll result of a key press, or an empty string when the key gives a
// character (it comes as text) or is not a key of the PC keyboard.
std::string key_for_keydown(SDL_Keycode sym, Uint16 mod);

// The poll results of a text event: one per character, characters without a
// code page 437 byte dropped.
std::vector<std::string> keys_for_text(std::string_view utf8);

}  // namespace flowsim
