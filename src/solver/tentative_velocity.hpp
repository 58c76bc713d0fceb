// The explicit tentative velocity step and the time-level copy.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

// New U and V of the interior faces from UOLD, VOLD and P.
void tentative_velocity_step(SimulationState& s);
// UOLD = U and VOLD = V over the grid, boundary cells included.
void time_level_copy(SimulationState& s);

}  // namespace flowsim
