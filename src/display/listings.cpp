#include "display/listings.hpp"

namespace flowsim {

void input_listing(Machine&, const SimulationState&, DisplayState&) {}

void output_listing(Machine&, SimulationState& s, DisplayState&) {
  s.PRT = static_cast<Real>(Wide{s.PRT} + Wide{s.PRTDT});
}

}  // namespace flowsim
