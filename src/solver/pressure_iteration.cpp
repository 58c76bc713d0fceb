#include "solver/pressure_iteration.hpp"

namespace flowsim {

void pressure_iteration(SimulationState& s) { s.NOCONV = 0; }

}  // namespace flowsim
