// The boundary-condition pass on the plain arrays of the state: the one
// definition of fast_boundary_conditions.hpp, which the point iteration's
// layout runs as well. What it computes and why its order is the result's is
// told there.
#include "solver/boundary_conditions.hpp"

#include "solver/fast_boundary_conditions.hpp"

namespace flowsim {

// The state's own arrays are a layout of U, V and P like any other: the state
// is both what the pass reads (types, wall values, shares, solid cells) and
// the grid it writes.
void boundary_conditions(SimulationState& s) {
  fast::apply_boundary_conditions(s, s);
}

void solid_cell_pass(SimulationState& s) {
  fast::apply_solid_cell_pass(s, s);
}

}  // namespace flowsim
