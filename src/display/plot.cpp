#include "display/plot.hpp"

namespace flowsim {

void compute_plot_geometry(const SimulationState&, PlotGeometry&) {}
void compute_vector_scales(const SimulationState&, PlotGeometry&) {}

void plot(Machine& machine, SimulationState& s, DisplayState&, Real, std::string_view) {
  machine.screen.set_graphics_mode();
  if (s.CYCLE == 0) machine.clock.set_zero();
  s.PLT = static_cast<Real>(Wide{s.PLT} + Wide{s.PLTDT});
  const std::string key = machine.inkey();
  s.OPTREQ = (key == "O" || key == "o") ? 1 : 0;
}

}  // namespace flowsim
