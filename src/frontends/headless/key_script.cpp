#include "frontends/headless/key_script.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "platform/keyboard.hpp"
#include "platform/palette.hpp"

namespace flowsim {
namespace {

bool named_key(std::string_view tag, std::string& key) {
  struct Named {
    std::string_view name;
    std::string key;
  };
  static const Named kNamed[] = {
      {"Enter", std::string(1, keys::kEnter)},
      {"Esc", std::string(1, keys::kEsc)},
      {"Bksp", std::string(1, keys::kBackspace)},
      {"Space", " "},
      {"Lt", "<"},
      {"Up", keys::extended(keys::kScanUp)},
      {"Down", keys::extended(keys::kScanDown)},
      {"PgUp", keys::extended(keys::kScanPageUp)},
      {"PgDn", keys::extended(keys::kScanPageDown)},
      {"End", keys::extended(keys::kScanEnd)},
      {"F10", keys::extended(keys::kScanF10)},
  };
  for (const auto& n : kNamed) {
    if (tag == n.name) {
      key = n.key;
      return true;
    }
  }
  return false;
}

// The length in bytes of the well-formed UTF-8 character at text[i], or 0
// when the bytes there are none: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point beyond U+10FFFF.
std::size_t utf8_length(std::string_view text, std::size_t i) {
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

// "line L, column C" of byte i: lines end at LF, columns count characters.
std::string position_of(std::string_view text, std::size_t i) {
  long line = 1, column = 1;
  for (std::size_t k = 0; k < i; ++k) {
    if (text[k] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::vector<ScriptItem> parse_key_script(std::string_view text) {
  std::vector<ScriptItem> items;
  bool pending_cycle = false;
  int cycle = 0;
  auto add_key = [&](std::string key) {
    ScriptItem item;
    item.kind = pending_cycle ? ScriptItem::Kind::kCycleKey : ScriptItem::Kind::kKey;
    item.key = std::move(key);
    item.cycle = cycle;
    items.push_back(std::move(item));
    pending_cycle = false;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '<') {
      // A broken character is reported where it stands: read on, it would
      // swallow the bytes behind it, and with them the next tag.
      const std::size_t n = utf8_length(text, i);
      if (n == 0)
        throw std::invalid_argument("invalid UTF-8 in key script at " + position_of(text, i));
      add_key(utf8_to_cp437(text.substr(i, n)));
      i += n;
      continue;
    }
    const std::size_t close = text.find('>', i);
    if (close == std::string_view::npos)
      throw std::invalid_argument("unclosed tag in key script (type < as <Lt>)");
    const std::string_view tag = text.substr(i + 1, close - i - 1);
    i = close + 1;
    std::string key;
    if (named_key(tag, key)) {
      add_key(key);
    } else if (tag.starts_with("Snap ") && tag.size() > 5) {
      if (pending_cycle)
        throw std::invalid_argument("<Cycle N> must be followed by a key");
      const std::string name(tag.substr(5));
      if (name.find('/') != std::string::npos || name == "." || name == "..")
        throw std::invalid_argument("snapshot name must be a plain name: " + name);
      ScriptItem item;
      item.kind = ScriptItem::Kind::kSnap;
      item.name = name;
      items.push_back(std::move(item));
    } else if (tag.starts_with("Cycle ")) {
      if (pending_cycle)
        throw std::invalid_argument("<Cycle N> must be followed by a key");
      const std::string number(tag.substr(6));
      char* end = nullptr;
      const long n = std::strtol(number.c_str(), &end, 10);
      // Any value of the 32-bit cycle counter, read to the end of the tag: a
      // NUL byte inside it must not cut the number short.
      if (number.empty() || end != number.c_str() + number.size() || n < INT32_MIN || n > INT32_MAX)
        throw std::invalid_argument("bad cycle number in <" + std::string(tag) + ">");
      pending_cycle = true;
      cycle = static_cast<int>(n);
    } else {
      throw std::invalid_argument("unknown tag <" + std::string(tag) + "> in key script");
    }
  }
  if (pending_cycle)
    throw std::invalid_argument("<Cycle N> at the end of the key script");
  return items;
}

}  // namespace flowsim
