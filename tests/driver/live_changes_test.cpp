// Values and bodies changed while a run goes on: the live keys, and cells
// painted into a running channel flow.
#include "driver/live_changes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "driver/driver_fixture.hpp"
#include "setup/obstacle_picture.hpp"
#include "setup/setup_file.hpp"
#include "solver/derived_fields.hpp"
#include "solver/pressure_iteration.hpp"

namespace flowsim {
namespace {

using testing::DriverFixture;
using testing::Problem;

// A box of 12 x 6 cells whose lid moves, a few cycles into its run. (Walls all
// round: a cell beside an open side keeps a divergence the iteration does not
// test.)
void start_box(DriverFixture& f) {
  static_cast<InputParameters&>(f.sim()) = Problem(12, 6)
                                               .cells(0.1F, 0.1F)
                                               .viscosity(0.01F)
                                               .time_step(0.01F)
                                               .tolerance(1E-3F)
                                               .relaxation(1.8F)
                                               .sides(2)
                                               .wall_velocities(0, 0, 1, 0)
                                               .intervals(100, 100)
                                               .plot_scale(1, 100)
                                               .printer_copy("N")
                                               .with([](InputParameters& in) { in.TWFIN = 10; })
                                               .inputs();
  f.prepare();
  for (int k = 0; k < 5; ++k)
    ASSERT_TRUE(run_one_cycle(f.program()));
}

TEST(LiveChanges, APaintedBlockIsAtRestAndTheFlowStaysDivergenceFree) {
  DriverFixture f;
  start_box(f);
  SimulationState& s = f.sim();
  // Columns 4..6, rows 3..4 in region coordinates: cells I 5..7, J 4..5.
  const auto in_block = [](int I, int J) { return I >= 5 && I <= 7 && J >= 4 && J <= 5; };
  for (const bool solid : {true, false}) {
    SCOPED_TRACE(solid ? "painted" : "erased");
    f.machine().paint.push({solid, 6, 4, 4, 3});
    ASSERT_TRUE(run_one_cycle(f.program()));
    EXPECT_EQ(s.NOCONV, 0);
    for (int J = 2; J <= loop_last(s.JLAST); ++J) {
      for (int I = 2; I <= loop_last(s.ILAST); ++I) {
        EXPECT_EQ(s.is_solid(I, J), solid && in_block(I, J)) << I << "," << J;
        if (s.is_solid(I, J)) {
          EXPECT_EQ(shown_u(s, I, J), 0);
          EXPECT_EQ(shown_u(s, I - 1, J), 0);
          EXPECT_EQ(shown_v(s, I, J), 0);
          EXPECT_EQ(shown_v(s, I, J - 1), 0);
        } else {
          EXPECT_LE(std::fabs(cell_divergence(s, I, J)), s.EPSI) << I << "," << J;
        }
      }
    }
    // The setup's picture follows the cells, and the setup's save writes it.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(f.dir().path());
    const bool saved_file = static_cast<bool>(save_setup_file("PAINTED", f.program().setup));
    SolidPicture saved;
    const std::string fault = load_obstacle_picture("PAINTED.DAT", s.IBAR, s.JBAR, saved);
    std::filesystem::current_path(home);
    ASSERT_TRUE(saved_file);
    ASSERT_EQ(fault, "");
    ASSERT_FALSE(saved.empty());
    for (int row = 0; row < 6; ++row)
      for (int column = 0; column < 12; ++column)
        EXPECT_EQ(saved.at(column, row), solid && in_block(column + 2, 7 - row));
  }
}

TEST(LiveChanges, KeysStepTheViscosityAndTheDrivingSpeedAndTellOfTheTimeStep) {
  DriverFixture f;
  start_box(f);
  Program& p = f.program();
  const Real NU = p.sim.NU, UTB = p.sim.UTB, TIME = p.sim.TIME;
  // Four steps double a value, and a step back undoes one.
  for (int k = 0; k < 4; ++k)
    apply_live_changes(p, "]");
  EXPECT_NEAR(p.sim.NU, 2 * NU, 1E-6 * NU);
  apply_live_changes(p, "[");
  apply_live_changes(p, "}");
  EXPECT_NEAR(p.sim.UTB, UTB * std::pow(2.0, 0.25), 1E-6);
  EXPECT_EQ(p.sim.TIME, TIME);
  EXPECT_EQ(p.display.live_rows, live_value_rows(p.sim));
  EXPECT_EQ(p.display.live_rows.front(), "NU   = 1.681793E-02 ");
  EXPECT_EQ(p.display.live_warning, "");
  // Raised far enough, NU puts DELT above the viscous limit, and the panel
  // names the values after the next plot.
  for (int k = 0; k < 32; ++k)
    apply_live_changes(p, "]");
  EXPECT_EQ(p.display.live_warning,
            "DELT is above the viscous limit: the run is likely to blow up.");
  plot(p.machine, p.sim, p.display, 0, "");
  EXPECT_EQ(p.machine.screen.row_text(16).substr(59, 6), "NU   =");
  EXPECT_EQ(p.machine.screen.row_text(17).substr(59, 6), "SPEED=");
  EXPECT_EQ(p.machine.live_values.substr(0, 4), "NU  ");
  // Any other key changes nothing.
  const Real now = p.sim.NU;
  apply_live_changes(p, "x");
  EXPECT_EQ(p.sim.NU, now);
}

}  // namespace
}  // namespace flowsim
