#include "solver/boundary_conditions.hpp"

namespace flowsim {

void boundary_conditions(SimulationState&) {}

}  // namespace flowsim
