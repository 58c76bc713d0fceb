// The boundary-condition pass written once for any layout of U, V and P.
//
// The plain pass visits the rows once (pressure copies, left side, right side
// of each row) and then the columns once (pressure copies, top side, bottom
// side of each column). Every assignment of a row step reads and writes that
// row only, and every assignment of a column step that column only, so each of
// the two loops may as well run as three loops over the whole side, one per
// kind of assignment, in the same order within each row or column. That moves
// the choice of each side's type out of the loops. Where the two loops meet,
// near the corners, the column loop still comes second and its value stands.
//
// A `Grid` gives U(I,J), V(I,J) and P(I,J) as references to the stored values.
#pragma once

#include "solver/state.hpp"

namespace flowsim::fast {

// Whether every side's type lies in 0..255; a pass that reaches any other
// type is the plain pass's business, which reports it where it meets it.
inline bool side_types_valid(const SimulationState& s) {
  for (const Int16 type : {s.WL, s.WR, s.WT, s.WB})
    if (type < 0 || type > 255)
      return false;
  return true;
}

// The type a side acts as: 1..5 as they are, 0 and 6..255 as a free-slip wall.
inline int acting_side_type(Int16 type) {
  return type >= 1 && type <= 5 ? type : 1;
}

template <class Grid>
void apply_boundary_conditions(const SimulationState& s, Grid& g) {
  const int il = subscript(s.ILAST), jl = subscript(s.JLAST);
  // Open and pressure sides keep the iteration's boundary velocities while it
  // is still converging; their pressure is set in every pass all the same.
  const bool hold = s.ITER > 0 && s.NOCONV == 1;
  const int jend = loop_last(s.JLAST) + 1;
  const int iend = loop_last(s.ILAST) + 1;

  for (int J = 1; J <= jend; ++J) {
    g.P(1, J) = g.P(2, J);
    g.P(il + 1, J) = g.P(il, J);
  }
  switch (acting_side_type(s.WL)) {
    case 1:
      for (int J = 1; J <= jend; ++J) {
        g.U(1, J) = 0;
        g.V(1, J) = g.V(2, J);
      }
      break;
    case 2: {
      const Wide wall = 2 * Wide{s.VLB};
      for (int J = 1; J <= jend; ++J) {
        g.U(1, J) = 0;
        g.V(1, J) = static_cast<Real>(wall - g.V(2, J));
      }
      break;
    }
    case 4:
      for (int J = 1; J <= jend; ++J) {
        g.U(1, J) = g.U(il - 1, J);
        g.V(1, J) = g.V(il - 1, J);
        g.V(2, J) = g.V(il, J);
        g.P(2, J) = g.P(il, J);
      }
      break;
    default:  // 3 and 5
      if (s.WL == 5)
        for (int J = 1; J <= jend; ++J)
          g.P(2, J) = s.PBL;
      if (!hold)
        for (int J = 1; J <= jend; ++J) {
          g.U(1, J) = g.U(2, J);
          g.V(1, J) = g.U(1, J) > 0 ? Real{0} : g.V(2, J);  // no tangential inflow
        }
      break;
  }
  switch (acting_side_type(s.WR)) {
    case 1:
      for (int J = 1; J <= jend; ++J) {
        g.U(il, J) = 0;
        g.V(il + 1, J) = g.V(il, J);
      }
      break;
    case 2: {
      const Wide wall = 2 * Wide{s.VRB};
      for (int J = 1; J <= jend; ++J) {
        g.U(il, J) = 0;
        g.V(il + 1, J) = static_cast<Real>(wall - g.V(il, J));
      }
      break;
    }
    case 4:
      for (int J = 1; J <= jend; ++J) {
        g.U(il, J) = g.U(2, J);
        g.V(il + 1, J) = g.V(3, J);
      }
      break;
    default:
      if (s.WR == 5)
        for (int J = 1; J <= jend; ++J)
          g.P(il, J) = s.PBR;
      if (!hold)
        for (int J = 1; J <= jend; ++J) {
          g.U(il, J) = g.U(il - 1, J);
          g.V(il + 1, J) = g.U(il, J) < 0 ? Real{0} : g.V(il, J);
        }
      break;
  }

  for (int I = 1; I <= iend; ++I) {
    g.P(I, 1) = g.P(I, 2);
    g.P(I, jl + 1) = g.P(I, jl);
  }
  switch (acting_side_type(s.WT)) {
    case 1:
      for (int I = 1; I <= iend; ++I) {
        g.V(I, jl) = 0;
        g.U(I, jl + 1) = g.U(I, jl);
      }
      break;
    case 2: {
      const Wide wall = 2 * Wide{s.UTB};
      for (int I = 1; I <= iend; ++I) {
        g.V(I, jl) = 0;
        g.U(I, jl + 1) = static_cast<Real>(wall - g.U(I, jl));
      }
      break;
    }
    case 4:
      for (int I = 1; I <= iend; ++I) {
        g.V(I, jl) = g.V(I, 2);
        g.U(I, jl + 1) = g.U(I, 3);
      }
      break;
    default:
      if (s.WT == 5)
        for (int I = 1; I <= iend; ++I)
          g.P(I, jl) = s.PBT;
      if (!hold)
        for (int I = 1; I <= iend; ++I) {
          g.V(I, jl) = g.V(I, jl - 1);
          g.U(I, jl + 1) = g.V(I, jl) < 0 ? Real{0} : g.U(I, jl);
        }
      break;
  }
  switch (acting_side_type(s.WB)) {
    case 1:
      for (int I = 1; I <= iend; ++I) {
        g.V(I, 1) = 0;
        g.U(I, 1) = g.U(I, 2);
      }
      break;
    case 2: {
      const Wide wall = 2 * Wide{s.UBB};
      for (int I = 1; I <= iend; ++I) {
        g.V(I, 1) = 0;
        g.U(I, 1) = static_cast<Real>(wall - g.U(I, 2));
      }
      break;
    }
    case 4:
      for (int I = 1; I <= iend; ++I) {
        g.V(I, 1) = g.V(I, jl - 1);
        g.U(I, 1) = g.U(I, jl - 1);
        g.U(I, 2) = g.U(I, jl);
        g.P(I, 2) = g.P(I, jl);
      }
      break;
    default:
      if (s.WB == 5)
        for (int I = 1; I <= iend; ++I)
          g.P(I, 2) = s.PBB;
      if (!hold)
        for (int I = 1; I <= iend; ++I) {
          g.V(I, 1) = g.V(I, 2);
          g.U(I, 1) = g.V(I, 1) > 0 ? Real{0} : g.U(I, 2);
        }
      break;
  }
}

}  // namespace flowsim::fast
