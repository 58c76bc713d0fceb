#include "frontends/terminal/terminal_keys.hpp"

#include "frontends/terminal/curses.hpp"
#include "platform/keyboard.hpp"
#include "platform/palette.hpp"

namespace flowsim {
namespace {

struct KeyEntry {
  int key_code;   // the curses code
  int code;       // the character, or the scan code when `extended`
  bool extended;  // typed as character 0 and the scan code
};

const KeyEntry kKeys[] = {
    {KEY_UP, keys::kScanUp, true},
    {KEY_DOWN, keys::kScanDown, true},
    {KEY_PPAGE, keys::kScanPageUp, true},
    {KEY_NPAGE, keys::kScanPageDown, true},
    {KEY_LEFT, 75, true},
    {KEY_RIGHT, 77, true},
    {KEY_HOME, 71, true},
    {KEY_END, 79, true},
    {KEY_IC, 82, true},
    {KEY_DC, 83, true},
    {KEY_F(1), 59, true},
    {KEY_F(2), 60, true},
    {KEY_F(3), 61, true},
    {KEY_F(4), 62, true},
    {KEY_F(5), 63, true},
    {KEY_F(6), 64, true},
    {KEY_F(7), 65, true},
    {KEY_F(8), 66, true},
    {KEY_F(9), 67, true},
    {KEY_F(10), 68, true},
    {KEY_F(11), 133, true},
    {KEY_F(12), 134, true},
    // The keypad's centre key and its corners in application mode.
    {KEY_A1, 71, true},
    {KEY_A3, keys::kScanPageUp, true},
    {KEY_C1, 79, true},
    {KEY_C3, keys::kScanPageDown, true},
    {KEY_BACKSPACE, keys::kBackspace, false},
    {KEY_ENTER, keys::kEnter, false},
};

}  // namespace

std::string key_for_terminal(bool is_key_code, unsigned code) {
  if (is_key_code) {
    for (const KeyEntry& k : kKeys) {
      if (static_cast<unsigned>(k.key_code) != code)
        continue;
      return k.extended ? keys::extended(k.code) : std::string(1, static_cast<char>(k.code));
    }
    return {};
  }
  if (code == '\r' || code == '\n')
    return std::string(1, keys::kEnter);
  if (code == 127 || code == 8)
    return std::string(1, keys::kBackspace);
  if (code < 32)
    return std::string(1, static_cast<char>(code));  // Esc, Tab and the Ctrl letters
  const std::uint8_t byte = unicode_to_cp437(static_cast<char32_t>(code));
  if (byte == '?' && code != '?')
    return {};  // a character that code page 437 lacks
  if (byte < 32)
    return {};
  return std::string(1, static_cast<char>(byte));
}

}  // namespace flowsim
