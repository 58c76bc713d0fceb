// The dye step: what a closed box keeps, the donor cell's bound, the release
// points and the bands across an inflow side.
#include "solver/dye_transport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/problem.hpp"

namespace flowsim {
namespace {

using testing::Problem;

constexpr Wide kPi = std::numbers::pi;

void run_dye(SimulationState& s, int cycles) {
  for (int k = 0; k < cycles; ++k)
    dye_transport(s);
}

// Without a KDYE line or a release there is no dye field at all.
TEST(DyeTransport, IsOffWithoutALineOrARelease) {
  SimulationState s = Problem::unit_square(4).state();
  EXPECT_TRUE(s.C.empty() && s.COLD.empty());
  s.DYEBANDS = 2;
  derived_constant_pass(s);
  EXPECT_FALSE(s.C.empty());
}

// A vortex stirs half a box of dye: insulated walls keep every bit of it,
// and C stays within 0 to 1 upwind (ALPHA 1) and centred (ALPHA 0, where the
// dye's weak diffusion leaves every face upwind by the hybrid weight). The
// faces sample a stream function's velocities, whose discrete divergence
// vanishes on square cells.
TEST(DyeTransport, AClosedBoxKeepsItsDyeWithinZeroToOne) {
  for (const Real alpha : {0.0F, 1.0F}) {
    SimulationState s =
        Problem::unit_square(16).sides(2).dye(1E-4F).donor_cell(alpha).time_step(0.005F).flow(
            [](double x, double y) { return std::sin(kPi * x) * std::cos(kPi * y); },
            [](double x, double y) { return -std::cos(kPi * x) * std::sin(kPi * y); },
            [](double, double) { return 0.0; });
    s.UOLD = s.U;
    s.VOLD = s.V;
    for (int J = 2; J <= 17; ++J)
      for (int I = 2; I <= 9; ++I)
        s.C(I, J) = 1;
    dye_frame(s, s.C);
    const auto amount = [&s] {
      Wide sum = 0;
      for (int J = 2; J <= 17; ++J)
        for (int I = 2; I <= 17; ++I)
          sum += s.C(I, J);
      return sum;
    };
    const Wide before = amount();
    Real low = 0, high = 1;
    for (int k = 0; k < 200; ++k) {
      dye_transport(s);
      for (int J = 2; J <= 17; ++J) {
        for (int I = 2; I <= 17; ++I) {
          low = std::min(low, s.C(I, J));
          high = std::max(high, s.C(I, J));
        }
      }
    }
    EXPECT_NEAR(amount(), before, 1E-5 * before) << "ALPHA " << alpha;
    EXPECT_GT(s.C(12, 16), 0.01) << "the vortex carried dye across the top";
    EXPECT_GE(low, -1E-6) << "ALPHA " << alpha;
    EXPECT_LE(high, 1 + 1E-6) << "ALPHA " << alpha;
  }
}

// A release point's cell stays at 1 while the dye spreads from it; the
// solid cell beside it takes none, and a point in a solid cell or outside the
// region releases nothing.
TEST(DyeTransport, ReleasePointsHoldTheirCellAtOne) {
  SimulationState s = Problem::unit_square(8)
                          .sides(2)
                          .dye(0.01F)
                          .time_step(0.01F)
                          .obstacles({"........", "........", "........", "........", "........",
                                      "........", "......#.", "........"})
                          .with([](InputParameters& in) {
                            in.DYEAT = {{0.3F, 0.4F}, {0.7F, 0.2F}, {0.8F, 0.2F}, {1.5F, 0.5F}};
                          })
                          .state();
  ASSERT_TRUE(s.is_solid(8, 3));
  EXPECT_EQ(s.C(4, 5), 1);
  run_dye(s, 50);
  EXPECT_EQ(s.C(4, 5), 1);
  EXPECT_EQ(s.C(7, 3), 1);
  EXPECT_GT(s.C(5, 5), 0.01);
  EXPECT_LT(s.C(5, 5), 1);
  EXPECT_EQ(s.C(8, 3), 0);
  EXPECT_LT(s.C(9, 6), 1E-3) << "nothing released at the right edge";
}

// Two bands across a uniform inflow stream through to the open side and
// leave there: steady at 1 along their rows, clean fluid between them, even
// with centred differences (the dye's faces turn upwind without diffusion).
TEST(DyeTransport, InflowBandsStreamThroughAndLeaveByTheOpenSide) {
  SimulationState s = Problem(16, 8)
                          .sides(6, 3, 1, 1)
                          .wall_velocities(1, 0, 0, 0)
                          .dye(0)
                          .donor_cell(0)
                          .time_step(0.25F)
                          .with([](InputParameters& in) { in.DYEBANDS = 2; })
                          .state();
  for (int J = 1; J <= 9; ++J)
    for (int I = 1; I <= 17; ++I)
      s.UOLD(I, J) = 1;
  dye_frame(s, s.C);
  run_dye(s, 200);
  // The bands are centred at 1/4 and 3/4 of the eight rows, two rows wide.
  for (int J = 2; J <= 9; ++J)
    for (int I = 2; I <= 17; ++I)
      EXPECT_NEAR(s.C(I, J), J == 3 || J == 4 || J == 7 || J == 8 ? 1 : 0, 1E-4) << I << "," << J;
}

}  // namespace
}  // namespace flowsim
