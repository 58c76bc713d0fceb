// The temperature of a heated run: its step of a cycle, its frame, its start
// field and the Nusselt numbers of the sides held at a fixed temperature.
// Nothing here runs without heat (HEAT false), and T and TOLD are then empty.
#pragma once

#include <optional>

#include "core/field.hpp"
#include "core/numbers.hpp"
#include "solver/side_types.hpp"
#include "solver/state.hpp"

namespace flowsim {

// The flux of a cell-centred scalar (the temperature, the dye) through the
// face between two cells, outward from the first: advection by the face
// velocity `u` with the donor-cell blend of ALPHA (u (Ta + Tb)/2 + ALPHA |u|
// (Ta - Tb)/2, Ta the cell below or left of the face), and diffusion
// -diffusivity (Tb - Ta) `inverse` (1/DELX or 1/DELY). The one flux of both
// fields.
Real scalar_face_flux(Real ALPHA, Real diffusivity, Real u, Real Ta, Real Tb, Real inverse);

// How a transported scalar weighs its donor cell: by ALPHA as the velocities
// do (the temperature), or bounded: on each face at least 1 - 2 diffusivity
// / (|u| DELX) (DELY across a V face), the hybrid weight that keeps every
// neighbour's share of a cell's new value from going negative, so that the
// step makes no value beyond those it started from (the dye, which centred
// differences without diffusion would break into a checkerboard).
enum class DonorWeight { kAlpha, kBounded };

// One explicit step of a scalar carried by UOLD and VOLD with `diffusivity`:
// the new value of every fluid interior cell of `next` from `old`, by the
// difference of the fluxes through its four faces times DELT. A face between
// a fluid cell and a solid one carries nothing; solid cells and the frame of
// `next` are left as they are.
void transport_scalar(const SimulationState& s, Real diffusivity, DonorWeight weight,
                      const Field2D& old, Field2D& next);

// The sides of the region as the frame of a scalar names them.
enum class FrameSide { kLeft, kRight, kBottom, kTop };

// The one-cell frame of a scalar: a periodic pair of sides wraps as the
// velocities do (column 2 and column ILAST are the same column); every other
// side's boundary cell is ghost(side, k, inside), k its row (left, right) or
// column (bottom, top), `inside` the cell next to it. Left and right first,
// then top and bottom.
template <typename Ghost>
void scalar_frame(const SimulationState& s, Field2D& F, Ghost ghost) {
  const auto periodic = [](Int16 type) { return side_type(type).rule == SideRule::kPeriodic; };
  const int il = loop_last(s.ILAST), jl = loop_last(s.JLAST);
  if (periodic(s.WL) && periodic(s.WR)) {
    for (int J = 2; J <= jl; ++J) {
      F(2, J) = F(il, J);
      F(1, J) = F(il - 1, J);
      F(il + 1, J) = F(3, J);
    }
  } else {
    for (int J = 2; J <= jl; ++J) {
      F(1, J) = ghost(FrameSide::kLeft, J, F(2, J));
      F(il + 1, J) = ghost(FrameSide::kRight, J, F(il, J));
    }
  }
  if (periodic(s.WB) && periodic(s.WT)) {
    for (int I = 1; I <= il + 1; ++I) {
      F(I, 2) = F(I, jl);
      F(I, 1) = F(I, jl - 1);
      F(I, jl + 1) = F(I, 3);
    }
  } else {
    for (int I = 1; I <= il + 1; ++I) {
      F(I, 1) = ghost(FrameSide::kBottom, I, F(I, 2));
      F(I, jl + 1) = ghost(FrameSide::kTop, I, F(I, jl));
    }
  }
}

// The frame of T from each side's temperature: a fixed side's boundary cell
// reflected about its temperature (2 T_side - T inside), an insulated side's
// copied from inside; periodic pairs wrap (scalar_frame).
void temperature_frame(const SimulationState& s, Field2D& T);

// The start field of a heated run: T = TOLD = TI everywhere, with its frame.
// Nothing without heat.
void start_temperature(SimulationState& s);

// The temperature step of a cycle: TOLD = T, then the new T of every fluid
// interior cell from TOLD, UOLD and VOLD, then its frame. Nothing without heat.
void heat_transport(SimulationState& s);

// The Nusselt number of each side held at a fixed temperature (none for an
// insulated or periodic side): the side's mean heat flux into the fluid
// (scalar_face_flux through its boundary faces, 0 where a solid cell lies in
// front), times the region's extent across the side, over KAPPA times the
// largest difference of the fixed side temperatures. None at all when that
// product is 0.
struct SideNusselt {
  std::optional<Wide> left, right, bottom, top;
};
SideNusselt side_nusselt(const SimulationState& s);

}  // namespace flowsim
