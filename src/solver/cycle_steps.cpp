#include "solver/cycle_steps.hpp"

#include "solver/boundary_conditions.hpp"
#include "solver/fast_solver.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver/tentative_velocity.hpp"

namespace flowsim::steps {

void tentative_velocity_step(SimulationState& s) {
  fast::tentative_velocity_step(s);
}

void boundary_conditions(SimulationState& s) {
  // One pass for every problem, solid cells and inflow sides included.
  flowsim::boundary_conditions(s);
}

void pressure_iteration(SimulationState& s) {
  // The fast iteration computes every problem, bodies and inflow sides included.
  fast::pressure_iteration(s);
}

void time_level_copy(SimulationState& s) {
  // A copy of every value, the same for every problem.
  fast::time_level_copy(s);
}

}  // namespace flowsim::steps
