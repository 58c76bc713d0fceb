// The boundary-condition pass.
//
// Gives the one-cell frame around the interior its U, V and P from the type of
// each side, and for the periodic and pressure types also fixes values in the
// first interior column or row:
//   1 free-slip wall   no normal flow; tangential velocity copied from inside
//   2 no-slip wall     no normal flow; tangential velocity reflected about the
//                      wall velocity (VLB, VRB, UTB, UBB)
//   3 open             zero normal gradient of both components; where the flow
//                      comes in, the boundary cell's tangential velocity is 0
//   4 periodic         column 2 and column ILAST are the same column (row 2 and
//                      row JLAST the same row)
//   5 pressure         the first interior column or row is held at PBL, PBR,
//                      PBT or PBB; velocities as for type 3
// Types 0 and 6..255 act as type 1; any other value is refused when the pass
// reaches that side.
//
// The pass runs the left and right sides over every row first, then the top and
// bottom sides over every column, each step starting with a zero-gradient copy
// of P. Where the two loops write the same element, near the corners, the value
// of the second loop stands, and there the bottom side is applied after the top.
// The order is part of the result.
#include "solver/boundary_conditions.hpp"

#include "core/errors.hpp"

namespace flowsim {
namespace {

// The type a side acts as: 1..5 as they are, 0 and 6..255 as a free-slip wall.
int acting_type(Int16 type) {
  if (type < 0 || type > 255)
    throw SystemError(ErrorCode::kIllegalFunctionCall);
  return type >= 1 && type <= 5 ? type : 1;
}

// Subscripts of the grid, taken once per pass.
struct Grid {
  int ilast;  // ILAST
  int jlast;  // JLAST
};

void left_side(SimulationState& s, const Grid& g, int J, bool hold) {
  auto& U = s.U;
  auto& V = s.V;
  switch (acting_type(s.WL)) {
    case 1:
      U(1, J) = 0;
      V(1, J) = V(2, J);
      break;
    case 2:
      U(1, J) = 0;
      V(1, J) = static_cast<Real>(2 * Wide{s.VLB} - V(2, J));
      break;
    case 5:
      s.P(2, J) = s.PBL;
      [[fallthrough]];
    case 3:
      if (hold)
        break;
      U(1, J) = U(2, J);
      V(1, J) = V(2, J);
      if (U(1, J) > 0)
        V(1, J) = 0;  // inflow
      break;
    case 4:
      U(1, J) = U(g.ilast - 1, J);
      V(1, J) = V(g.ilast - 1, J);
      V(2, J) = V(g.ilast, J);
      s.P(2, J) = s.P(g.ilast, J);
      break;
  }
}

void right_side(SimulationState& s, const Grid& g, int J, bool hold) {
  auto& U = s.U;
  auto& V = s.V;
  const int il = g.ilast;
  switch (acting_type(s.WR)) {
    case 1:
      U(il, J) = 0;
      V(il + 1, J) = V(il, J);
      break;
    case 2:
      U(il, J) = 0;
      V(il + 1, J) = static_cast<Real>(2 * Wide{s.VRB} - V(il, J));
      break;
    case 5:
      s.P(il, J) = s.PBR;
      [[fallthrough]];
    case 3:
      if (hold)
        break;
      U(il, J) = U(il - 1, J);
      V(il + 1, J) = V(il, J);
      if (U(il, J) < 0)
        V(il + 1, J) = 0;  // inflow
      break;
    case 4:
      U(il, J) = U(2, J);
      V(il + 1, J) = V(3, J);
      break;
  }
}

void top_side(SimulationState& s, const Grid& g, int I, bool hold) {
  auto& U = s.U;
  auto& V = s.V;
  const int jl = g.jlast;
  switch (acting_type(s.WT)) {
    case 1:
      V(I, jl) = 0;
      U(I, jl + 1) = U(I, jl);
      break;
    case 2:
      V(I, jl) = 0;
      U(I, jl + 1) = static_cast<Real>(2 * Wide{s.UTB} - U(I, jl));
      break;
    case 5:
      s.P(I, jl) = s.PBT;
      [[fallthrough]];
    case 3:
      if (hold)
        break;
      V(I, jl) = V(I, jl - 1);
      U(I, jl + 1) = U(I, jl);
      if (V(I, jl) < 0)
        U(I, jl + 1) = 0;  // inflow
      break;
    case 4:
      V(I, jl) = V(I, 2);
      U(I, jl + 1) = U(I, 3);
      break;
  }
}

void bottom_side(SimulationState& s, const Grid& g, int I, bool hold) {
  auto& U = s.U;
  auto& V = s.V;
  switch (acting_type(s.WB)) {
    case 1:
      V(I, 1) = 0;
      U(I, 1) = U(I, 2);
      break;
    case 2:
      V(I, 1) = 0;
      U(I, 1) = static_cast<Real>(2 * Wide{s.UBB} - U(I, 2));
      break;
    case 5:
      s.P(I, 2) = s.PBB;
      [[fallthrough]];
    case 3:
      if (hold)
        break;
      V(I, 1) = V(I, 2);
      U(I, 1) = U(I, 2);
      if (V(I, 1) > 0)
        U(I, 1) = 0;  // inflow
      break;
    case 4:
      V(I, 1) = V(I, g.jlast - 1);
      U(I, 1) = U(I, g.jlast - 1);
      U(I, 2) = U(I, g.jlast);
      s.P(I, 2) = s.P(I, g.jlast);
      break;
  }
}

}  // namespace

void boundary_conditions(SimulationState& s) {
  const Grid g{subscript(s.ILAST), subscript(s.JLAST)};
  // While the pressure iteration is still converging, open and pressure sides
  // keep the boundary velocities the iteration gave them; their pressure is set
  // in every pass all the same.
  const bool hold = s.ITER > 0 && s.NOCONV == 1;
  auto& P = s.P;

  const int jend = loop_last(s.JLAST) + 1;
  for (int J = 1; J <= jend; ++J) {
    P(1, J) = P(2, J);
    P(g.ilast + 1, J) = P(g.ilast, J);
    left_side(s, g, J, hold);
    right_side(s, g, J, hold);
  }
  const int iend = loop_last(s.ILAST) + 1;
  for (int I = 1; I <= iend; ++I) {
    P(I, 1) = P(I, 2);
    P(I, g.jlast + 1) = P(I, g.jlast);
    top_side(s, g, I, hold);
    bottom_side(s, g, I, hold);
  }
}

}  // namespace flowsim
