#include "solver/pressure_iteration.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "solver/derived_fields.hpp"
#include "solver_cases.hpp"

namespace flowsim {
namespace {

using testing::make_state;
using testing::Problem;

// A state as the cycle hands it to the pressure iteration.
void enter(SimulationState& s) {
  s.ITER = 0;
  s.NOCONV = 1;
}

TEST(CellDivergence, PlaneAndAxisymmetricFiniteVolumeForm) {
  for (const Real cyl : {0.0F, 1.0F}) {
    SimulationState s = Problem(4, 3).cells(0.5F, 0.25F).axisymmetric(cyl).state();
    for (int J = 1; J <= 5; ++J) {
      for (int I = 1; I <= 6; ++I) {
        s.U(I, J) = static_cast<Real>(0.3 * I - 0.1 * J * J);
        s.V(I, J) = static_cast<Real>(0.2 * I * J);
      }
    }
    for (int J = 2; J <= 4; ++J) {
      for (int I = 2; I <= 5; ++I) {
        // Radii of the left face, the centre and the right face of the cell.
        const Wide h = s.DELX;
        const Wide rl = (I - 2) * h, rc = (I - 1.5) * h, rr = (I - 1) * h;
        const Wide radial = cyl == 0 ? (Wide{s.U(I, J)} - s.U(I - 1, J)) / h
                                     : (rr * s.U(I, J) - rl * s.U(I - 1, J)) / (rc * h);
        const Wide want = radial + (Wide{s.V(I, J)} - s.V(I, J - 1)) / s.DELY;
        EXPECT_NEAR(cell_divergence(s, I, J), want, 1e-6 * std::max(1.0, std::fabs(want)))
            << "CYL " << cyl << " at " << I << "," << J;
      }
    }
  }
}

class PointIteration : public ::testing::Test {
 protected:
  // DXINV = 2, DYINV = 4, DELT = 0.01, OMG = 1.5: PRELAX = 3.75.
  SimulationState s = make_state(1, 1, 0.5F, 0.25F, 0.01F, 1.5F);
};

TEST_F(PointIteration, WorkedExampleRelaxesTheCellByOneMinusOmega) {
  s.U(2, 2) = 0.1F;  // DIV = 0.2
  s.NOCONV = 0;
  point_sweep(s);
  EXPECT_EQ(s.NOCONV, 1);
  EXPECT_FLOAT_EQ(s.P(2, 2), -0.75F);
  EXPECT_FLOAT_EQ(s.U(2, 2), 0.1F - 0.015F);
  EXPECT_FLOAT_EQ(s.U(1, 2), 0.015F);
  EXPECT_FLOAT_EQ(s.V(2, 2), -0.03F);
  EXPECT_FLOAT_EQ(s.V(2, 1), 0.03F);
  EXPECT_NEAR(cell_divergence(s, 2, 2), (1 - 1.5) * 0.2, 1e-7);
}

TEST_F(PointIteration, WallsTakeBackTheirFacesAndTheNextSweepConverges) {
  s.U(2, 2) = 0.1F;
  enter(s);
  pressure_iteration(s);
  EXPECT_EQ(s.ITER, 2);
  EXPECT_EQ(s.NOCONV, 0);
  EXPECT_FLOAT_EQ(s.P(2, 2), -0.75F);
  EXPECT_EQ(s.U(2, 2), 0);
  EXPECT_EQ(s.U(1, 2), 0);
}

TEST_F(PointIteration, AConvergedSweepStillAppliesItsCorrections) {
  s.WR = s.WL = 4;  // periodic: the boundary pass keeps the faces as corrected
  s.EPSI = 0.01F;
  s.U(2, 2) = 0.002F;  // DIV = 0.004, within EPSI
  s.U(1, 2) = 0.002F;
  s.V(2, 2) = 0.001F;
  enter(s);
  pressure_iteration(s);
  EXPECT_EQ(s.ITER, 1);
  EXPECT_EQ(s.NOCONV, 0);
  EXPECT_FLOAT_EQ(s.P(2, 2), -3.75F * 0.004F);
}

TEST_F(PointIteration, LimitIsTheThreeHundredthIncrementAfter299Sweeps) {
  // All sides periodic on one cell: every face is its own image, so the pass
  // keeps the faces and each sweep multiplies the divergence by exactly 1 - OMG
  // (in exact arithmetic). EPSI < 0 is never met.
  s = Problem(1, 1).cells(0.5F, 0.25F).sides(4).relaxation(0.001F).state();
  s.EPSI = -1;
  s.TIME = 2;
  s.U(2, 2) = 0.1F;
  s.U(1, 2) = -0.1F;
  const Wide start = cell_divergence(s, 2, 2);
  enter(s);
  pressure_iteration(s);
  EXPECT_EQ(s.ITER, 300);
  EXPECT_EQ(s.NOCONV, 1);
  EXPECT_EQ(s.TIME, 1E10F);
  // 299 sweeps, not 298 or 300: one sweep changes the result by 1E-3.
  const Wide want = start * std::pow(1 - Wide{s.OMG}, 299);
  EXPECT_NEAR(cell_divergence(s, 2, 2), want, 1e-4 * std::fabs(want));
}

TEST(PressureIteration, OmegaChoosesTheMethod) {
  // With EPSI < 0 neither method converges, and the limit it stops at (300
  // point, 150 line) tells which one ran. The threshold 1E-6 is the single
  // precision value: OMG equal to it selects the point method.
  const Real threshold = 1E-6F;
  const struct {
    Real OMG;
    Int16 limit;
  } cases[] = {
      {0, 150},     {threshold, 300}, {-threshold, 300}, {std::nextafter(threshold, 0.0F), 150},
      {-1.5F, 300}, {1.7F, 300},
  };
  for (const auto& c : cases) {
    SimulationState s = Problem(3, 3).time_step(0.1F).relaxation(c.OMG).tolerance(-1).state();
    enter(s);
    pressure_iteration(s);
    EXPECT_EQ(s.ITER, c.limit) << c.OMG;
    EXPECT_EQ(s.NOCONV, 1);
    EXPECT_EQ(s.TIME, 1E10F);
  }
}

TEST(PressureIteration, ConvergedAtOnceWithOneSweepAndItsBoundaryPasses) {
  // The pressure side's boundary cell P(1,J) trails P(2,J) by one pass, which
  // shows that the point method ends with two passes and the line method with
  // one.
  for (const Real omg : {1.5F, 0.0F}) {
    SimulationState s = Problem(3, 2)
                            .time_step(0.1F)
                            .relaxation(omg)
                            .sides(5, 1, 1, 1)
                            .side_pressures(2, 0, 0, 0)
                            .state();
    s.TIME = 3;
    enter(s);
    pressure_iteration(s);
    EXPECT_EQ(s.ITER, 1) << omg;
    EXPECT_EQ(s.NOCONV, 0);
    EXPECT_EQ(s.TIME, 3);
    EXPECT_EQ(s.P(2, 2), 2);
    EXPECT_EQ(s.P(1, 2), omg != 0 ? 2 : 0) << omg;
  }
}

TEST(PressureIteration, EmptyRangeConvergesAtOnce) {
  for (const Real omg : {1.5F, 0.0F}) {
    SimulationState s = Problem(2, 2).time_step(0.1F).relaxation(omg).sides(5, 5, 1, 1).state();
    ASSERT_GT(s.IPMIN, s.IPMAX);
    s.U(2, 2) = 1;  // divergent, but in no iterated cell
    enter(s);
    pressure_iteration(s);
    EXPECT_EQ(s.ITER, 1) << omg;
    EXPECT_EQ(s.NOCONV, 0);
    EXPECT_EQ(s.P(2, 3), 0);
  }
}

// A divergence in one cell of a 2 x 2 grid with walls all round.
class SweepOrder : public ::testing::Test {
 protected:
  SimulationState s = make_state(2, 2, 1, 1, 0.1F, 1.5F);
  void diverge(int I, int J) { s.U(I, J) = 0.5F; }
  bool moved(int I, int J) const { return s.P(I, J) != 0; }
};

TEST_F(SweepOrder, PointSweepRunsRowsUpwardsAndCellsRightwards) {
  // A cell visited after the divergent one sees its corrections; cells visited
  // before it do not. The failing cell does not stop the sweep.
  diverge(1, 2);  // left face of (2,2): only (2,2) diverges
  s.NOCONV = 0;
  point_sweep(s);
  EXPECT_EQ(s.NOCONV, 1);
  EXPECT_TRUE(moved(2, 2) && moved(3, 2) && moved(2, 3) && moved(3, 3));

  s = make_state(2, 2, 1, 1, 0.1F, 1.5F);
  s.V(3, 3) = 0.5F;  // top face of (3,3), the last cell
  point_sweep(s);
  EXPECT_FALSE(moved(2, 2) || moved(3, 2) || moved(2, 3));
  EXPECT_TRUE(moved(3, 3));
}

TEST_F(SweepOrder, LineRowsRunUpwardsAndColumnsRightwards) {
  const LineFactors f = line_factors(s);
  s.V(2, 3) = 0.5F;  // top face of (2,3): only the top row diverges
  line_row_pass(s, f);
  EXPECT_FALSE(moved(2, 2) || moved(3, 2));
  EXPECT_TRUE(moved(2, 3) && moved(3, 3));

  s = make_state(2, 2, 1, 1, 0.1F, 1.5F);
  s.V(2, 1) = -0.5F;  // bottom face of (2,2): only the bottom row diverges
  line_row_pass(s, f);
  EXPECT_TRUE(moved(2, 3) && moved(3, 3));

  s = make_state(2, 2, 1, 1, 0.1F, 1.5F);
  s.U(3, 2) = 0.5F;  // right face of (3,2): only the right column diverges
  line_column_pass(s, f);
  EXPECT_FALSE(moved(2, 2) || moved(2, 3));
  EXPECT_TRUE(moved(3, 2) && moved(3, 3));
}

TEST(LineIteration, OnlyTheColumnPassTestsConvergence) {
  SimulationState s = make_state(3, 3, 1, 1, 0.1F, 0);
  const LineFactors f = line_factors(s);
  s.U(2, 3) = 0.5F;
  s.NOCONV = 0;
  line_row_pass(s, f);
  EXPECT_EQ(s.NOCONV, 0);
  line_column_pass(s, f);
  EXPECT_EQ(s.NOCONV, 1);
}

// The changes dP of the cells of one line solve
//   (2 C + C') dP(k) - C dP(k-1) - C dP(k+1) = -DIV(k),
// with C along the line and C' across it, and the change beyond each end either
// mirrored (dP(end+1) = dP(end)) or held at 0. Solved here by dense elimination.
std::vector<Wide> solve_line(const std::vector<Wide>& div, Wide C, Wide Cx, bool near_mirror,
                             bool far_mirror) {
  const std::size_t n = div.size();
  std::vector<std::vector<Wide>> a(n, std::vector<Wide>(n + 1, 0));
  for (std::size_t k = 0; k < n; ++k) {
    a[k][k] = 2 * C + Cx;
    if (k > 0)
      a[k][k - 1] = -C;
    if (k + 1 < n)
      a[k][k + 1] = -C;
    a[k][n] = -div[k];
  }
  if (near_mirror)
    a[0][0] -= C;
  if (far_mirror)
    a[n - 1][n - 1] -= C;
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t r = p + 1; r < n; ++r) {
      const Wide m = a[r][p] / a[p][p];
      for (std::size_t c = p; c <= n; ++c)
        a[r][c] -= m * a[p][c];
    }
  }
  std::vector<Wide> x(n);
  for (std::size_t k = n; k-- > 0;) {
    Wide sum = a[k][n];
    for (std::size_t c = k + 1; c < n; ++c)
      sum -= a[k][c] * x[c];
    x[k] = sum / a[k][k];
  }
  return x;
}

struct EndCase {
  Int16 near, far;  // WL, WR for a row; WB, WT for a column
  bool near_mirror, far_mirror;
};

// Left and bottom: walls mirror, every type of 3 or more holds 0. Right and top:
// open and pressure sides hold 0, walls and periodic sides mirror.
const EndCase kEndCases[] = {
    {1, 1, true, true},   {2, 4, true, true},   {4, 4, false, true},
    {3, 3, false, false}, {4, 5, false, false}, {5, 2, false, true},
};

TEST(LineIteration, RowEndConditionsAndWallGuards) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(::testing::Message() << "WL " << c.near << " WR " << c.far);
    SimulationState s =
        Problem(5, 1).cells(0.5F, 0.25F).relaxation(0).sides(c.near, c.far, 1, 1).state();
    s.U(3, 2) = 0.1F;
    s.V(4, 2) = 0.05F;
    const SimulationState before = s;
    const int ipmin = subscript(s.IPMIN), ipmax = subscript(s.IPMAX);
    std::vector<Wide> div;
    for (int I = ipmin; I <= ipmax; ++I)
      div.push_back(cell_divergence(s, I, 2));
    const LineFactors f = line_factors(s);
    line_row_pass(s, f);
    const std::vector<Wide> dp = solve_line(div, f.DTDXX, f.DTDYY, c.near_mirror, c.far_mirror);
    for (int I = ipmin; I <= ipmax; ++I)
      EXPECT_NEAR(s.P(I, 2), dp[I - ipmin], 1e-5 * std::fabs(dp[1])) << I;
    // Wall faces stay; the faces of open, periodic and pressure sides move.
    EXPECT_EQ(s.U(ipmin - 1, 2) != before.U(ipmin - 1, 2), ipmin > 2 || c.near >= 3);
    EXPECT_EQ(s.U(ipmax, 2) != before.U(ipmax, 2), ipmax < 6 || c.far >= 3);
    // One row: its top and bottom faces lie on the walls WT = WB = 1.
    for (int I = 2; I <= 6; ++I) {
      EXPECT_EQ(s.V(I, 2), before.V(I, 2));
      EXPECT_EQ(s.V(I, 1), before.V(I, 1));
    }
  }
}

TEST(LineIteration, ColumnEndConditionsAndWallGuards) {
  for (const EndCase& c : kEndCases) {
    SCOPED_TRACE(::testing::Message() << "WB " << c.near << " WT " << c.far);
    // Open left and right sides: the faces across the column move.
    SimulationState s =
        Problem(1, 5).cells(0.5F, 0.25F).relaxation(0).sides(3, 3, c.far, c.near).state();
    s.V(2, 3) = 0.1F;
    s.U(2, 4) = 0.05F;
    const SimulationState before = s;
    const int jpmin = subscript(s.JPMIN), jpmax = subscript(s.JPMAX);
    std::vector<Wide> div;
    for (int J = jpmin; J <= jpmax; ++J)
      div.push_back(cell_divergence(s, 2, J));
    const LineFactors f = line_factors(s);
    s.NOCONV = 0;
    line_column_pass(s, f);
    EXPECT_EQ(s.NOCONV, 1);
    const std::vector<Wide> dp = solve_line(div, f.DTDYY, f.DTDXX, c.near_mirror, c.far_mirror);
    for (int J = jpmin; J <= jpmax; ++J)
      EXPECT_NEAR(s.P(2, J), dp[J - jpmin], 1e-5 * std::fabs(dp[1])) << J;
    EXPECT_EQ(s.V(2, jpmin - 1) != before.V(2, jpmin - 1), jpmin > 2 || c.near >= 3);
    EXPECT_EQ(s.V(2, jpmax) != before.V(2, jpmax), jpmax < 6 || c.far >= 3);
    for (int J = jpmin; J <= jpmax; ++J) {
      EXPECT_NE(s.U(2, J), before.U(2, J)) << J;
      EXPECT_NE(s.U(1, J), before.U(1, J)) << J;
    }
  }
}

TEST(PressureIteration, PressureSideColumnIsHeldButItsFaceIsCorrected) {
  for (const Real omg : {1.5F, 0.0F}) {
    SCOPED_TRACE(omg);
    SimulationState s = Problem(4, 3)
                            .time_step(0.1F)
                            .relaxation(omg)
                            .sides(5, 1, 1, 1)
                            .side_pressures(1, 0, 0, 0)
                            .state();
    for (int J = 1; J <= 5; ++J)
      s.P(2, J) = 1;
    s.U(3, 3) = 0.2F;
    s.NOCONV = 0;
    if (omg != 0) {
      point_sweep(s);
    } else {
      const LineFactors f = line_factors(s);
      line_row_pass(s, f);
      line_column_pass(s, f);
    }
    for (int J = 2; J <= 4; ++J)
      EXPECT_EQ(s.P(2, J), 1) << J;
    EXPECT_NE(s.U(2, 3), 0);
  }
}

// A field that is not finite fails the convergence test of both methods, so
// the call ends at the limit; the same cavity without the fault converges.
TEST(PressureIteration, NonFiniteFieldsEndAtTheLimit) {
  for (const auto& [omg, limit] :
       {std::pair{1.7F, kPointIterationLimit}, std::pair{0.0F, kLineIterationLimit}}) {
    SimulationState sound = testing::small_cavity(omg);
    pressure_iteration(sound);
    ASSERT_EQ(sound.NOCONV, 0) << "OMG " << omg;
    for (const auto& c : testing::kNonFiniteCases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", OMG " << omg);
      SimulationState s = testing::small_cavity(omg);
      c.spoil(s);
      s.ITER = 0;
      s.NOCONV = 1;
      pressure_iteration(s);
      EXPECT_EQ(s.NOCONV, 1);
      EXPECT_EQ(s.ITER, limit);
      EXPECT_EQ(s.TIME, kTimeAtLimit);
      EXPECT_FALSE(fields_finite(s));
    }
  }
}

}  // namespace
}  // namespace flowsim
