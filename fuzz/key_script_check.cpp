// The key-script parser under arbitrary bytes.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <vector>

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
  std::vector<std::string_view> cycle_tags;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '<') {
      const std::size_t close = bytes.find('>', i);
      if (close == std::string_view::npos)
        return "an unclosed tag was accepted";
      const std::string_view tag = bytes.substr(i + 1, close - i - 1);
      if (tag.starts_with("Cycle "))
        cycle_tags.push_back(tag.substr(6));
      else
        ++expected;
      i = close;
    } else if (b != '\r' && b != '\n' && (b & 0xC0) != 0x80) {
      ++expected;
    }
  }
  if (items.size() != expected)
    return "the items do not match the characters and tags of the script";
  // Each <Cycle N> tags the key after it with N: the whole tag text is the
  // number (blanks and a plus sign before it aside), a byte it does not read
  // would be a tag taken for another.
  std::size_t next_cycle = 0;
  for (const ScriptItem& item : items) {
    if (item.kind == ScriptItem::Kind::kCycleKey) {
      if (next_cycle == cycle_tags.size())
        return "a cycle-tagged key without its tag";
      std::string_view text = cycle_tags[next_cycle++];
      while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
      if (text.starts_with('+'))
        text.remove_prefix(1);
      int n = 0;
      const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (err != std::errc() || end != text.data() + text.size() || n != item.cycle)
        return "a cycle that is not its tag's number";
    }
    switch (item.kind) {
      case ScriptItem::Kind::kKey:
      case ScriptItem::Kind::kCycleKey:
        // A mouse stroke: cells of whole numbers from 0 on, and no key.
        if (item.stroke) {
          if (!item.key.empty() ||
              std::min({item.stroke->x0, item.stroke->y0, item.stroke->x1, item.stroke->y1}) < 0)
            return "a stroke that no mouse makes";
          break;
        }
        // One character, or character 0 and a scan code: what a poll returns.
        if (item.key.empty() || item.key.size() > 2 || (item.key.size() == 2 && item.key[0] != 0))
          return "a key that no poll returns";
        break;
      case ScriptItem::Kind::kSnap:
        if (item.name.empty() || item.name.find('/') != std::string::npos || item.name == "." ||
            item.name == "..")
          return "a snapshot name that is not a plain name";
        break;
    }
  }
  if (next_cycle != cycle_tags.size())
    return "a <Cycle N> that tags no key";
  return {};
}

}  // namespace flowsim::fuzz
