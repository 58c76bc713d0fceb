// The shape of the flow region beyond its rectangle: the solid cells of the
// obstacle picture, and the inflow sides.
#pragma once

#include <optional>
#include <vector>

#include "solver/side_types.hpp"
#include "solver/state.hpp"

namespace flowsim {

// The side types of a prescribed normal inflow. The speed is the side's wall
// value (VLB, VRB, UTB, UBB), positive into the region, and it is the mean
// speed over the side's open stretch: with the uniform profile every open face
// carries it, with the parabolic one each face carries the parabola's average
// over its cell, so the side takes in exactly that mean times the stretch.
inline constexpr Int16 kUniformInflow = 6;
inline constexpr Int16 kParabolicInflow = 7;
inline bool is_inflow_type(Int16 type) {
  return side_type(type).inflow;
}

// A cell of the grid by its subscripts.
struct GridCell {
  int I = 0;
  int J = 0;
  bool operator==(const GridCell&) const = default;
};

// The first solid cell (rows from the top, cells from the left) with fluid on
// two opposite sides, left and right or below and above: a wall one cell thin,
// whose two faces the staggered grid cannot keep apart. The frame of the
// region counts as wall, not fluid. None when the picture has no such cell.
std::optional<GridCell> thin_solid_cell(const SolidPicture& picture);
// Every such cell, in the same order.
std::vector<GridCell> thin_solid_cells(const SolidPicture& picture);

// Part of the derived-constant pass, after the arrays: SOLID from OBSTACLES
// (left empty when there is no picture or it does not fit the grid), and the
// inflow share of every boundary face of the four sides.
void derive_region_shape(SimulationState& s);

// The share of the mean inflow speed that each of the n faces of an open
// stretch carries: 1 for the uniform profile; for the parabolic one the
// average of 6 s (1 - s) over the face's part of the stretch (s from 0 to 1),
// so the shares sum to n.
Real inflow_share(Int16 type, int k, int n);

}  // namespace flowsim
