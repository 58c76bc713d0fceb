// The fast steps' boundary-condition pass on the plain layout is the pass
// itself: fast_boundary_conditions.hpp writes it once for every layout.
#include "solver/boundary_conditions.hpp"
#include "solver/fast_solver.hpp"

namespace flowsim::fast {

void boundary_conditions(SimulationState& s) {
  flowsim::boundary_conditions(s);
}

}  // namespace flowsim::fast
