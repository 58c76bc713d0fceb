// Values and bodies changed from the screen while a run goes on: the live
// keys that step the viscosity and the driving speeds, and the cells painted
// with the mouse, both taken between two cycles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/program.hpp"

namespace flowsim {

// Between two cycles: the live key (keys::kLiveKeys) just read by the cycle's key test (an
// empty string for none), then the strokes the mouse or the key script left
// beside the key buffer. A run that gets neither is left exactly as it was.
void apply_live_changes(Program& p, std::string_view key);

// The panel's rows of the changed values ("NU   =", "SPEED="), the window
// title's text, and the warning of a time step above a limit of the setup
// check (empty when DELT is below them), for the values as they stand.
std::vector<std::string> live_value_rows(const SimulationState& s);
std::string live_value_title(const SimulationState& s);
std::string live_delt_warning(const SimulationState& s);

}  // namespace flowsim
