// What the terminal database says about the terminal named by TERM, asked
// before curses takes the terminal over (curses keeps memory it never gives
// back when it is started on a terminal it does not know).
#pragma once

namespace flowsim {

enum class TerminalKind {
  kUsable,       // known, and can place its cursor
  kUnknown,      // not in the terminal database
  kCannotPlace,  // known, but cannot place its cursor (TERM=dumb)
};

// Looks TERM up for the terminal on `fd`.
TerminalKind probe_terminal(int fd);

}  // namespace flowsim
