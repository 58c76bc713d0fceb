// The boundary-condition pass.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

// Sets the boundary cells' U, V and P by the types WL, WR, WT, WB.
void boundary_conditions(SimulationState& s);

}  // namespace flowsim
