// The key-script parser under arbitrary bytes.
#include <stdexcept>

#include "frontends/headless/key_script.hpp"
#include "fuzz/fuzz_checks.hpp"

namespace flowsim::fuzz {

std::string check_key_script(std::string_view bytes) {
  std::vector<ScriptItem> items;
  try {
    items = parse_key_script(bytes);
  } catch (const std::invalid_argument& e) {
    return std::string_view(e.what()).empty() ? "refused without a reason" : "";
  }
  // Each tag but <Cycle N> is one item, and so is each character outside the
  // tags (line ends aside): a character that swallowed what follows it, a tag
  // included, would leave fewer. Counted on the bytes: a character is a byte
  // that does not continue a UTF-8 sequence, and < and > never continue one.
  std::size_t expected = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '<') {
      const std::size_t close = bytes.find('>', i);
      if (close == std::string_view::npos)
        return "an unclosed tag was accepted";
      if (!bytes.substr(i + 1, close - i - 1).starts_with("Cycle "))
        ++expected;
      i = close;
    } else if (b != '\r' && b != '\n' && (b & 0xC0) != 0x80) {
      ++expected;
    }
  }
  if (items.size() != expected)
    return "the items do not match the characters and tags of the script";
  for (const ScriptItem& item : items) {
    switch (item.kind) {
      case ScriptItem::Kind::kKey:
      case ScriptItem::Kind::kCycleKey:
        // One character, or character 0 and a scan code: what a poll returns.
        if (item.key.empty() || item.key.size() > 2 || (item.key.size() == 2 && item.key[0] != 0))
          return "a key that no poll returns";
        if (item.cycle < -32768 || item.cycle > 32767)
          return "a cycle outside the counter's range";
        break;
      case ScriptItem::Kind::kSnap:
        if (item.name.empty() || item.name.find('/') != std::string::npos || item.name == "." ||
            item.name == "..")
          return "a snapshot name that is not a plain name";
        break;
    }
  }
  return {};
}

}  // namespace flowsim::fuzz
