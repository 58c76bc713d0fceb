// Cells that the flow does not enter. The field view draws them solid and
// stops streamlines at them. No setup has obstacles yet, so no cell is solid;
// this is the one place that will say which are.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

inline bool solid_cell(const SimulationState& /*s*/, int /*I*/, int /*J*/) {
  return false;
}

}  // namespace flowsim
