#include "solver/tentative_velocity.hpp"

namespace flowsim {

void tentative_velocity_step(SimulationState&) {}

void time_level_copy(SimulationState& s) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  for (int J = 1; J <= jlast + 1; ++J) {
    for (int I = 1; I <= ilast + 1; ++I) {
      s.UOLD(I, J) = s.U(I, J);
      s.VOLD(I, J) = s.V(I, J);
    }
  }
}

}  // namespace flowsim
