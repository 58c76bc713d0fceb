// The plain tentative velocity step, and the time-level copy.
//
// The step is the kernel of tentative_kernel.hpp (which states the equations
// it advances, what it reads and writes, and where each intermediate is
// rounded) on one face at a time: its width-1 lanes are plain float and
// double statements, so this is the loop that defines every result, and the
// fast step, the same kernel in wider lanes, is held to it bit for bit.
//
// The copy moves UOLD = U and VOLD = V unchanged, bit for bit, for the
// plain and the fast steps alike.
#include "solver/tentative_velocity.hpp"

#include <algorithm>

#include "solver/tentative_kernel.hpp"

namespace flowsim {

void tentative_velocity_step(SimulationState& s) {
  tentative_velocity_rows(s, 2, loop_last(s.JLAST));
}

void tentative_velocity_rows(SimulationState& s, int first_J, int last_J) {
  fast::tentative_rows<fast::ScalarLanes>(s, first_J, last_J);
}

void time_level_copy(SimulationState& s) {
  // Boundary cells are copied too, so the next step starts from the velocities
  // with which this cycle ended everywhere it reads. A row's faces I = 1 to
  // ILAST + 1 lie next to each other, so each row is one block.
  const int jlast = loop_last(s.JLAST), ilast = loop_last(s.ILAST);
  const int faces = ilast + 1;
  if (faces < 1)
    return;
  for (int J = 1; J <= jlast + 1; ++J) {
    std::copy_n(&s.U(1, J), faces, &s.UOLD(1, J));
    std::copy_n(&s.V(1, J), faces, &s.VOLD(1, J));
  }
}

}  // namespace flowsim
