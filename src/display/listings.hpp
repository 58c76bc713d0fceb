// The input listing and the output listing.
//
// Printer lines end with CR LF. Both headings start with 18 blanks and byte 14,
// which selects double-width print for the rest of the line on printers that
// know it. When the printer cannot be opened or written, the listing shows the
// error's message on the screen, printing stays off for the rest of the run
// (DisplayState::printer_off, cleared by the driver at every new run) and the
// run goes on.
#pragma once

#include "display/plot.hpp"
#include "platform/machine.hpp"
#include "solver/state.hpp"

namespace flowsim {

// Every input variable on the printer.
void input_listing(Machine& machine, const SimulationState& s, DisplayState& d);
// TIME, CYCLE, ITER and every cell's I, J, U, V, P on the screen, and on the
// printer unless HDCPY is exactly "N"; advances PRT by PRTDT.
void output_listing(Machine& machine, SimulationState& s, DisplayState& d);

}  // namespace flowsim
