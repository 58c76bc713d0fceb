#include "solver/boundary_conditions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.hpp"
#include "solver_cases.hpp"

namespace flowsim {
namespace {

using testing::make_state;

enum class Side { kLeft, kRight, kTop, kBottom };

const char* side_name(Side side) {
  switch (side) {
    case Side::kLeft:
      return "left";
    case Side::kRight:
      return "right";
    case Side::kTop:
      return "top";
    case Side::kBottom:
      return "bottom";
  }
  // No listed side gets here; the line gives the function a value on each path.
  return "";
}

// Returns a reference into the given state, so that a test can assign the type of whichever side
// its loop has reached.
Int16& side_type(SimulationState& s, Side side) {
  switch (side) {
    case Side::kLeft:
      return s.WL;
    case Side::kRight:
      return s.WR;
    case Side::kTop:
      return s.WT;
    case Side::kBottom:
      return s.WB;
  }
  return s.WL;
}

// 4 x 3 cells (ILAST = 5, JLAST = 4) holding distinct values. U changes sign
// from row to row and V from column to column, so that the inflow tests of the
// open sides meet both directions.
class BoundaryConditions : public ::testing::Test {
 protected:
  BoundaryConditions() {
    for (int J = 0; J <= s.U.jdim(); ++J) {
      for (int I = 0; I <= s.U.idim(); ++I) {
        s.U(I, J) = static_cast<Real>((J % 2 == 0 ? 1 : -1) * (1 + 0.1 * I + 0.01 * J));
        s.V(I, J) = static_cast<Real>((I % 2 == 0 ? 1 : -1) * (2 + 0.1 * J + 0.01 * I));
        s.P(I, J) = static_cast<Real>(3 + 0.1 * I + 0.01 * J);
      }
    }
  }

  // The bottom wall at rest (UBB 0): plain reflection.
  SimulationState s = testing::Problem(4, 3)
                          .wall_velocities(0.25F, -0.5F, 1, 0)
                          .side_pressures(7, 8, 9, 10)
                          .state();
  const int IL = 5;  // ILAST
  const int JL = 4;  // JLAST
};

// One value that the pass has to leave in one cell.
struct Assignment {
  const char* field;  // "U", "V" or "P"
  int i, j;
  Real value;
};

Real at(const SimulationState& s, const char* field, int i, int j) {
  // Comparing the pointers themselves would not compare the letters, hence the string. A name
  // other than U or V reads P.
  const std::string f = field;
  return f == "U" ? s.U(i, j) : f == "V" ? s.V(i, j) : s.P(i, j);
}

// What the side of the given type must have written in row (left, right) or
// column (top, bottom) k, from the field o as it stood before the pass. The
// other three sides are free-slip walls.
std::vector<Assignment> expected(const SimulationState& o, Side side, int type, int k, int IL,
                                 int JL) {
  std::vector<Assignment> a;
  // The same k serves as a row for left and right and as a column for top and bottom. The four
  // values below are read whichever side is asked for, so k must lie within the arrays both ways.
  const int J = k, I = k;
  const Real lef = o.V(2, J), rig = o.V(IL, J), top = o.U(I, JL), bot = o.U(I, 2);
  switch (side) {
    case Side::kLeft:
      // The boundary cell takes the neighbour's pressure for each type, and the cases below add to
      // that.
      a.push_back({"P", 1, J, o.P(2, J)});
      if (type == 1)
        a.insert(a.end(), {{"U", 1, J, 0}, {"V", 1, J, lef}});
      // Reflection puts the wall speed midway between the two cells. In row 2, V(2,2) is 2.22 and
      // VLB .25, so V(1,2) becomes .5 - 2.22 = -1.72, and the mean of both is .25.
      if (type == 2)
        a.insert(a.end(), {{"U", 1, J, 0}, {"V", 1, J, 2 * o.VLB - lef}});
      // The velocity through the side is copied from inside, and the one along it is 0 for inflow
      // and copied for outflow. U(2,2) = 1.22 flows in, so V(1,2) is 0; U(2,3) = -1.23 flows out,
      // so V(1,3) is V(2,3) = 2.32.
      if (type == 3 || type == 5)
        a.insert(a.end(), {{"U", 1, J, o.U(2, J)}, {"V", 1, J, o.U(2, J) > 0 ? 0 : lef}});
      // Columns 1 and 2 take over columns 4 and 5, so the field repeats after ILAST - 2 = 3
      // columns.
      if (type == 4)
        a.insert(a.end(), {{"U", 1, J, o.U(IL - 1, J)},
                           {"V", 1, J, o.V(IL - 1, J)},
                           {"V", 2, J, o.V(IL, J)},
                           {"P", 2, J, o.P(IL, J)}});
      // A pressure side has the velocities of an open one, and in addition its set pressure goes
      // into the first cell of the grid, not into the boundary cell.
      if (type == 5)
        a.push_back({"P", 2, J, o.PBL});
      break;
    case Side::kRight:
      a.push_back({"P", IL + 1, J, o.P(IL, J)});
      if (type == 1)
        a.insert(a.end(), {{"U", IL, J, 0}, {"V", IL + 1, J, rig}});
      if (type == 2)
        a.insert(a.end(), {{"U", IL, J, 0}, {"V", IL + 1, J, 2 * o.VRB - rig}});
      // Inflow through the right side runs towards smaller I, so the test is for a negative U.
      if (type == 3 || type == 5)
        a.insert(a.end(),
                 {{"U", IL, J, o.U(IL - 1, J)}, {"V", IL + 1, J, o.U(IL - 1, J) < 0 ? 0 : rig}});
      // The right side completes the period with U(5) from U(2) and V(6) from V(3). It sets no
      // pressure inside the grid; the left side does that.
      if (type == 4)
        a.insert(a.end(), {{"U", IL, J, o.U(2, J)}, {"V", IL + 1, J, o.V(3, J)}});
      if (type == 5)
        a.push_back({"P", IL, J, o.PBR});
      break;
    case Side::kTop:
      a.push_back({"P", I, JL + 1, o.P(I, JL)});
      if (type == 1)
        a.insert(a.end(), {{"V", I, JL, 0}, {"U", I, JL + 1, top}});
      if (type == 2)
        a.insert(a.end(), {{"V", I, JL, 0}, {"U", I, JL + 1, 2 * o.UTB - top}});
      // Flow enters through the top when V is negative, and then U beyond the side is 0.
      if (type == 3 || type == 5)
        a.insert(a.end(),
                 {{"V", I, JL, o.V(I, JL - 1)}, {"U", I, JL + 1, o.V(I, JL - 1) < 0 ? 0 : top}});
      if (type == 4)
        a.insert(a.end(), {{"V", I, JL, o.V(I, 2)}, {"U", I, JL + 1, o.U(I, 3)}});
      if (type == 5)
        a.push_back({"P", I, JL, o.PBT});
      break;
    case Side::kBottom:
      a.push_back({"P", I, 1, o.P(I, 2)});
      if (type == 1)
        a.insert(a.end(), {{"V", I, 1, 0}, {"U", I, 1, bot}});
      if (type == 2)
        a.insert(a.end(), {{"V", I, 1, 0}, {"U", I, 1, 2 * o.UBB - bot}});
      if (type == 3 || type == 5)
        a.insert(a.end(), {{"V", I, 1, o.V(I, 2)}, {"U", I, 1, o.V(I, 2) > 0 ? 0 : bot}});
      // The bottom plays the part of the left side: it fills two rows, 1 and 2, from rows JL - 1
      // and JL, while a periodic top writes one row of each velocity.
      if (type == 4)
        a.insert(a.end(), {{"V", I, 1, o.V(I, JL - 1)},
                           {"U", I, 1, o.U(I, JL - 1)},
                           {"U", I, 2, o.U(I, JL)},
                           {"P", I, 2, o.P(I, JL)}});
      if (type == 5)
        a.push_back({"P", I, 2, o.PBB});
      break;
  }
  return a;
}

// The rows (left, right) or columns (top, bottom) away from the corners, where
// the other loop of the pass writes nothing of this side's.
std::vector<int> middle(Side side, int IL, int JL) {
  std::vector<int> k;
  // For the 4 x 3 grid these are rows 2 and 3 or columns 2 to 4. Row JL is left out because the
  // top wall zeroes V there, and column IL because the right wall zeroes U there.
  const int last = side == Side::kLeft || side == Side::kRight ? JL - 1 : IL - 1;
  for (int n = 2; n <= last; ++n)
    k.push_back(n);
  return k;
}

TEST_F(BoundaryConditions, EveryTypeOnEverySide) {
  for (const Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom}) {
    for (const int type : {1, 2, 3, 4, 5}) {
      SimulationState t = s;
      side_type(t, side) = static_cast<Int16>(type);
      // Copied after the type is set and before the pass: expected values taken from t itself
      // would compare the pass with its own output.
      const SimulationState before = t;
      boundary_conditions(t);
      for (const int k : middle(side, IL, JL)) {
        for (const Assignment& a : expected(before, side, type, k, IL, JL)) {
          EXPECT_EQ(at(t, a.field, a.i, a.j), a.value)
              << side_name(side) << " type " << type << ": " << a.field << "(" << a.i << "," << a.j
              << ")";
        }
      }
    }
  }
}

TEST_F(BoundaryConditions, OpenSideInflowTest) {
  // Left side, U(2,J) = 0.3 flows in (V(1,J) = 0), -0.3 flows out (V(1,J) copied),
  // and 0 leaves the copied V in place.
  s.WL = 3;
  for (const Real u : {0.3F, -0.3F, 0.0F}) {
    // Working on a copy leaves s.V(2,2) as it was, and the last check below relies on that.
    SimulationState t = s;
    t.U(2, 2) = u;
    boundary_conditions(t);
    EXPECT_EQ(t.U(1, 2), u);
    EXPECT_EQ(t.V(1, 2), u > 0 ? 0.0F : s.V(2, 2)) << u;
  }
}

TEST_F(BoundaryConditions, OpenAndPressureSidesHoldWhileTheIterationConverges) {
  // A side is held only with ITER above 0 and NOCONV set. The first row is the state at the start
  // of a cycle, before the iteration has counted a sweep, when the velocities still have to be
  // set.
  const struct {
    Int16 ITER, NOCONV;
    bool held;
  } moments[] = {{0, 1, false}, {4, 1, true}, {4, 0, false}, {0, 0, false}};
  for (const Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom}) {
    for (const int type : {3, 5}) {
      for (const auto& m : moments) {
        SimulationState t = s;
        side_type(t, side) = static_cast<Int16>(type);
        t.ITER = m.ITER;
        t.NOCONV = m.NOCONV;
        const SimulationState before = t;
        boundary_conditions(t);
        for (const int k : middle(side, IL, JL)) {
          for (const Assignment& a : expected(before, side, type, k, IL, JL)) {
            // The held side keeps its velocities; its pressures are set anyway.
            const bool velocity = a.field[0] != 'P';
            // A held velocity must equal its value from before the pass, which also catches a side
            // that writes it and gets it slightly wrong.
            const Real want = m.held && velocity ? at(before, a.field, a.i, a.j) : a.value;
            EXPECT_EQ(at(t, a.field, a.i, a.j), want)
                << side_name(side) << " type " << type << " ITER " << m.ITER << " NOCONV "
                << m.NOCONV << ": " << a.field << "(" << a.i << "," << a.j << ")";
          }
        }
      }
    }
  }
}

TEST_F(BoundaryConditions, ZeroAndTypesAboveSevenActAsFreeSlipWalls) {
  for (const Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom}) {
    // The pass with type 1 serves as the model, so the whole fields can be compared, corners
    // included, which expected() does not cover.
    SimulationState wall = s;
    side_type(wall, side) = 1;
    boundary_conditions(wall);
    for (const Int16 type : {0, 8, 9, 255}) {
      SimulationState t = s;
      side_type(t, side) = type;
      boundary_conditions(t);
      EXPECT_TRUE(t.U == wall.U && t.V == wall.V && t.P == wall.P)
          << side_name(side) << " type " << type;
    }
  }
}

TEST_F(BoundaryConditions, TypeOutsideTheByteRangeIsAnIllegalFunctionCall) {
  for (const Side side : {Side::kLeft, Side::kRight, Side::kTop, Side::kBottom}) {
    // The first two values lie just outside 0 to 255, the other two are the ends of the 16-bit
    // range.
    for (const Int16 type : {-1, 256, -32768, 32767}) {
      SimulationState t = s;
      side_type(t, side) = type;
      try {
        boundary_conditions(t);
        // Reached only if the pass did not throw. It records the failure and lets the remaining
        // types run.
        ADD_FAILURE() << side_name(side) << " type " << type << " was accepted";
      } catch (const SystemError& e) {
        EXPECT_EQ(e.code(), ErrorCode::kIllegalFunctionCall);
        EXPECT_STREQ(e.message(), "Illegal function call");
      }
    }
  }
}

TEST_F(BoundaryConditions, PeriodicLeftAndRightJoinTheEnds) {
  s.WL = s.WR = 4;
  boundary_conditions(s);
  // Runs over the corner rows too: the walls at top and bottom treat the joined columns alike, so
  // the second loop does not break the match.
  for (int J = 1; J <= JL + 1; ++J) {
    SCOPED_TRACE(J);
    EXPECT_EQ(s.U(1, J), s.U(IL - 1, J));
    EXPECT_EQ(s.V(1, J), s.V(IL - 1, J));
    EXPECT_EQ(s.V(2, J), s.V(IL, J));
    EXPECT_EQ(s.P(2, J), s.P(IL, J));
    EXPECT_EQ(s.U(IL, J), s.U(2, J));
    EXPECT_EQ(s.V(IL + 1, J), s.V(3, J));
  }
}

TEST_F(BoundaryConditions, PeriodicTopAndBottomOfASingleRow) {
  // JBAR = 1: row 1 is copied onto itself, and nothing outside the arrays is
  // touched.
  SimulationState t = testing::Problem(3, 1).sides(1, 1, 4, 4).state();
  for (int J = 0; J <= 4; ++J) {
    for (int I = 0; I <= 6; ++I) {
      t.U(I, J) = static_cast<Real>(I + 10 * J);
      t.V(I, J) = static_cast<Real>(-I - 10 * J);
      t.P(I, J) = 1;
    }
  }
  const SimulationState before = t;
  boundary_conditions(t);
  for (int I = 2; I <= 3; ++I) {
    EXPECT_EQ(t.V(I, 1), before.V(I, 1));
    EXPECT_EQ(t.U(I, 1), before.U(I, 1));
    EXPECT_EQ(t.U(I, 2), before.U(I, 2));
    EXPECT_EQ(t.V(I, 2), before.V(I, 2));
    EXPECT_EQ(t.U(I, 3), before.U(I, 3));
  }
}

// Fluid at rest between walls must stay at rest. The pressures keep their distinct values, so the
// copies into the boundary cells can still be told apart.
TEST_F(BoundaryConditions, WallsAtRestAndTheCorners) {
  for (int J = 0; J <= s.U.jdim(); ++J) {
    for (int I = 0; I <= s.U.idim(); ++I) {
      s.U(I, J) = 0;
      s.V(I, J) = 0;
    }
  }
  boundary_conditions(s);
  for (int k = 1; k <= JL + 1; ++k) {
    EXPECT_EQ(s.U(1, k), 0);
    EXPECT_EQ(s.V(1, k), 0);
    EXPECT_EQ(s.U(IL, k), 0);
    EXPECT_EQ(s.V(IL + 1, k), 0);
  }
  for (int k = 1; k <= IL + 1; ++k) {
    EXPECT_EQ(s.V(k, 1), 0);
    EXPECT_EQ(s.U(k, 1), 0);
    EXPECT_EQ(s.V(k, JL), 0);
    EXPECT_EQ(s.U(k, JL + 1), 0);
  }
  for (int J = 2; J <= JL; ++J) {
    EXPECT_EQ(s.P(1, J), s.P(2, J));
    EXPECT_EQ(s.P(IL + 1, J), s.P(IL, J));
  }
  for (int I = 2; I <= IL; ++I) {
    EXPECT_EQ(s.P(I, 1), s.P(I, 2));
    EXPECT_EQ(s.P(I, JL + 1), s.P(I, JL));
  }
  // A corner is filled in two steps: the first loop copies P(2,2) to P(1,2), and the second copies
  // that down to P(1,1), so the corner gets the pressure of the cell diagonally inside.
  EXPECT_EQ(s.P(1, 1), s.P(2, 2));
  EXPECT_EQ(s.P(IL + 1, 1), s.P(IL, 2));
  EXPECT_EQ(s.P(1, JL + 1), s.P(2, JL));
  EXPECT_EQ(s.P(IL + 1, JL + 1), s.P(IL, JL));
}

TEST_F(BoundaryConditions, SecondLoopDecidesTheCorners) {
  // U(1,1): the left wall sets U(1,2) = 0 in the first loop, and the bottom wall
  // then copies it down in the second.
  ASSERT_NE(s.U(1, 2), 0);
  ASSERT_NE(s.U(1, 1), 0);
  boundary_conditions(s);
  EXPECT_EQ(s.U(1, 1), 0);
  // V(1,1) copied from V(2,1) by the left wall, then set to 0 by the bottom wall;
  // within the second loop the bottom side comes after the top.
  EXPECT_EQ(s.V(1, 1), 0);
  SimulationState t = testing::Problem(4, 1).sides(1, 1, 2, 3).wall_velocities(0, 0, 1, 0).state();
  t.U(3, 2) = 0.5F;
  t.V(3, 2) = -0.25F;
  boundary_conditions(t);
  // One row: the top wall zeroes V(3,2) before the open bottom copies it down.
  EXPECT_EQ(t.V(3, 2), 0);
  EXPECT_EQ(t.V(3, 1), 0);
  EXPECT_EQ(t.U(3, 1), 0.5F);
}

// The boundary cell copies P(2,2) before the side's own pressure is written there: the first pass
// leaves 3.22 in P(1,2), and the second brings the 7 of PBL.
TEST_F(BoundaryConditions, PressureSideReachesTheBoundaryCellOnePassLate) {
  s.WL = 5;
  const Real before = s.P(2, 2);
  boundary_conditions(s);
  EXPECT_EQ(s.P(2, 2), s.PBL);
  EXPECT_EQ(s.P(1, 2), before);
  boundary_conditions(s);
  EXPECT_EQ(s.P(1, 2), s.PBL);
}

}  // namespace
}  // namespace flowsim
