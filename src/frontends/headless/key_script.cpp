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

// The length in bytes of the UTF-8 character starting with byte b.
std::size_t utf8_length(unsigned char b) {
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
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
      const std::size_t n = utf8_length(static_cast<unsigned char>(c));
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
      // Any value of the 32-bit cycle counter.
      if (number.empty() || *end != '\0' || n < INT32_MIN || n > INT32_MAX)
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
