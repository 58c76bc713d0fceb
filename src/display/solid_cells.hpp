// Cells that the flow does not enter: the obstacle cells of the region. The
// field view draws them solid, stops streamlines at them and leaves them out
// of its colour bar's range.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

inline bool solid_cell(const SimulationState& s, int I, int J) {
  return s.is_solid(I, J);
}

}  // namespace flowsim
