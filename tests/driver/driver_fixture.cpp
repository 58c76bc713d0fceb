#include "driver/driver_fixture.hpp"

#include "solver/boundary_conditions.hpp"
#include "solver/tentative_velocity.hpp"

namespace flowsim::testing {

void DriverFixture::prepare() {
  Program& p = program_;
  derived_constant_pass(p.sim);
  compute_plot_geometry(p.sim, p.display.geometry);
  boundary_conditions(p.sim);
  plot(p.machine, p.sim, p.display, p.flags.CAPTURE, p.flags.TICKSND);
  time_level_copy(p.sim);
}

}  // namespace flowsim::testing
