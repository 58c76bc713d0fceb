// Solid cells and inflow sides through the plain solver steps: the check of
// thin walls, the inflow profiles, a channel with a solid block under both
// pressure methods, and inflow channels that develop the Poiseuille profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver/multigrid_pressure.hpp"
#include "solver/region_shape.hpp"
#include "solver_cases.hpp"

namespace flowsim {
namespace {

using testing::run_cycle;
using testing::start_run;

TEST(ThinSolidCell, FluidOnTwoOppositeSidesIsFound) {
  const struct {
    const char* what;
    std::vector<std::string> rows;
    std::optional<GridCell> thin;  // I = column + 2, J counted from the bottom
  } cases[] = {
      {"block two cells thick", {"....", ".##.", ".##.", "...."}, std::nullopt},
      {"column one cell wide", {"....", ".#..", ".#..", "...."}, GridCell{3, 4}},
      {"row one cell high", {"....", "....", ".##.", "...."}, GridCell{3, 3}},
      {"single cell", {"...", ".#.", "..."}, GridCell{3, 3}},
      {"wall on the bottom side, one cell high", {"....", "....", "####"}, std::nullopt},
      {"step in the corner, one cell wide", {"....", "#...", "#..."}, std::nullopt},
      {"diagonal touch only", {"##..", "##..", "..##", "..##"}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(thin_solid_cell(testing::picture_of(c.rows)), c.thin) << c.what;
}

TEST(InflowShare, ParabolaCarriesTheMeanAndPeaksInTheMiddle) {
  for (const int n : {1, 2, 5, 41}) {
    Wide sum = 0;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(inflow_share(kUniformInflow, k, n), 1);
      const Real share = inflow_share(kParabolicInflow, k, n);
      EXPECT_FLOAT_EQ(share, inflow_share(kParabolicInflow, n - 1 - k, n)) << "symmetric";
      sum += share;
    }
    EXPECT_NEAR(sum / n, 1, 1E-6) << n << " faces";
  }
  // The middle face of many comes near the peak of 1.5.
  EXPECT_NEAR(inflow_share(kParabolicInflow, 20, 41), 1.5, 1E-3);
}

// A channel of JBAR x 0.3 high and IBAR x 0.3 long between no-slip walls, entered from the left
// at a mean speed of 1 and left on the right at pressure 0.
testing::Problem inflow_channel(Int16 inflow, Real omg, int ibar, int jbar) {
  return testing::Problem(static_cast<Real>(ibar), static_cast<Real>(jbar))
      .cells(0.3F, 0.3F)
      .viscosity(0.3F)
      .time_step(0.015625F)
      .tolerance(1E-4F)
      .relaxation(omg)
      .donor_cell(0.5F)
      .sides(inflow, 5, 2, 2)
      .wall_velocities(1, 0, 0, 0)
      .start_velocity(1, 0)
      .intervals(0, 100);
}

// Whether a face touches a solid cell.
bool touches_solid(const SimulationState& s, int I, int J, bool u_face) {
  return s.is_solid(I, J) || (u_face ? s.is_solid(I + 1, J) : s.is_solid(I, J + 1));
}

struct BlockRun {
  SimulationState s;
  Wide worst_divergence = 0;  // over the fluid cells after each cycle, in EPSI
  Wide worst_solid_face = 0;  // the largest speed through a face touching a solid cell
  int most_sweeps = 0;        // the largest ITER of a cycle after the start
};

BlockRun run_block_channel(Real omg, int cycles, bool multigrid = false) {
  // A block of 4 x 4 cells in the middle of the channel, a little below the
  // centre line so that the flow around it is not symmetric.
  std::vector<std::string> rows(10, std::string(16, '.'));
  for (int row = 4; row < 8; ++row)
    rows[static_cast<std::size_t>(row)].replace(5, 4, "####");
  BlockRun r{
      inflow_channel(kParabolicInflow, omg, 16, 10).tolerance(1E-3F).obstacles(rows).state()};
  SimulationState& s = r.s;
  start_run(s);
  EXPECT_TRUE(s.has_solid_cells());
  MultigridPressure method(1);
  for (int n = 0; n < cycles; ++n) {
    if (multigrid)
      run_cycle(s, [&method](SimulationState& t) { method.solve(t); });
    else
      run_cycle(s);
    // The point method may reach its limit while the inflow starts the fluid
    // moving round the block; it settles within a few cycles.
    if (n < 5) {
      s.TIME = static_cast<Real>(s.CYCLE * Wide{s.DELT});
      continue;
    }
    EXPECT_EQ(s.NOCONV, 0) << "cycle " << s.CYCLE;
    r.most_sweeps = std::max<int>(r.most_sweeps, s.ITER);
    for (int J = 2; J <= loop_last(s.JLAST); ++J) {
      for (int I = 2; I <= loop_last(s.ILAST); ++I) {
        if (s.is_solid(I, J))
          continue;
        if (I >= subscript(s.IPMIN) && I <= loop_last(s.IPMAX))
          r.worst_divergence =
              std::max(r.worst_divergence, std::fabs(Wide{cell_divergence(s, I, J)}) / s.EPSI);
        if (touches_solid(s, I, J, true))
          r.worst_solid_face = std::max(r.worst_solid_face, std::fabs(Wide{s.U(I, J)}));
        if (touches_solid(s, I, J, false))
          r.worst_solid_face = std::max(r.worst_solid_face, std::fabs(Wide{s.V(I, J)}));
        if (s.is_solid(I - 1, J))
          r.worst_solid_face = std::max(r.worst_solid_face, std::fabs(Wide{s.U(I - 1, J)}));
        if (s.is_solid(I, J - 1))
          r.worst_solid_face = std::max(r.worst_solid_face, std::fabs(Wide{s.V(I, J - 1)}));
      }
    }
  }
  return r;
}

TEST(SolidBlock, NoFlowThroughItDivergenceFreeAndBothMethodsAgree) {
  const BlockRun point = run_block_channel(1.7F, 200);
  const BlockRun line = run_block_channel(0, 200);
  const BlockRun multigrid = run_block_channel(0, 200, true);
  // Multigrid models the closed faces in its operator, so it converges in a
  // few cycles as in the open; a model that missed them would need many.
  EXPECT_LE(multigrid.most_sweeps, 3);
  std::printf("[ sweeps   ] point %d, line %d, multigrid %d\n", point.most_sweeps, line.most_sweeps,
              multigrid.most_sweeps);
  for (const BlockRun* r : {&point, &line, &multigrid}) {
    EXPECT_EQ(r->worst_solid_face, 0) << "flow through a solid face";
    // The point method may overshoot a cell's last test by its relaxation.
    EXPECT_LE(r->worst_divergence, 1.7) << "divergence over EPSI";
  }
  // The two methods solve the same equations to EPSI: the fields agree to a
  // small part of the inflow speed, and the flow does go round the block.
  Wide worst = 0, above = 0;
  for (const BlockRun* r : {&line, &multigrid})
    for (int J = 2; J <= loop_last(point.s.JLAST); ++J)
      for (int I = 2; I <= loop_last(point.s.ILAST); ++I)
        worst = std::max({worst, std::fabs(Wide{point.s.U(I, J)} - r->s.U(I, J)),
                          std::fabs(Wide{point.s.V(I, J)} - r->s.V(I, J))});
  for (int J = 2; J <= loop_last(point.s.JLAST); ++J)
    above = std::max(above, Wide{point.s.U(8, J)});
  EXPECT_LT(worst, 1E-3);
  EXPECT_GT(above, 1.6) << "the flow speeds up beside the block";
}

// The developed profile across the channel, at the face column I, against
// the Poiseuille profile of the same mean speed, averaged over each cell.
Wide poiseuille_error(const SimulationState& s, int I) {
  Wide worst = 0;
  const int jbar = subscript(s.JBAR);
  for (int J = 2; J <= loop_last(s.JLAST); ++J)
    worst =
        std::max(worst, std::fabs(s.U(I, J) - Wide{inflow_share(kParabolicInflow, J - 2, jbar)}));
  return worst;
}

TEST(InflowSide, UniformAndParabolicInflowDevelopThePoiseuilleProfile) {
  for (const Int16 type : {kUniformInflow, kParabolicInflow}) {
    // The line method and multigrid: the point method needs more sweeps than
    // its limit allows to settle a channel this long.
    for (const bool multigrid : {false, true}) {
      SimulationState s = inflow_channel(type, 0, 40, 10).state();
      start_run(s);
      const int inlet = 1;
      MultigridPressure method(1);
      while (s.TIME < 12) {
        if (multigrid)
          run_cycle(s, [&method](SimulationState& t) { method.solve(t); });
        else
          run_cycle(s);
      }
      ASSERT_EQ(s.NOCONV, 0);
      // The inlet holds the prescribed profile, the outlet end the developed
      // one, to the scheme's second-order error with ten cells across.
      const Wide at_inlet = poiseuille_error(s, inlet);
      if (type == kParabolicInflow)
        EXPECT_LT(at_inlet, 1E-6);
      else
        EXPECT_GT(at_inlet, 0.4);
      EXPECT_LT(poiseuille_error(s, 36), 0.02) << "type " << type << " multigrid " << multigrid;
    }
  }
}

}  // namespace
}  // namespace flowsim
