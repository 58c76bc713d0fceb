#include "frontends/terminal/terminal_probe.hpp"

#include "frontends/terminal/curses.hpp"

// The terminal database's own interface, after curses; its macros (lines,
// columns ...) stay in this file.
#include <term.h>

namespace flowsim {

TerminalKind probe_terminal(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK)
    return TerminalKind::kUnknown;
  const char* cup = tigetstr("cup");
  const bool can_place = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return can_place ? TerminalKind::kUsable : TerminalKind::kCannotPlace;
}

}  // namespace flowsim
