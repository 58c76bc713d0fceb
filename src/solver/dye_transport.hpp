// The passive dye of a run: a concentration C from 0 to 1, carried by the
// flow and diffused with KDYE through the same face flux as the temperature,
// released at points and in bands across the inflow sides. It acts on
// nothing: the velocities never read it. Without dye (has_dye false) C and
// COLD are empty and nothing here runs.
#pragma once

#include "solver/state.hpp"

namespace flowsim {

// Whether a run has dye: the setup's KDYE line has a value, or the command
// line releases some (--dye X,Y or --dye-bands N).
bool has_dye(const InputParameters& in);

// The one-cell frame of C: insulated walls and the open and pressure sides
// copy the cell inside (no dye crosses a wall by diffusion, and dye leaves
// through an open side with the flow); an inflow side brings in clean fluid,
// with C = 1 in the frame cells of its DYEBANDS bands (the b-th centred at
// (b + 1/2)/DYEBANDS of the side's length, half the spacing wide, at least
// one cell, where the side's face is open); a periodic pair wraps.
void dye_frame(const SimulationState& s, Field2D& C);

// The start field of a run with dye: C = 0 everywhere, 1 in the release
// cells, with its frame; C and COLD empty without dye. Part of the
// derived-constant pass, after the solid cells.
void start_dye(SimulationState& s);

// The dye step of a cycle: COLD = C, the new C of every fluid interior cell
// from COLD, UOLD and VOLD (the temperature's step with KDYE, its donor
// cell weighed so that C stays within 0 to 1), the release
// cells held at 1, then the frame. Solid cells keep no dye. Nothing without
// dye.
void dye_transport(SimulationState& s);

}  // namespace flowsim
