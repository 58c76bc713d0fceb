// The boundary-condition pass.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

// Sets U, V and P of the boundary cells (and, for periodic and pressure sides,
// of the first interior column or row) by the types WL, WR, WT, WB, then the
// faces and pressures of the solid cells. Open and pressure sides keep their
// boundary velocities while ITER > 0 and NOCONV = 1. Throws
// SystemError("Illegal function call"), before writing anything, when a side's
// type is outside 0..255.
void boundary_conditions(SimulationState& s);

// The part of the pass that works on the solid cells: every face touching one
// closed, the faces inside a body next to the fluid mirrored. Nothing without
// solid cells.
void solid_cell_pass(SimulationState& s);

}  // namespace flowsim
