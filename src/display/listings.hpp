// The input listing and the output listing.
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
