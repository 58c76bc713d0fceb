// The pressure iteration that drives every iterated cell's divergence below EPSI.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

void pressure_iteration(SimulationState& s);

}  // namespace flowsim
