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
//   6 uniform inflow   the normal velocity is the side's speed (VLB, VRB, UTB,
//                      UBB, positive into the region) on every open face;
//                      the tangential velocity at the side is 0
//   7 parabolic inflow as type 6 with a parabola over each open stretch of
//                      the side, the speed being its mean
// Types 0 and 8..255 act as type 1; any other value is refused when the pass
// reaches that side.
//
// With solid cells, a last loop over the interior closes every face that
// touches a solid cell (no flow through it) and gives the faces inside a body
// next to the fluid the negated tangential velocity of the fluid face across
// the wall, so that the wall between them is a no-slip wall; a solid cell's P
// is the mean of its fluid neighbours', for the views.
//
// The pass runs the left and right sides over every row first, then the top and
// bottom sides over every column, each step starting with a zero-gradient copy
// of P. Where the two loops write the same element, near the corners, the value
// of the second loop stands, and there the bottom side is applied after the top.
// The order is part of the result.
#include "solver/boundary_conditions.hpp"

#include <utility>

#include "core/errors.hpp"
#include "solver/region_shape.hpp"

namespace flowsim {
namespace {

// The type a side acts as: 1..7 as they are, 0 and 8..255 as a free-slip wall.
int acting_type(Int16 type) {
  if (type < 0 || type > 255)
    throw SystemError(ErrorCode::kIllegalFunctionCall);
  return type >= 1 && type <= 7 ? type : 1;
}

// The inflow velocity of one boundary face: the side's speed times the face's
// share of it (none for a face the derived-constant pass has not sized for).
Real inflow(Real speed, const std::vector<Real>& share, int k) {
  const auto at = static_cast<std::size_t>(k);
  return at < share.size() ? static_cast<Real>(Wide{speed} * share[at]) : Real{0};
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
    case 6:
    case 7:
      U(1, J) = inflow(s.VLB, s.INFLL, J);
      V(1, J) = -V(2, J);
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
    case 6:
    case 7:
      U(il, J) = -inflow(s.VRB, s.INFLR, J);
      V(il + 1, J) = -V(il, J);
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
    case 6:
    case 7:
      V(I, jl) = -inflow(s.UTB, s.INFLT, I);
      U(I, jl + 1) = -U(I, jl);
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
    case 6:
    case 7:
      V(I, 1) = inflow(s.UBB, s.INFLB, I);
      U(I, 1) = -U(I, 2);
      break;
  }
}

// A face of the grid between two fluid cells of the interior, which the
// tentative step and the pressure iteration compute: U(I,J) for the cells
// (I,J) and (I+1,J), V(I,J) for (I,J) and (I,J+1).
bool fluid_u_face(const SimulationState& s, const Grid& g, int I, int J) {
  return I >= 2 && I < g.ilast && J >= 2 && J <= g.jlast && !s.is_solid(I, J) &&
         !s.is_solid(I + 1, J);
}
bool fluid_v_face(const SimulationState& s, const Grid& g, int I, int J) {
  return I >= 2 && I <= g.ilast && J >= 2 && J < g.jlast && !s.is_solid(I, J) &&
         !s.is_solid(I, J + 1);
}

// The faces and the pressure of solid cell (I,J). Each value it writes is made
// from fluid faces or fluid pressures only, which no part of this loop writes,
// so the visit order does not matter.
void solid_cell(SimulationState& s, const Grid& g, int I, int J) {
  auto& U = s.U;
  auto& V = s.V;
  // Right face: closed against a fluid or frame cell; inside the body, the
  // mirror of the fluid face above or below the wall (a wall one cell thin,
  // with fluid on both, is refused when the picture is loaded).
  if (!s.is_solid(I + 1, J))
    U(I, J) = 0;
  else if (fluid_u_face(s, g, I, J + 1))
    U(I, J) = -U(I, J + 1);
  else if (fluid_u_face(s, g, I, J - 1))
    U(I, J) = -U(I, J - 1);
  else
    U(I, J) = 0;
  if (!s.is_solid(I - 1, J))
    U(I - 1, J) = 0;
  // Top face likewise, mirrored across a wall to the right or left.
  if (!s.is_solid(I, J + 1))
    V(I, J) = 0;
  else if (fluid_v_face(s, g, I + 1, J))
    V(I, J) = -V(I + 1, J);
  else if (fluid_v_face(s, g, I - 1, J))
    V(I, J) = -V(I - 1, J);
  else
    V(I, J) = 0;
  if (!s.is_solid(I, J - 1))
    V(I, J - 1) = 0;

  Wide sum = 0;
  int n = 0;
  for (const auto& [i, j] : {std::pair{I - 1, J}, {I + 1, J}, {I, J - 1}, {I, J + 1}}) {
    if (i >= 2 && i <= g.ilast && j >= 2 && j <= g.jlast && !s.is_solid(i, j)) {
      sum += s.P(i, j);
      ++n;
    }
  }
  s.P(I, J) = n > 0 ? static_cast<Real>(sum / n) : Real{0};
}

}  // namespace

void solid_cell_pass(SimulationState& s) {
  const Grid g{subscript(s.ILAST), subscript(s.JLAST)};
  for (int J = 2; J <= g.jlast; ++J)
    for (int I = 2; I <= g.ilast; ++I)
      if (s.is_solid(I, J))
        solid_cell(s, g, I, J);
}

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
  if (s.has_solid_cells())
    solid_cell_pass(s);
}

}  // namespace flowsim
