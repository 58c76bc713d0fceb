// The standard 16-colour palette and code page 437.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace flowsim {

struct Rgb {
  std::uint8_t r, g, b;
};

// 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey,
// 8 dark grey, 9 light blue, 10 light green, 11 light cyan, 12 light red,
// 13 light magenta, 14 yellow, 15 bright white.
const std::array<Rgb, 16>& palette();

// The Unicode character that a code page 437 byte shows.
char32_t cp437_to_unicode(std::uint8_t code);
// The code page 437 byte for a Unicode character, or '?' when it has none.
std::uint8_t unicode_to_cp437(char32_t c);

// UTF-8 text of code page 437 bytes, and back.
std::string cp437_to_utf8(std::string_view bytes);
std::string utf8_to_cp437(std::string_view utf8);
void append_utf8(std::string& out, char32_t c);

}  // namespace flowsim
