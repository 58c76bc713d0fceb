#include "solver/tentative_velocity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "solver_cases.hpp"

namespace flowsim {
namespace {

using testing::make_state;

// Fills every used element (subscripts 1..ILAST+1, 1..JLAST+1) of a field.
void fill(SimulationState& s, Field2D& f, const std::function<Wide(int, int)>& value) {
  for (int J = 1; J <= loop_last(s.JLAST) + 1; ++J)
    for (int I = 1; I <= loop_last(s.ILAST) + 1; ++I)
      f(I, J) = static_cast<Real>(value(I, J));
}

// Relative comparison for values formed in single precision.
void expect_close(Wide actual, Wide expected, int I, int J) {
  EXPECT_NEAR(actual, expected, 2e-6 * std::max(1.0, std::fabs(expected)))
      << "at (" << I << "," << J << ")";
}

class TentativeVelocity : public ::testing::Test {
 protected:
  // 5 x 4 cells, DELX = 0.5, DELY = 0.25, so DXINV = 2 and DYINV = 4 are exact.
  SimulationState s = make_state(5, 4, 0.5F, 0.25F, 0.01F);
  int ilast = loop_last(s.ILAST);
  int jlast = loop_last(s.JLAST);

  // Checks U and V of every interior face against the expected new values.
  void expect_interior(const std::function<Wide(int, int)>& u,
                       const std::function<Wide(int, int)>& v) {
    for (int J = 2; J <= jlast; ++J) {
      for (int I = 2; I <= ilast; ++I) {
        expect_close(s.U(I, J), u(I, J), I, J);
        expect_close(s.V(I, J), v(I, J), I, J);
      }
    }
  }
};

TEST_F(TentativeVelocity, UniformPlaneFlowStaysExactlyUniform) {
  for (const Real alpha : {0.0F, 0.5F, 1.0F}) {
    s.ALPHA = alpha;
    s.NU = 0.1F;
    fill(s, s.UOLD, [](int, int) { return 0.3; });
    fill(s, s.VOLD, [](int, int) { return -0.2; });
    fill(s, s.P, [](int, int) { return 5.0; });
    tentative_velocity_step(s);
    for (int J = 2; J <= jlast; ++J) {
      for (int I = 2; I <= ilast; ++I) {
        EXPECT_EQ(s.U(I, J), 0.3F) << alpha << " " << I << "," << J;
        EXPECT_EQ(s.V(I, J), -0.2F) << alpha << " " << I << "," << J;
      }
    }
  }
}

TEST_F(TentativeVelocity, UniformAxisymmetricFlowFeelsTheHoopStress) {
  // NU (du/dr - u/r)/r leaves -NU u/r^2 at the radius r = (I - 1) DELX of U;
  // v keeps its value since dv/dr = 0. At I = 2 the radius is DELX itself.
  s.CYL = 1;
  s.NU = 0.1F;
  fill(s, s.UOLD, [](int, int) { return 0.3; });
  fill(s, s.VOLD, [](int, int) { return -0.2; });
  tentative_velocity_step(s);
  expect_interior(
      [&](int I, int) {
        const Wide r = (I - 1) * Wide{s.DELX};
        return 0.3 - Wide{s.DELT} * s.NU * 0.3 / (r * r);
      },
      [](int, int) { return Wide{-0.2F}; });
  expect_close(s.U(2, 2), 0.3 - 0.01 * 0.1 * 0.3 / 0.25, 2, 2);
}

TEST_F(TentativeVelocity, AxisymmetricRadialGradientOfV) {
  // v = c I: NU (1/r) dv/dr = NU c/(DELX r) with r = (I - 1.5) DELX the radius of
  // V; at I = 2 that is half a cell. UOLD = 0 keeps convection out.
  s.CYL = 1;
  s.NU = 0.1F;
  const Wide c = 0.05;
  fill(s, s.VOLD, [&](int I, int) { return c * I; });
  tentative_velocity_step(s);
  expect_interior([](int, int) { return 0.0; },
                  [&](int I, int) {
                    const Wide r = (I - 1.5) * Wide{s.DELX};
                    return Wide{static_cast<Real>(c * I)} + Wide{s.DELT} * s.NU * (c / s.DELX) / r;
                  });
  expect_close(s.V(2, 2), Wide{static_cast<Real>(2 * c)} + 0.01 * 0.1 * (c / 0.5) / 0.25, 2, 2);
}

TEST_F(TentativeVelocity, BodyForceAloneAccelerateTheInteriorOnly) {
  s.GX = 1;
  const Real sentinel = 42;
  fill(s, s.U, [&](int, int) { return sentinel; });
  fill(s, s.V, [&](int, int) { return sentinel; });
  tentative_velocity_step(s);
  for (int J = 1; J <= jlast + 1; ++J) {
    for (int I = 1; I <= ilast + 1; ++I) {
      const bool interior = I >= 2 && I <= ilast && J >= 2 && J <= jlast;
      EXPECT_EQ(s.U(I, J), interior ? s.DELT : sentinel) << I << "," << J;
      EXPECT_EQ(s.V(I, J), interior ? 0.0F : sentinel) << I << "," << J;
    }
  }
}

TEST(TentativeVelocityOneCell, OnlyTheTwoFacesOfTheCellAreComputed) {
  SimulationState s = testing::Problem(1, 1).body_force(1, 2).state();
  for (int J = 0; J <= 4; ++J) {
    for (int I = 0; I <= 4; ++I) {
      s.U(I, J) = 9;
      s.V(I, J) = 9;
    }
  }
  tentative_velocity_step(s);
  for (int J = 0; J <= 4; ++J) {
    for (int I = 0; I <= 4; ++I) {
      const bool cell = I == 2 && J == 2;
      EXPECT_EQ(s.U(I, J), cell ? s.DELT : 9.0F) << I << "," << J;
      EXPECT_EQ(s.V(I, J), cell ? 2 * s.DELT : 9.0F) << I << "," << J;
    }
  }
}

TEST_F(TentativeVelocity, PressureGradientAndBodyForces) {
  s.GX = 0.5F;
  s.GY = -1;
  fill(s, s.P, [](int I, int J) { return 0.5 * I + 0.25 * J * J; });
  tentative_velocity_step(s);
  expect_interior([&](int, int) { return (-0.5 * s.DXINV + 0.5) * s.DELT; },
                  [&](int, int J) { return (-0.25 * (2 * J + 1) * s.DYINV - 1) * s.DELT; });
}

TEST_F(TentativeVelocity, ViscousTermIsTheLaplacianTimesNu) {
  // A quadratic profile of one component across the flow, the other component
  // 0: no convection, and the Laplacian is the constant 2 b / DELY^2 for u,
  // 2 b / DELX^2 for v. NU = 0 switches it off.
  for (const Real nu : {0.0F, 0.1F}) {
    s.NU = nu;
    const Wide b = 0.01;
    fill(s, s.UOLD, [&](int, int J) { return b * J * J; });
    fill(s, s.VOLD, [](int, int) { return 0.0; });
    tentative_velocity_step(s);
    expect_interior(
        [&](int, int J) {
          return Wide{static_cast<Real>(b * J * J)} + Wide{s.DELT} * nu * 2 * b * s.DYINV * s.DYINV;
        },
        [](int, int) { return 0.0; });
    fill(s, s.UOLD, [](int, int) { return 0.0; });
    fill(s, s.VOLD, [&](int I, int) { return b * I * I; });
    tentative_velocity_step(s);
    expect_interior([](int, int) { return 0.0; },
                    [&](int I, int) {
                      return Wide{static_cast<Real>(b * I * I)} +
                             Wide{s.DELT} * nu * 2 * b * s.DXINV * s.DXINV;
                    });
  }
}

// The convective terms u du/dx, v du/dy, u dv/dx, v dv/dy, each alone: one
// component varies along one direction (a parabola crossing zero, so that both
// signs and a zero velocity occur), the other is uniform. The expected term is
// the blend (1 - ALPHA)*centred + ALPHA*upwind of the derivative, times the
// advecting velocity.
enum class Term { kUdUdx, kVdUdy, kUdVdx, kVdVdy };

struct ConvectionCase {
  Term term;
  Real alpha;
  Wide cross;  // the uniform advecting velocity of the cross terms
};

void PrintTo(const ConvectionCase& c, std::ostream* os) {
  static const char* const names[] = {"u du/dx", "v du/dy", "u dv/dx", "v dv/dy"};
  *os << names[static_cast<int>(c.term)] << " ALPHA=" << c.alpha << " cross=" << c.cross;
}

class Convection : public TentativeVelocity,
                   public ::testing::WithParamInterface<ConvectionCase> {};

Wide parabola(int k) {
  return 0.1 * (k * k - 9.0);
}  // 0 at k = 3

// The blended derivative of f at k with spacing h, advected by a.
Wide blended(const std::function<Wide(int)>& f, int k, Wide h, Wide a, Wide alpha) {
  const Wide centred = (f(k + 1) - f(k - 1)) / (2 * h);
  const Wide upwind = a > 0 ? (f(k) - f(k - 1)) / h : a < 0 ? (f(k + 1) - f(k)) / h : centred;
  return a * ((1 - alpha) * centred + alpha * upwind);
}

TEST_P(Convection, IsTheBlendOfCentredAndUpwindDifferences) {
  const ConvectionCase c = GetParam();
  s.ALPHA = c.alpha;
  const auto f = [](int k) { return Wide{static_cast<Real>(parabola(k))}; };
  const Wide a = static_cast<Real>(c.cross);
  const Wide dt = s.DELT, dx = s.DELX, dy = s.DELY, alpha = c.alpha;
  std::function<Wide(int, int)> u = [](int, int) { return 0.0; };
  std::function<Wide(int, int)> v = u;
  switch (c.term) {
    case Term::kUdUdx:
      fill(s, s.UOLD, [&](int I, int) { return f(I); });
      u = [&](int I, int) { return f(I) - dt * blended(f, I, dx, f(I), alpha); };
      break;
    case Term::kVdUdy:
      fill(s, s.UOLD, [&](int, int J) { return f(J); });
      fill(s, s.VOLD, [&](int, int) { return a; });
      u = [&](int, int J) { return f(J) - dt * blended(f, J, dy, a, alpha); };
      v = [&](int, int) { return a; };
      break;
    case Term::kUdVdx:
      fill(s, s.UOLD, [&](int, int) { return a; });
      fill(s, s.VOLD, [&](int I, int) { return f(I); });
      u = [&](int, int) { return a; };
      v = [&](int I, int) { return f(I) - dt * blended(f, I, dx, a, alpha); };
      break;
    case Term::kVdVdy:
      fill(s, s.VOLD, [&](int, int J) { return f(J); });
      v = [&](int, int J) { return f(J) - dt * blended(f, J, dy, f(J), alpha); };
      break;
  }
  tentative_velocity_step(s);
  expect_interior(u, v);
}

INSTANTIATE_TEST_SUITE_P(
    AllTerms, Convection,
    ::testing::Values(ConvectionCase{Term::kUdUdx, 0, 0}, ConvectionCase{Term::kUdUdx, 1, 0},
                      ConvectionCase{Term::kUdUdx, 0.5F, 0}, ConvectionCase{Term::kVdVdy, 0, 0},
                      ConvectionCase{Term::kVdVdy, 1, 0}, ConvectionCase{Term::kVdUdy, 0, 0.4},
                      ConvectionCase{Term::kVdUdy, 1, 0.4}, ConvectionCase{Term::kVdUdy, 1, -0.4},
                      ConvectionCase{Term::kVdUdy, 1, 0}, ConvectionCase{Term::kUdVdx, 0, -0.4},
                      ConvectionCase{Term::kUdVdx, 1, 0.4}, ConvectionCase{Term::kUdVdx, 1, -0.4},
                      ConvectionCase{Term::kUdVdx, 1, 0}));

TEST_F(TentativeVelocity, ReadsOnlyTheOldTimeLevel) {
  s.NU = 0.1F;
  s.ALPHA = 0.5F;
  s.CYL = 1;
  fill(s, s.UOLD, [](int I, int J) { return 0.1 * I - 0.05 * J * J; });
  fill(s, s.VOLD, [](int I, int J) { return 0.02 * I * J - 0.1; });
  fill(s, s.P, [](int I, int J) { return 0.3 * I * J; });
  fill(s, s.U, [](int I, int J) { return 7.0 * I + J; });
  fill(s, s.V, [](int I, int J) { return -3.0 * J + I; });
  tentative_velocity_step(s);
  const Field2D first_u = s.U, first_v = s.V;
  fill(s, s.U, [](int, int) { return -1e6; });
  fill(s, s.V, [](int, int) { return 1e6; });
  tentative_velocity_step(s);
  for (int J = 2; J <= jlast; ++J) {
    for (int I = 2; I <= ilast; ++I) {
      EXPECT_EQ(s.U(I, J), first_u(I, J));
      EXPECT_EQ(s.V(I, J), first_v(I, J));
    }
  }
}

TEST(TimeLevelCopy, CopiesTheBoundaryCellsButNotTheUnusedSubscripts) {
  SimulationState s = make_state(3, 2);
  const int idim = s.U.idim(), jdim = s.U.jdim();
  for (int J = 0; J <= jdim; ++J) {
    for (int I = 0; I <= idim; ++I) {
      s.U(I, J) = static_cast<Real>(10 * I + J + 1);
      s.V(I, J) = static_cast<Real>(-(10 * I + J + 1));
    }
  }
  time_level_copy(s);
  for (int J = 0; J <= jdim; ++J) {
    for (int I = 0; I <= idim; ++I) {
      const bool used = I >= 1 && I <= idim - 1 && J >= 1 && J <= jdim - 1;
      EXPECT_EQ(s.UOLD(I, J), used ? s.U(I, J) : 0.0F) << I << "," << J;
      EXPECT_EQ(s.VOLD(I, J), used ? s.V(I, J) : 0.0F) << I << "," << J;
    }
  }
}

}  // namespace
}  // namespace flowsim
