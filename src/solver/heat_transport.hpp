// The temperature of a heated run: its step of a cycle, its frame, its start
// field and the Nusselt numbers of the sides held at a fixed temperature.
// Nothing here runs without heat (HEAT false), and T and TOLD are then empty.
#pragma once

#include <optional>

#include "core/field.hpp"
#include "core/numbers.hpp"
#include "solver/state.hpp"

namespace flowsim {

// The heat flux through the face between two cells, outward from the first:
// advection by the face velocity `u` with the donor-cell blend of ALPHA
// (u (Ta + Tb)/2 + ALPHA |u| (Ta - Tb)/2, Ta the cell below or left of the
// face), and conduction -KAPPA (Tb - Ta) `inverse` (1/DELX or 1/DELY).
Real heat_face_flux(const SimulationState& s, Real u, Real Ta, Real Tb, Real inverse);

// The one-cell frame of T from each side's temperature: a fixed side's
// boundary cell reflected about its temperature (2 T_side - T inside), an
// insulated side's copied from inside; a periodic pair wraps as the velocities
// do (column 2 and column ILAST are the same column). Left and right first,
// then top and bottom.
void temperature_frame(const SimulationState& s, Field2D& T);

// The start field of a heated run: T = TOLD = TI everywhere, with its frame.
// Nothing without heat.
void start_temperature(SimulationState& s);

// The temperature step of a cycle: TOLD = T, then the new T of every fluid
// interior cell from TOLD, UOLD and VOLD, then its frame. Nothing without heat.
void heat_transport(SimulationState& s);

// The Nusselt number of each side held at a fixed temperature (none for an
// insulated or periodic side): the side's mean heat flux into the fluid
// (heat_face_flux through its boundary faces, 0 where a solid cell lies in
// front), times the region's extent across the side, over KAPPA times the
// largest difference of the fixed side temperatures. None at all when that
// product is 0.
struct SideNusselt {
  std::optional<Wide> left, right, bottom, top;
};
SideNusselt side_nusselt(const SimulationState& s);

}  // namespace flowsim
