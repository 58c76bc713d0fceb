// The explicit tentative velocity step and the time-level copy.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

// New U and V of the interior faces from UOLD, VOLD and P.
void tentative_velocity_step(SimulationState& s);
// The same for the rows first_J..last_J only.
void tentative_velocity_rows(SimulationState& s, int first_J, int last_J);
// UOLD = U and VOLD = V over the grid, boundary cells included.
void time_level_copy(SimulationState& s);

}  // namespace flowsim
