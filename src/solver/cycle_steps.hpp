// The solver steps as the run loop calls them (through advance_cycle): the
// fast form of each step, for every problem, solid cells and inflow sides
// included.
//
// Each step's statements are written once, as a template over a set of
// lanes; the plain steps (tentative_velocity.hpp, boundary_conditions.hpp,
// pressure_iteration.hpp) are its one-lane form in the plain order, and stay
// the definition of every result: the fast forms change only the order of
// independent cells and the memory layout, never an operation.
#pragma once

#include "solver/state.hpp"

namespace flowsim::steps {

void tentative_velocity_step(SimulationState& s);
void boundary_conditions(SimulationState& s);
void pressure_iteration(SimulationState& s);
void time_level_copy(SimulationState& s);

}  // namespace flowsim::steps
