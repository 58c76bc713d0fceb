// The restart file RESTART.DAT: one line per cell with I, J, U, V, P.
#pragma once

#include "driver/program.hpp"

namespace flowsim {

// Reads RESTART.DAT into U, V and P and reports on the screen. True when the
// file was read; false when it could not be (the message stands on the screen
// and the fields are as they were), so the restart question is asked again.
bool read_restart_with_report(Program& p);

}  // namespace flowsim
