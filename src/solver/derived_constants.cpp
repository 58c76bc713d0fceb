// The derived-constant pass, run after every problem setup.
//
// In this order: ILAST and JLAST, OPTREQ = 0, IDIM, JDIM and NDIM, the arrays
// U, UOLD, V, VOLD, P (0..IDIM x 0..JDIM) and TDA, TDB (0..NDIM) created
// zero-filled, TIME = CYCLE = PLT = 0 and PRT = PRTDT, DXINV and DYINV, PRELAX,
// the bounds of the pressure iteration, and the solid cells and inflow
// profiles of the region; with heat, T and TOLD at TI with their frame. NDIM keeps its unrounded
// value; only the array bound made from it is rounded (15.5 gives 16, 14.5 gives 14).
#include <cmath>

#include "core/errors.hpp"
#include "solver/dye_transport.hpp"
#include "solver/heat_transport.hpp"
#include "solver/region_shape.hpp"
#include "solver/side_types.hpp"
#include "solver/state.hpp"

namespace flowsim {

bool grid_fits_capacity(Wide IBAR, Wide JBAR) {
  if (!(IBAR >= 1 && JBAR >= 1))
    return false;
  if (IBAR > kMaxCellsPerSide * kMaxCellsPerSide || JBAR > kMaxCellsPerSide * kMaxCellsPerSide)
    return false;
  return (IBAR + 4) * (JBAR + 4) <= static_cast<Wide>(kMaxArrayElements);
}

void derived_constant_pass(SimulationState& s) {
  s.ILAST = static_cast<Real>(Wide{s.IBAR} + 1);
  s.JLAST = static_cast<Real>(Wide{s.JBAR} + 1);
  s.OPTREQ = 0;
  s.IDIM = static_cast<Real>(Wide{s.ILAST} + 2);
  s.JDIM = static_cast<Real>(Wide{s.JLAST} + 2);
  s.NDIM =
      static_cast<Real>((Wide{s.IDIM} + Wide{s.JDIM}) / 2 + std::fabs(Wide{s.IDIM} - Wide{s.JDIM}));

  const Wide idim = static_cast<Wide>(round_half_even(s.IDIM));
  const Wide jdim = static_cast<Wide>(round_half_even(s.JDIM));
  const Wide ndim = static_cast<Wide>(round_half_even(s.NDIM));
  if (idim < 0 || jdim < 0 || ndim < 0 || (idim + 1) * (jdim + 1) > kMaxArrayElements ||
      ndim + 1 > kMaxArrayElements)
    throw SystemError(ErrorCode::kSubscriptOutOfRange);

  // An array that exists from an earlier pass is discarded first, whatever its size.
  const int ni = static_cast<int>(idim), nj = static_cast<int>(jdim);
  s.U = Field2D(ni, nj);
  s.UOLD = Field2D(ni, nj);
  s.V = Field2D(ni, nj);
  s.VOLD = Field2D(ni, nj);
  s.P = Field2D(ni, nj);
  s.TDA = Field1D(static_cast<int>(ndim));
  s.TDB = Field1D(static_cast<int>(ndim));

  s.TIME = 0;
  s.CYCLE = 0;
  s.PLT = 0;
  s.PRT = s.PRTDT;
  derive_step_constants(s);
  derive_region_shape(s);
  // Without heat the temperature arrays are not made at all.
  s.T = Field2D();
  s.TOLD = Field2D();
  start_temperature(s);
  start_dye(s);
}

void derive_step_constants(SimulationState& s) {
  s.DXINV = static_cast<Real>(1 / Wide{s.DELX});
  s.DYINV = static_cast<Real>(1 / Wide{s.DELY});
  s.PRELAX = static_cast<Real>(
      Wide{s.OMG} /
      (((Wide{s.DXINV} * Wide{s.DXINV} + Wide{s.DYINV} * Wide{s.DYINV}) * Wide{s.DELT}) * 2));
  // A pressure side holds the first interior column or row, which the
  // iteration then leaves out.
  const auto held = [](Int16 type) { return side_type(type).rule == SideRule::kPressure; };
  s.IPMIN = held(s.WL) ? 3 : 2;
  s.IPMAX = held(s.WR) ? static_cast<Real>(Wide{s.ILAST} - 1) : s.ILAST;
  s.JPMAX = held(s.WT) ? static_cast<Real>(Wide{s.JLAST} - 1) : s.JLAST;
  s.JPMIN = held(s.WB) ? 3 : 2;
}

void fill_start_field(SimulationState& s) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  for (int J = 2; J <= jlast; ++J) {
    for (int I = 2; I <= ilast; ++I) {
      s.U(I, J) = s.UI;
      s.V(I, J) = s.VI;
    }
  }
}

}  // namespace flowsim
