// Texts that come from outside the program (file names, option values, key
// scripts) and go back to a user in a message.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace flowsim {

// The length in bytes of the well-formed UTF-8 character at text[i], or 0
// when the bytes there are none: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point beyond U+10FFFF.
inline std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  const unsigned b = byte(0);
  if (b < 0x80)
    return 1;
  std::size_t n = 0;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0)
      low = 0xA0;  // overlong below
    if (b == 0xED)
      high = 0x9F;  // surrogates above
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0)
      low = 0x90;
    if (b == 0xF4)
      high = 0x8F;  // beyond U+10FFFF above
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high)
    return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF)
      return 0;
  }
  return n;
}

// A message as it may be written to a terminal: well-formed UTF-8 stays as it
// is, and each byte of a broken character or of a control character (an
// escape sequence would act on the terminal; the C1 controls U+0080 to U+009F
// too) is written \xNN. Line ends and tabs stay, for messages of more than one
// line.
inline std::string shown_text(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto escape = [&shown](unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    shown += escaped;
  };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8_length(text, i);
    const bool c0 = (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
    const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (n == 0 || c0 || c1) {
      // Every byte of it is shown, so that nothing of it reaches the terminal.
      const std::size_t bytes = c1 ? 2 : 1;
      for (std::size_t k = 0; k < bytes; ++k)
        escape(static_cast<unsigned char>(text[i + k]));
      i += bytes;
      continue;
    }
    shown.append(text.substr(i, n));
    i += n;
  }
  return shown;
}

}  // namespace flowsim
