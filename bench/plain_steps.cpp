// The program with the plain reference loops in place of the fast solver
// steps, for the benchmarks' whole runs side by side: the steps that the
// cycle loop calls, each the plain loop it stands for. Linked before the
// solver library, these definitions are the ones the program takes, and the
// fast steps' objects are never linked in.
#include "solver/boundary_conditions.hpp"
#include "solver/fast_solver.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver/tentative_velocity.hpp"

namespace flowsim::fast {

void tentative_velocity_step(SimulationState& s) {
  flowsim::tentative_velocity_step(s);
}

void tentative_velocity_rows(SimulationState& s, Lanes, int first_J, int last_J) {
  flowsim::tentative_velocity_rows(s, first_J, last_J);
}

void boundary_conditions(SimulationState& s) {
  flowsim::boundary_conditions(s);
}

void pressure_iteration(SimulationState& s) {
  flowsim::pressure_iteration(s);
}

void time_level_copy(SimulationState& s) {
  flowsim::time_level_copy(s);
}

}  // namespace flowsim::fast
