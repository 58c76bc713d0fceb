// The walls of bodies finer than a cell: where an obstacle picture covers
// cells in part, the no-slip wall is held at its own place between the faces
// instead of on the edges of whole cells.
//
// Each face between fluid cells that the wall passes within one cell of
// (SolidMask::WALLS) takes, after the tentative step and the boundary pass,
// the value that the parabola from the wall (at rest) through the next two
// faces on the far side gives at its point:
//   U(P) = 2 d / (d + 1) U(Q) - d / (d + 2) U(R),
// d the wall's distance from P in cells along the grid, Q and R the faces one
// and two cells from P away from the wall; where those are not both free
// fluid faces (a gap narrower than three cells), the straight line through Q
// alone, U(P) = U(Q) d / (d + 1). A face whose point lies inside the body
// takes 0. The parabola meets a plane channel's profile exactly, the line to
// second order in the cell size. Every value is formed from the
// faces as the boundary pass left them, so the order of the faces does not
// matter. The pressure step then makes every fluid cell's divergence meet
// EPSI as before: the solid cells of the whole-cell rule keep their closed
// faces, and only the faces beside them move.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

// Sets the faces of SolidMask::WALLS, and WALL_PUSH to what that took off
// each; nothing without partly covered cells.
void hold_sub_cell_walls(SimulationState& s);

}  // namespace flowsim
