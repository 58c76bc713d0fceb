// Key scripts: a whole session typed from a file.
//
// Each character is typed as that key, except that line ends are skipped and
// tags in angle brackets stand for keys and actions: <Enter> <Esc> <Bksp>
// <Space> <Lt> <Up> <Down> <PgUp> <PgDn>, <Snap NAME> (write the screen as it
// stands when the next waiting read reaches it), and <Cycle N> (the key after
// it is typed when cycle N starts).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace flowsim {

struct ScriptItem {
  enum class Kind { kKey, kSnap, kCycleKey };
  Kind kind = Kind::kKey;
  std::string key;   // the poll result of the key (kKey, kCycleKey)
  std::string name;  // snapshot name (kSnap)
  int cycle = 0;     // the cycle that types the key (kCycleKey)
};

// Throws std::invalid_argument naming the offending tag.
std::vector<ScriptItem> parse_key_script(std::string_view utf8);

}  // namespace flowsim
