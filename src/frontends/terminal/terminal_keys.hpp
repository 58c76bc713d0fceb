// The terminal's keys as the keyboard's poll results.
//
// One table turns the curses key codes (cursor, page, editing and function
// keys, already decoded from the terminal's escape sequences) into character 0
// and the PC's scan code; characters are typed as their code page 437 byte,
// Enter (CR or LF) as 13, Backspace (BS or DEL) as 8, Esc as 27, and control
// characters as themselves.
#pragma once

#include <string>

namespace flowsim {

// The poll result of one read of curses' wide-character input: `is_key_code`
// when the read returned a key code (KEY_UP ...) rather than a character.
// Empty for a key that the PC keyboard does not have.
std::string key_for_terminal(bool is_key_code, unsigned code);

}  // namespace flowsim
