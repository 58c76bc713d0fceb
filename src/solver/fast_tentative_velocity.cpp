// The tentative velocity step four faces at a time, and the time-level copy a
// row at a time.
//
// The step reads only UOLD, VOLD and P and writes only U and V, so its cells
// are independent: each group of four neighbouring faces in a row is computed
// in four lanes (tentative_kernel.hpp), every lane carrying out the statements of
// the plain step for its own cell in the same grouping, each named
// intermediate rounded to single precision where the plain step rounds it.
#include <cstring>

#include "solver/tentative_kernel.hpp"
#include "solver/fast_solver.hpp"
#include "solver/tentative_velocity.hpp"

namespace flowsim::fast {

void tentative_velocity_step(SimulationState& s, Lanes lanes) {
  // Rows of fewer than four faces are left to the plain loops.
  if (loop_last(s.ILAST) - 1 < kLanes) {
    flowsim::tentative_velocity_step(s);
    return;
  }
  if (lanes == Lanes::kAvx2)
    tentative_rows_avx2(s);
  else
    tentative_rows<Sse2Lanes>(s);
}

void tentative_velocity_step(SimulationState& s) {
  tentative_velocity_step(s, widest_lanes());
}

void time_level_copy(SimulationState& s) {
  const int jlast = loop_last(s.JLAST), ilast = loop_last(s.ILAST);
  if (ilast + 1 < 1)
    return;
  const std::size_t bytes = static_cast<std::size_t>(ilast + 1) * sizeof(Real);
  for (int J = 1; J <= jlast + 1; ++J) {
    std::memcpy(&s.UOLD(1, J), &s.U(1, J), bytes);
    std::memcpy(&s.VOLD(1, J), &s.V(1, J), bytes);
  }
}

}  // namespace flowsim::fast
