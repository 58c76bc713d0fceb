// Quantities derived from the staggered fields, for the views and the files
// that show a run to the user: velocity at the cell centres, speed, vorticity,
// and values at any point of the region.
//
// Positions are measured from the lower-left corner of the interior, x to the
// right (the radius when CYL = 1) and y up: cell (I,J) spans
// (I-2)*DELX..(I-1)*DELX and (J-2)*DELY..(J-1)*DELY, so its centre lies at
// ((I-1.5)*DELX, (J-1.5)*DELY), U(I,J) at ((I-1)*DELX, (J-1.5)*DELY) and
// V(I,J) at ((I-1.5)*DELX, (J-1)*DELY). The frame values of the boundary pass
// take part, so the quantities next to a side see the side as the solver does.
//
// Every output reads the fields through the solid cells' rule: a solid cell
// is at rest. Its faces carry no velocity and its pressure is 0, a point
// inside a body samples rest, a point on its surface the wall's values, and
// a value in the fluid next to a body is interpolated with the body's faces
// at rest and without its pressure. The
// mirrored values the solver keeps inside a body never reach an output.
//
// Each value is evaluated in double precision and stored in single precision.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver/region_shape.hpp"
#include "solver/state.hpp"

namespace flowsim {

// The quantities a view or a file can show of each interior cell; the
// temperature only of a run with heat, the dye only of a run with dye (0
// without).
enum class Quantity { kSpeed, kVorticity, kPressure, kU, kV, kTemperature, kDye };

// One value per interior cell: column c = I - 2 (0..IBAR-1) from the left,
// row r = J - 2 (0..JBAR-1) from the bottom.
struct CellField {
  int columns = 0;
  int rows = 0;
  std::vector<Real> values;  // row after row, the bottom row first
  Real operator()(int c, int r) const { return values[static_cast<std::size_t>(r) * columns + c]; }
};

// U(I,J), V(I,J) and P(I,J) as every output shows them: 0 for a face beside
// a solid cell and for the pressure of a solid cell, the field's value
// elsewhere.
Real shown_u(const SimulationState& s, int I, int J);
Real shown_v(const SimulationState& s, int I, int J);
Real shown_p(const SimulationState& s, int I, int J);

// The record of cell (I,J) (frame cells included) that the restart file and
// the listings write: its right face, its top face and its pressure as shown.
struct ShownCell {
  Real U = 0;
  Real V = 0;
  Real P = 0;
};
ShownCell shown_cell(const SimulationState& s, int I, int J);

// The interior cell that holds the point (x, y) of the region, a point on a
// line between two cells taken into the upper or right one, the region's far
// edges into its last cells.
inline GridCell cell_at(const SimulationState& s, Wide x, Wide y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  return {std::clamp(static_cast<int>(std::floor(x * Wide{s.DXINV})) + 2, 2, ilast),
          std::clamp(static_cast<int>(std::floor(y * Wide{s.DYINV})) + 2, 2, jlast)};
}

// The centre position of interior cell (I,J).
Real cell_centre_x(const SimulationState& s, int I);
Real cell_centre_y(const SimulationState& s, int J);

// The velocity at the centre of cell (I,J): the mean of its two opposite
// faces (0 in a solid cell, whose faces are all at rest).
Real cell_u(const SimulationState& s, int I, int J);
Real cell_v(const SimulationState& s, int I, int J);
Real cell_speed(const SimulationState& s, int I, int J);

// The vorticity dv/dx - du/dy at the top-right corner of cell (I,J), where
// the four faces around the corner give it to second order, and at the centre
// of cell (I,J), the mean of its four corners (0 in a solid cell). A linear
// shear gets its exact value everywhere.
Real corner_vorticity(const SimulationState& s, int I, int J);
Real cell_vorticity(const SimulationState& s, int I, int J);

// The value of one quantity in one interior cell: 0 in a solid cell.
// (Each function above gives 0 there itself: the faces of a solid cell are
// at rest, its pressure is shown as 0, and cell_vorticity says 0.) The
// temperature is the exception: a solid cell is insulated and shows the
// temperature it keeps (TI), which says nothing of its motion. A solid cell
// holds no dye.
Real cell_quantity(const SimulationState& s, Quantity q, int I, int J);
// The quantity over every interior cell.
CellField derive_field(const SimulationState& s, Quantity q);

// u, v and P at a point (x, y) of the region, interpolated bilinearly between
// the four nearest points where each is stored. A point outside the region
// takes the value at the nearest point of its edge; a point in a solid cell
// gets 0. Beside a body u and v meet its faces at rest, and P is weighed
// over the fluid cells among the four alone. A point on a body's surface (on
// an edge between a solid cell and a fluid cell, within a few roundings of
// the grid line) is at rest, and its P is the fluid's extrapolated linearly
// to the wall along the edge's normal from the two nearest fluid cell
// centres (from the one, where only one is fluid).
Real sample_u(const SimulationState& s, Real x, Real y);
Real sample_v(const SimulationState& s, Real x, Real y);
Real sample_p(const SimulationState& s, Real x, Real y);

// T at a point (x, y) of a heated run, interpolated bilinearly between the
// cell centres as P is, with the frame cells among them (so that a point on
// a side of fixed temperature gets that temperature); the solid cells, which
// keep the temperature they started with, are left out beside a body.
Real sample_t(const SimulationState& s, Real x, Real y);

// The largest magnitude of U and V as shown, over I = 1..ILAST+1 and
// J = 1..JLAST+1: the speed scale of the streamlines.
Real fastest_face(const SimulationState& s);

// Whether every U, V and P of the whole grid, frame included, is a finite
// number: after a pressure step at its limit this tells a field that has gone
// to NaN or infinity from one that merely did not converge.
bool fields_finite(const SimulationState& s);

}  // namespace flowsim
