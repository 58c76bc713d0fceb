// The solver steps as the run loop calls them: the fast steps for the
// problems they were built for, the plain steps for the rest.
//
// The fast steps give the plain steps' results to the last bit on the
// rectangle with the side types 0 to 5 and 8 to 255. Solid cells and the
// inflow sides (types 6 and 7) exist only in the plain steps, so a problem
// with either runs those. The choice is made here and nowhere else.
#pragma once

#include "solver/state.hpp"

namespace flowsim::steps {

// Whether the fast steps can run this problem.
bool fast_steps_fit(const SimulationState& s);

void tentative_velocity_step(SimulationState& s);
void boundary_conditions(SimulationState& s);
void pressure_iteration(SimulationState& s);
void time_level_copy(SimulationState& s);

}  // namespace flowsim::steps
