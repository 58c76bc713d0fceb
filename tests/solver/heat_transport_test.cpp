// The temperature step against exact solutions of conduction, and the heat
// it keeps in a closed box.
#include "solver/heat_transport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "solver/boundary_conditions.hpp"
#include "support/problem.hpp"

namespace flowsim {
namespace {

using testing::Problem;

constexpr Wide kPi = std::numbers::pi;

void run_heat(SimulationState& s, int cycles) {
  for (int k = 0; k < cycles; ++k)
    heat_transport(s);
}

// Between a hot wall and a cold one, with the fluid at rest, the steady
// temperature is linear and the heat crosses with Nusselt number 1 (into
// the fluid on the hot side, out of it on the cold one); the insulated
// sides have none.
TEST(HeatTransport, ConductionBetweenFixedWallsIsLinearWithNusseltOne) {
  SimulationState s = Problem::unit_square(8)
                          .sides(2)
                          .heat(1)
                          .side_temperatures(1, 0, std::nullopt, std::nullopt)
                          .time_step(1.0F / 512)
                          .state();
  run_heat(s, 2048);
  for (int J = 2; J <= 9; ++J)
    for (int I = 2; I <= 9; ++I)
      EXPECT_NEAR(s.T(I, J), 1 - (I - 1.5) / 8, 1E-5) << I << "," << J;
  const SideNusselt nu = side_nusselt(s);
  ASSERT_TRUE(nu.left && nu.right);
  EXPECT_NEAR(*nu.left, 1, 1E-4);
  EXPECT_NEAR(*nu.right, -1, 1E-4);
  EXPECT_FALSE(nu.top || nu.bottom);
}

// A sine across a periodic pair of sides (columns 2 and ILAST are the same
// column, so the period is IBAR - 1 cells) decays at exp(-KAPPA k^2 t).
TEST(HeatTransport, PeriodicSineDecaysAtTheDiffusiveRate) {
  constexpr int kPeriod = 32;
  const Real dx = 1.0F / kPeriod;
  SimulationState s =
      Problem(kPeriod + 1, 2).cells(dx, dx).sides(4, 4, 1, 1).heat(0.01F).time_step(0.01F).state();
  const Wide k = 2 * kPi;
  for (int J = 0; J <= s.T.jdim(); ++J)
    for (int I = 0; I <= s.T.idim(); ++I)
      s.T(I, J) = static_cast<Real>(std::sin(k * (I - 1.5) * dx));
  temperature_frame(s, s.T);
  constexpr int kCycles = 500;
  run_heat(s, kCycles);
  const Wide decay = std::exp(-0.01 * k * k * (kCycles * Wide{s.DELT}));
  for (int I = 2; I <= kPeriod + 1; ++I)
    EXPECT_NEAR(s.T(I, 2), decay * std::sin(k * (I - 1.5) * dx), 0.01 * decay) << I;
}

// Insulated walls and solid cells keep the heat of a closed box while a
// vortex stirs it, centred or upwind.
TEST(HeatTransport, AClosedBoxKeepsItsHeat) {
  for (const Real alpha : {0.0F, 1.0F}) {
    const Problem box =
        Problem::unit_square(16)
            .sides(2)
            .heat(0.001F)
            .donor_cell(alpha)
            .time_step(0.005F)
            .obstacles(
                {"................", "................", "................", "......###.......",
                 "......###.......", "................", "................", "................",
                 "................", "................", "................", "................",
                 "................", "................", "................", "................"});
    SimulationState s =
        box.flow([](double x, double y) { return std::sin(kPi * x) * std::cos(kPi * y); },
                 [](double x, double y) { return -std::cos(kPi * x) * std::sin(kPi * y); },
                 [](double, double) { return 0.0; });
    boundary_conditions(s);
    s.UOLD = s.U;
    s.VOLD = s.V;
    for (int J = 2; J <= 17; ++J)
      for (int I = 2; I <= 17; ++I)
        s.T(I, J) = static_cast<Real>((I - 1.5) / 16);
    temperature_frame(s, s.T);
    const auto heat = [&s] {
      Wide sum = 0;
      for (int J = 2; J <= 17; ++J)
        for (int I = 2; I <= 17; ++I)
          sum += s.is_solid(I, J) ? 0 : s.T(I, J);
      return sum;
    };
    const Wide before = heat();
    const Real solid_before = s.T(9, 13);
    run_heat(s, 200);
    EXPECT_NEAR(heat(), before, 1E-5 * before) << "ALPHA " << alpha;
    EXPECT_EQ(s.T(9, 13), solid_before);
    EXPECT_NE(s.T(5, 5), static_cast<Real>(3.5 / 16));  // the vortex did move heat
  }
}

}  // namespace
}  // namespace flowsim
