#include "solver/derived_fields.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

#include "solver_cases.hpp"

namespace flowsim {
namespace {

using Velocity = std::function<double(double, double)>;

// Every face of the arrays, frame faces included, set from a velocity field
// given at the face positions.
void fill(SimulationState& s, const Velocity& u, const Velocity& v, const Velocity& p) {
  for (int J = 0; J <= s.U.jdim(); ++J) {
    for (int I = 0; I <= s.U.idim(); ++I) {
      s.U(I, J) = static_cast<Real>(u((I - 1) * s.DELX, (J - 1.5) * s.DELY));
      s.V(I, J) = static_cast<Real>(v((I - 1.5) * s.DELX, (J - 1) * s.DELY));
      s.P(I, J) = static_cast<Real>(p((I - 1.5) * s.DELX, (J - 1.5) * s.DELY));
    }
  }
}

struct VorticityCase {
  const char* name;
  Velocity u, v;
  double vorticity;
};

TEST(DerivedFields, VorticityOfExactFlowsInEveryCell) {
  const Velocity zero = [](double, double) { return 0.0; };
  const VorticityCase cases[] = {
      {"linear shear u = 3y", [](double, double y) { return 3 * y; }, zero, -3},
      {"shear v = -2x", zero, [](double x, double) { return -2 * x; }, -2},
      {"solid-body rotation about (1,1)", [](double, double y) { return -0.5 * (y - 1); },
       [](double x, double) { return 0.5 * (x - 1); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulationState s = testing::make_state(5, 4, 0.5F, 0.25F);
    fill(s, c.u, c.v, zero);
    const CellField w = derive_field(s, Quantity::kVorticity);
    ASSERT_EQ(w.columns, 5);
    ASSERT_EQ(w.rows, 4);
    for (Real value : w.values)
      EXPECT_NEAR(value, c.vorticity, 1e-5);
  }
}

TEST(DerivedFields, CentreVelocityIsTheMeanOfOppositeFaces) {
  SimulationState s = testing::make_state(3, 2, 1, 2);
  fill(
      s, [](double x, double y) { return x + 10 * y; }, [](double x, double y) { return x * y; },
      [](double, double) { return 0.0; });
  // Cell (3,2) has its centre at (1.5, 1); u is linear, so the mean is exact.
  EXPECT_FLOAT_EQ(cell_u(s, 3, 2), 1.5F + 10.0F);
  EXPECT_FLOAT_EQ(cell_v(s, 3, 2), 0.5F * (1.5F * 0.0F + 1.5F * 2.0F));
  EXPECT_FLOAT_EQ(cell_speed(s, 3, 2), std::hypot(11.5F, 1.5F));
  EXPECT_FLOAT_EQ(cell_centre_x(s, 3), 1.5F);
  EXPECT_FLOAT_EQ(cell_centre_y(s, 2), 1.0F);
}

TEST(DerivedFields, PointSamplesAreExactOnLinearFieldsAndHeldAtTheEdges) {
  SimulationState s = testing::make_state(6, 5, 0.5F, 0.4F);
  fill(
      s, [](double x, double y) { return 2 * x - y; }, [](double x, double y) { return x + 3 * y; },
      [](double x, double y) { return 4 * x + y; });
  struct Point {
    double x, y;
  };
  for (const Point q : {Point{0.3, 0.7}, Point{1.1, 0.05}, Point{2.9, 1.95}, Point{1.5, 1.0}}) {
    SCOPED_TRACE(::testing::Message() << q.x << "," << q.y);
    EXPECT_NEAR(sample_u(s, q.x, q.y), 2 * q.x - q.y, 1e-5);
    EXPECT_NEAR(sample_v(s, q.x, q.y), q.x + 3 * q.y, 1e-5);
  }
  // Outside the region a point takes the value at the nearest point of its
  // edge, not one from the mirrored frame values beyond it.
  EXPECT_NEAR(sample_u(s, 1.0F, 5.0F), 2 * 1.0 - 2.0, 1e-5);
  EXPECT_NEAR(sample_v(s, -3.0F, 1.0F), 0 + 3 * 1.0, 1e-5);
  EXPECT_NEAR(sample_u(s, 9.0F, -1.0F), 2 * 3.0 - 0, 1e-5);
  // P is known at the interior centres only: 0.25..2.75 by 0.2..1.8.
  EXPECT_NEAR(sample_p(s, 1.25, 1.0), 4 * 1.25 + 1.0, 1e-5);
  EXPECT_NEAR(sample_p(s, 0.0, 0.0), 4 * 0.25 + 0.2, 1e-5);
  EXPECT_NEAR(sample_p(s, 9.0, 9.0), 4 * 2.75 + 1.8, 1e-5);
}

TEST(DerivedFields, OneCellGrid) {
  SimulationState s = testing::make_state(1, 1);
  s.U(1, 2) = 1;
  s.U(2, 2) = 3;
  EXPECT_FLOAT_EQ(cell_u(s, 2, 2), 2);
  const CellField speed = derive_field(s, Quantity::kSpeed);
  ASSERT_EQ(speed.values.size(), 1u);
  EXPECT_FLOAT_EQ(speed(0, 0), 2);
  EXPECT_TRUE(std::isfinite(sample_u(s, 0.5F, 0.5F)));
}

// One value that is not a finite number anywhere in U, V or P, frame corners
// included, makes the fields not finite; the ends of the finite range do not.
TEST(DerivedFields, FieldsFiniteFindsEveryNonFiniteValue) {
  SimulationState s = testing::make_state(3, 2);
  s.U(1, 1) = std::numeric_limits<Real>::max();
  s.V(2, 2) = -std::numeric_limits<Real>::max();
  s.P(3, 3) = std::numeric_limits<Real>::denorm_min();
  ASSERT_TRUE(fields_finite(s));
  const int idim = s.U.idim(), jdim = s.U.jdim();
  for (Field2D SimulationState::*field :
       {&SimulationState::U, &SimulationState::V, &SimulationState::P}) {
    for (const auto& [I, J] : {std::pair{0, 0}, std::pair{idim, jdim}, std::pair{2, 3}}) {
      for (const Real bad : {testing::kNaN, testing::kInfinity, -testing::kInfinity}) {
        SimulationState t = s;
        (t.*field)(I, J) = bad;
        EXPECT_FALSE(fields_finite(t)) << bad << " at " << I << "," << J;
      }
    }
  }
}

// Probes on and in bodies, with the pressure linear in x and y (so that the
// extrapolation to a wall from two fluid cells is exact) and the solid
// cells' own pressure far off, which no sample may read. A body's surface
// is at rest and carries the fluid's pressure at the wall: on its front at a
// row's middle and between two rows, on its back, top and bottom; in front
// of the left body only one fluid column stands, whose centre value is
// taken, as under it only one row. A point inside is at rest; a point in
// the fluid near a body keeps the interpolation over the fluid alone.
TEST(DerivedFields, SamplesOnABodysSurfaceGiveTheWallValues) {
  const auto pressure = [](double x, double y) { return 3 + 2 * x + 5 * y; };
  SimulationState s = testing::Problem(10, 6)
                          .cells(0.5F, 0.25F)
                          .obstacles({"..........",  //
                                      "..........",  //
                                      ".....###..",  //
                                      ".##..###..",  //
                                      ".##.......",  //
                                      ".........."})
                          .flow([](double x, double) { return 1 + x; },
                                [](double, double y) { return y; }, pressure);
  for (int J = 2; J <= 7; ++J)
    for (int I = 2; I <= 11; ++I)
      if (s.is_solid(I, J))
        s.P(I, J) = 1000;
  struct Case {
    Real x, y;
    double p;
  };
  for (const Case c :
       {Case{2.5F, 0.625F, pressure(2.5, 0.625)}, Case{2.5F, 0.75F, pressure(2.5, 0.75)},
        Case{4.0F, 0.8F, pressure(4.0, 0.8)}, Case{3.1F, 1.0F, pressure(3.1, 1.0)},
        Case{3.2F, 0.5F, pressure(3.2, 0.5)}, Case{0.5F, 0.375F, pressure(0.25, 0.375)},
        Case{1.2F, 0.25F, pressure(1.2, 0.125)}, Case{3.0F, 0.7F, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    EXPECT_NEAR(sample_p(s, c.x, c.y), c.p, 1e-5);
    EXPECT_EQ(sample_u(s, c.x, c.y), 0);
    EXPECT_EQ(sample_v(s, c.x, c.y), 0);
  }
  // 0.2 in front of the right body, at a row's middle: P of the fluid cell
  // alone across x (the solid cell beside it left out); u 0.4 of the fluid
  // face behind, 0.6 of the way to the closed face in front.
  EXPECT_NEAR(sample_p(s, 2.3F, 0.625F), pressure(2.25, 0.625), 1e-5);
  EXPECT_NEAR(sample_u(s, 2.3F, 0.625F), 0.4 * (1 + 2.0), 1e-5);
}

}  // namespace
}  // namespace flowsim
