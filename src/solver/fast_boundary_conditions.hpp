// The boundary-condition pass, written once for any layout of U, V and P: the
// plain arrays of the state and the diagonal layout of the point iteration
// (SweepFields) run this same definition.
//
// It gives the one-cell frame around the interior its U, V and P from the type
// of each side (the rules of side_types.hpp), and for the periodic and
// pressure types also values in the first interior column or row:
//   free-slip wall    normal face 0, tangential velocity copied from inside
//   no-slip wall      normal face 0, tangential velocity reflected about the
//                     wall velocity (VLB, VRB, UTB, UBB)
//   open              both components copied from inside; where the flow comes
//                     in, the boundary cell's tangential velocity is 0
//   pressure          the first interior column or row held at PBL, PBR, PBT
//                     or PBB; velocities as for open
//   periodic          column 2 and column ILAST are the same column (row 2 and
//                     row JLAST the same row)
//   inflow            the normal face carries the side's speed (VLB, VRB, UTB,
//                     UBB, positive into the region) times its share (INFLL,
//                     INFLR, INFLT, INFLB: 1 or the parabola's, 0 in front of a
//                     solid cell); the tangential velocity at the side is 0
// and P of every boundary cell is first copied from the cell inside (zero
// normal gradient). While the pressure iteration is still converging (ITER > 0,
// NOCONV = 1) open and pressure sides keep the boundary velocities it gave them.
//
// With solid cells a last loop over the interior closes every face that touches
// a solid cell and gives the faces inside a body next to the fluid the negated
// tangential velocity of the fluid face across the wall, so that the wall
// between them is a no-slip wall; a solid cell's P is the mean of its fluid
// neighbours', for the views.
//
// The visit order is part of the result. The order that defines it visits the
// rows once (pressure copies, left side, right side of each row) and then the
// columns once (pressure copies, top side, bottom side of each column); where
// the two loops write the same element, near the corners, the column loop's
// value stands, and there the bottom side's after the top's. Every assignment
// of a row step reads and writes that row only, and every assignment of a
// column step that column only, so each of the two loops may as well run as a
// loop over the whole side per kind of assignment, in the same order within
// each row or column: that is how it runs here, which moves the choice of each
// side's rule out of the loops. The solid-cell loop comes last; each value it
// writes is made from faces between two fluid cells of the interior or from
// fluid pressures, which no part of that loop writes, so its own order does not
// matter.
//
// A `Grid` gives U(I,J), V(I,J) and P(I,J) as references to the stored values;
// the state is one (its arrays are the plain layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/errors.hpp"
#include "solver/side_types.hpp"
#include "solver/state.hpp"

namespace flowsim::fast {

// Whether every side's type is one the boundary-condition pass takes.
inline bool side_types_valid(const SimulationState& s) {
  for (const Int16 type : {s.WL, s.WR, s.WT, s.WB})
    if (!side_type_valid(type))
      return false;
  return true;
}

namespace frame {

// What the pass needs of one side: its rule and its values.
struct Side {
  SideType type;
  Real wall;                       // wall velocity, or the speed of an inflow side
  Real pressure;                   // the pressure of a pressure side
  const std::vector<Real>& share;  // each boundary face's share of the inflow speed
};

// The cells of one side of the frame as seen from the side: cell n counted
// inward from the boundary cell (n = 0), k along the side. kAcrossI: the left
// and right sides, whose normal velocity is U and whose cells run along I;
// otherwise the bottom and top sides (V, along J). kInward: +1 from the left
// or bottom, -1 from the right or top. The same rule thus serves both
// directions and both ends of each.
template <class Grid, bool kAcrossI, int kInward>
class SideCells {
 public:
  // `edge`: the boundary cell's subscript (1, or ILAST + 1 / JLAST + 1).
  SideCells(Grid& g, int edge) : g_(g), edge_(edge), face0_(kInward > 0 ? edge : edge - 1) {}

  // The normal face between cell n and cell n + 1 (a face bears the subscript
  // of the cell on its left or below).
  Real& normal(int n, int k) const {
    const int at = face0_ + kInward * n;
    if constexpr (kAcrossI)
      return g_.U(at, k);
    else
      return g_.V(k, at);
  }
  // The tangential face of cell n: its top face (left and right sides) or its
  // right face (bottom and top).
  Real& tangential(int n, int k) const {
    const int at = edge_ + kInward * n;
    if constexpr (kAcrossI)
      return g_.V(at, k);
    else
      return g_.U(k, at);
  }
  Real& pressure(int n, int k) const {
    const int at = edge_ + kInward * n;
    if constexpr (kAcrossI)
      return g_.P(at, k);
    else
      return g_.P(k, at);
  }
  // Whether a normal velocity carries fluid into the region.
  static bool entering(Real normal) { return kInward > 0 ? normal > 0 : normal < 0; }
  // The left and bottom sides: the end at which a periodic pair also joins the
  // first interior column or row to the last.
  static constexpr bool kLowEnd = kInward > 0;

 private:
  Grid& g_;
  int edge_;
  int face0_;  // the subscript of normal face 0
};

// The inflow velocity of boundary face k, positive into the region: the
// side's speed times the face's share of it (none for a face the
// derived-constant pass has not sized for).
inline Real inflow_speed(const Side& side, int k) {
  const auto at = static_cast<std::size_t>(k);
  return at < side.share.size() ? static_cast<Real>(Wide{side.wall} * side.share[at]) : Real{0};
}

// The rule of `side` at `at` for k = 1..last; `opposite` is the side across the
// region, which a periodic side copies from.
template <class Cells, class Opposite>
void apply_side(const Side& side, const Cells& at, const Opposite& opposite, int last, bool hold) {
  switch (side.type.rule) {
    case SideRule::kFreeSlip:
      for (int k = 1; k <= last; ++k) {
        at.normal(0, k) = 0;
        at.tangential(0, k) = at.tangential(1, k);
      }
      break;
    case SideRule::kNoSlip: {
      const Wide wall = 2 * Wide{side.wall};
      for (int k = 1; k <= last; ++k) {
        at.normal(0, k) = 0;
        at.tangential(0, k) = static_cast<Real>(wall - at.tangential(1, k));
      }
      break;
    }
    case SideRule::kPeriodic:
      for (int k = 1; k <= last; ++k) {
        at.normal(0, k) = opposite.normal(1, k);
        at.tangential(0, k) = opposite.tangential(2, k);
        if constexpr (Cells::kLowEnd) {
          at.tangential(1, k) = opposite.tangential(1, k);
          at.pressure(1, k) = opposite.pressure(1, k);
        }
      }
      break;
    case SideRule::kPressure:
      for (int k = 1; k <= last; ++k)
        at.pressure(1, k) = side.pressure;
      [[fallthrough]];
    case SideRule::kOpen:
      if (hold)
        break;
      for (int k = 1; k <= last; ++k) {
        at.normal(0, k) = at.normal(1, k);
        // No tangential velocity where the flow comes in.
        at.tangential(0, k) = at.entering(at.normal(0, k)) ? Real{0} : at.tangential(1, k);
      }
      break;
    case SideRule::kUniformInflow:
    case SideRule::kParabolicInflow:
      for (int k = 1; k <= last; ++k) {
        const Real speed = inflow_speed(side, k);
        at.normal(0, k) = Cells::kLowEnd ? speed : -speed;
        at.tangential(0, k) = -at.tangential(1, k);
      }
      break;
  }
}

// The pressure copies and the two sides of one direction, `first` before
// `second`, for k = 1..last.
template <class First, class Second>
void opposite_sides(const Side& first, const First& at_first, const Side& second,
                    const Second& at_second, int last, bool hold) {
  for (int k = 1; k <= last; ++k) {
    at_first.pressure(0, k) = at_first.pressure(1, k);
    at_second.pressure(0, k) = at_second.pressure(1, k);
  }
  apply_side(first, at_first, at_second, last, hold);
  apply_side(second, at_second, at_first, last, hold);
}

// The first solid cell of a row's flags from column I on, or il + 1 for none.
// Most of a row is fluid, so the flags are looked along eight at a time.
inline int next_solid(const std::uint8_t* row, int I, int il) {
  for (std::uint64_t eight; I + 7 <= il; I += 8) {
    std::memcpy(&eight, row + I, sizeof eight);
    if (eight != 0)
      break;
  }
  while (I <= il && row[I] == 0)
    ++I;
  return I;
}

}  // namespace frame

// The part of the pass that works on the solid cells, row by row and along
// each row; nothing without them. For each solid cell (I,J): its right and
// top faces, the faces it shares with fluid or frame cells on its left and
// below, and its pressure. A face between two fluid cells of the interior is
// one the tentative step and the pressure iteration compute: U(I,J') for the
// cells (I,J') and (I+1,J'), V(I',J) for (I',J) and (I',J+1). The cell's work
// stands in the loop itself, where the compiler keeps it inline: as a function
// of its own it was not, at twice the cost.
template <class Grid>
void apply_solid_cell_pass(const SimulationState& s, Grid& g) {
  if (!s.has_solid_cells())
    return;
  const int il = subscript(s.ILAST), jl = subscript(s.JLAST);
  const auto fluid = [&s, il, jl](int i, int j) {
    return i >= 2 && i <= il && j >= 2 && j <= jl && !s.is_solid(i, j);
  };
  for (int J = 2; J <= jl; ++J) {
    // The flags of row J, as is_solid reads them.
    const std::uint8_t* row = s.SOLID.data() + static_cast<std::size_t>(J) * s.SOLID_STRIDE;
    for (int I = frame::next_solid(row, 2, il); I <= il; I = frame::next_solid(row, I + 1, il)) {
      // The four neighbours, each read once (most solid cells lie inside a body,
      // where these alone decide everything). A frame cell is neither solid nor
      // fluid.
      const bool solid_left = s.is_solid(I - 1, J), solid_right = s.is_solid(I + 1, J);
      const bool solid_below = s.is_solid(I, J - 1), solid_above = s.is_solid(I, J + 1);
      const bool fluid_left = !solid_left && I - 1 >= 2, fluid_right = !solid_right && I + 1 <= il;
      const bool fluid_below = !solid_below && J - 1 >= 2,
                 fluid_above = !solid_above && J + 1 <= jl;

      // Right face: closed against a fluid or frame cell; inside the body, the
      // mirror of the fluid face above or below the wall (a wall one cell thin,
      // with fluid on both, is refused when the picture is loaded).
      if (!solid_right)
        g.U(I, J) = 0;
      else if (fluid_above && fluid(I + 1, J + 1))
        g.U(I, J) = -g.U(I, J + 1);
      else if (fluid_below && fluid(I + 1, J - 1))
        g.U(I, J) = -g.U(I, J - 1);
      else
        g.U(I, J) = 0;
      if (!solid_left)
        g.U(I - 1, J) = 0;
      // Top face likewise, mirrored across a wall to the right or left.
      if (!solid_above)
        g.V(I, J) = 0;
      else if (fluid_right && fluid(I + 1, J + 1))
        g.V(I, J) = -g.V(I + 1, J);
      else if (fluid_left && fluid(I - 1, J + 1))
        g.V(I, J) = -g.V(I - 1, J);
      else
        g.V(I, J) = 0;
      if (!solid_below)
        g.V(I, J - 1) = 0;

      // Its pressure: the mean of its fluid neighbours', summed in this order.
      Wide sum = 0;
      int n = 0;
      const auto add = [&sum, &n, &g](bool is_fluid, int i, int j) {
        if (is_fluid) {
          sum += g.P(i, j);
          ++n;
        }
      };
      add(fluid_left, I - 1, J);
      add(fluid_right, I + 1, J);
      add(fluid_below, I, J - 1);
      add(fluid_above, I, J + 1);
      g.P(I, J) = n > 0 ? static_cast<Real>(sum / n) : Real{0};
    }
  }
}

// The whole pass. Throws SystemError("Illegal function call") for a side type
// outside 0..255; all four are checked before the pass writes anything, so a
// refused pass leaves every field as it was.
template <class Grid>
void apply_boundary_conditions(const SimulationState& s, Grid& g) {
  if (!side_types_valid(s))
    throw SystemError(ErrorCode::kIllegalFunctionCall);
  const int il = subscript(s.ILAST), jl = subscript(s.JLAST);
  // Open and pressure sides keep the iteration's boundary velocities while it
  // is still converging; their pressure is set in every pass all the same.
  const bool hold = s.ITER > 0 && s.NOCONV == 1;

  using LeftCells = frame::SideCells<Grid, true, 1>;
  using RightCells = frame::SideCells<Grid, true, -1>;
  using BottomCells = frame::SideCells<Grid, false, 1>;
  using TopCells = frame::SideCells<Grid, false, -1>;
  const frame::Side left{side_type(s.WL), s.VLB, s.PBL, s.INFLL};
  const frame::Side right{side_type(s.WR), s.VRB, s.PBR, s.INFLR};
  const frame::Side top{side_type(s.WT), s.UTB, s.PBT, s.INFLT};
  const frame::Side bottom{side_type(s.WB), s.UBB, s.PBB, s.INFLB};
  frame::opposite_sides(left, LeftCells(g, 1), right, RightCells(g, il + 1), loop_last(s.JLAST) + 1,
                        hold);
  frame::opposite_sides(top, TopCells(g, jl + 1), bottom, BottomCells(g, 1), loop_last(s.ILAST) + 1,
                        hold);
  apply_solid_cell_pass(s, g);
}

}  // namespace flowsim::fast
