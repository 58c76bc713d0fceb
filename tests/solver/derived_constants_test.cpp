#include <gtest/gtest.h>

#include "solver/state.hpp"
#include "solver_cases.hpp"

namespace flowsim {
namespace {

using testing::make_state;

TEST(DerivedConstantPass, GridSizesAndWorkArrayBoundRoundHalfToEven) {
  const struct {
    Real IBAR, JBAR;
    Real IDIM, JDIM, NDIM;
    int work_bound;
  } cases[] = {
      {10, 5, 13, 8, 15.5F, 16},  // 15.5 rounds up to the even 16
      {9, 4, 12, 7, 14.5F, 14},   // 14.5 rounds down to the even 14
      {6, 6, 9, 9, 9, 9},         // equal sides: NDIM is IDIM itself
      {1, 1, 4, 4, 4, 4},         // one interior cell
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "IBAR=" << c.IBAR << " JBAR=" << c.JBAR);
    const SimulationState s = make_state(c.IBAR, c.JBAR);
    EXPECT_EQ(s.ILAST, c.IBAR + 1);
    EXPECT_EQ(s.JLAST, c.JBAR + 1);
    EXPECT_EQ(s.IDIM, c.IDIM);
    EXPECT_EQ(s.JDIM, c.JDIM);
    EXPECT_EQ(s.NDIM, c.NDIM);  // kept unrounded
    EXPECT_EQ(s.TDA.ndim(), c.work_bound);
    EXPECT_EQ(s.TDB.ndim(), c.work_bound);
    for (const Field2D* f : {&s.U, &s.V, &s.P, &s.UOLD, &s.VOLD}) {
      EXPECT_EQ(f->idim(), static_cast<int>(c.IDIM));
      EXPECT_EQ(f->jdim(), static_cast<int>(c.JDIM));
    }
  }
}

TEST(DerivedConstantPass, RelaxationFactorOfTheWorkedExample) {
  // DXINV = 2, DYINV = 4: PRELAX = 1.5/((4 + 16)*0.01*2).
  const SimulationState s = make_state(4, 4, 0.5F, 0.25F, 0.01F, 1.5F);
  EXPECT_EQ(s.DXINV, 2);
  EXPECT_EQ(s.DYINV, 4);
  EXPECT_FLOAT_EQ(s.PRELAX, 3.75F);
}

TEST(DerivedConstantPass, PressureSidesShrinkTheIterationRange) {
  const struct {
    Int16 WL, WR, WT, WB;
    Real IPMIN, IPMAX, JPMIN, JPMAX;
  } cases[] = {
      {5, 5, 5, 5, 3, 6, 3, 4},  // IBAR = 6, JBAR = 4
      {1, 2, 3, 4, 2, 7, 2, 5},
      {5, 1, 1, 5, 3, 7, 3, 5},
      {4, 5, 5, 0, 2, 6, 2, 4},
  };
  for (const auto& c : cases) {
    // Unit cells and time step, every other parameter 0.
    const SimulationState s = testing::Problem(6, 4)
                                  .time_step(1)
                                  .relaxation(0)
                                  .tolerance(0)
                                  .sides(c.WL, c.WR, c.WT, c.WB)
                                  .intervals(0, 0)
                                  .state();
    SCOPED_TRACE(::testing::Message() << c.WL << c.WR << c.WT << c.WB);
    EXPECT_EQ(s.IPMIN, c.IPMIN);
    EXPECT_EQ(s.IPMAX, c.IPMAX);
    EXPECT_EQ(s.JPMIN, c.JPMIN);
    EXPECT_EQ(s.JPMAX, c.JPMAX);
  }
}

TEST(DerivedConstantPass, ResetsTheRunAndRecreatesZeroedArrays) {
  SimulationState s = make_state(3, 2);
  s.PRTDT = 0.25F;
  s.TIME = 7;
  s.CYCLE = 12;
  s.PLT = 3;
  s.PRT = 9;
  s.OPTREQ = 1;
  s.U(2, 2) = 1;
  s.P(3, 3) = 2;
  s.UOLD(1, 1) = 3;
  s.TDA(2) = 4;
  // The same grid again still loses the fields.
  derived_constant_pass(s);
  EXPECT_EQ(s.TIME, 0);
  EXPECT_EQ(s.CYCLE, 0);
  EXPECT_EQ(s.PLT, 0);
  EXPECT_EQ(s.PRT, 0.25F);
  EXPECT_EQ(s.OPTREQ, 0);
  EXPECT_EQ(s.U(2, 2), 0);
  EXPECT_EQ(s.P(3, 3), 0);
  EXPECT_EQ(s.UOLD(1, 1), 0);
  EXPECT_EQ(s.TDA(2), 0);
}

}  // namespace
}  // namespace flowsim
