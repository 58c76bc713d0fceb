// Quantities derived from the staggered fields, for the views and the files
// that show a run to the user: velocity at the cell centres, speed, vorticity,
// and values at any point of the region.
//
// Positions are measured from the lower-left corner of the interior, x to the
// right (the radius when CYL = 1) and y up: cell (I,J) spans
// (I-2)*DELX..(I-1)*DELX and (J-2)*DELY..(J-1)*DELY, so its centre lies at
// ((I-1.5)*DELX, (J-1.5)*DELY), U(I,J) at ((I-1)*DELX, (J-1.5)*DELY) and
// V(I,J) at ((I-1.5)*DELX, (J-1)*DELY). The frame values of the boundary pass
// take part, so the quantities next to a wall see the wall as the solver does.
//
// Each value is evaluated in double precision and stored in single precision.
#pragma once

#include <vector>

#include "solver/state.hpp"

namespace flowsim {

// The quantities a view or a file can show of each interior cell.
enum class Quantity { kSpeed, kVorticity, kPressure, kU, kV };

// One value per interior cell: column c = I - 2 (0..IBAR-1) from the left,
// row r = J - 2 (0..JBAR-1) from the bottom.
struct CellField {
  int columns = 0;
  int rows = 0;
  std::vector<Real> values;  // row after row, the bottom row first
  Real operator()(int c, int r) const { return values[static_cast<std::size_t>(r) * columns + c]; }
};

// The centre position of interior cell (I,J).
Real cell_centre_x(const SimulationState& s, int I);
Real cell_centre_y(const SimulationState& s, int J);

// The velocity at the centre of cell (I,J): the mean of its two opposite faces.
Real cell_u(const SimulationState& s, int I, int J);
Real cell_v(const SimulationState& s, int I, int J);
Real cell_speed(const SimulationState& s, int I, int J);

// The vorticity dv/dx - du/dy at the top-right corner of cell (I,J), where
// the four faces around the corner give it to second order, and at the centre
// of cell (I,J), the mean of its four corners. A linear shear gets its exact
// value everywhere.
Real corner_vorticity(const SimulationState& s, int I, int J);
Real cell_vorticity(const SimulationState& s, int I, int J);

// The value of one quantity in one interior cell.
Real cell_quantity(const SimulationState& s, Quantity q, int I, int J);
// The quantity over every interior cell.
CellField derive_field(const SimulationState& s, Quantity q);

// u, v and P at a point (x, y) of the region, interpolated bilinearly between
// the four nearest points where each is stored. A point outside the region
// takes the value at the nearest point of its edge.
Real sample_u(const SimulationState& s, Real x, Real y);
Real sample_v(const SimulationState& s, Real x, Real y);
Real sample_p(const SimulationState& s, Real x, Real y);

// Whether every U, V and P of the whole grid, frame included, is a finite
// number: after a pressure step at its limit this tells a field that has gone
// to NaN or infinity from one that merely did not converge.
bool fields_finite(const SimulationState& s);

}  // namespace flowsim
