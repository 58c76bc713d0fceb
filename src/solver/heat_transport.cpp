// The temperature step of a heated run, explicit like the velocities':
//   dT/dt = -(d(uT)/dx + d(vT)/dy) + KAPPA (d2T/dx2 + d2T/dy2)
// in conservative form on the cells: each face carries one flux
// (scalar_face_flux, which the dye's step shares), advection with the donor-cell blend of ALPHA and
// conduction across the face, and a cell's T changes by DELT times the
// difference of the fluxes through its faces. A face between a fluid cell
// and a solid one carries no flux: solid cells are insulated, and their T
// stays as it started. The step reads only TOLD, UOLD and VOLD, so its visit
// order does not matter. Each flux is rounded to single precision when it is
// formed, and each cell's new value when it is stored.
#include "solver/heat_transport.hpp"

#include <algorithm>
#include <cmath>

#include "solver/region_shape.hpp"
#include "solver/side_types.hpp"

namespace flowsim {
namespace {

// The boundary cell `ghost` from the cell inside it, by the side's rule.
Real frame_value(const SideTemperature& side, Real inside) {
  return side.fixed ? static_cast<Real>(2 * Wide{side.value} - inside) : inside;
}

bool periodic(Int16 type) {
  return side_type(type).rule == SideRule::kPeriodic;
}

}  // namespace

Real scalar_face_flux(Real ALPHA, Real diffusivity, Real u, Real Ta, Real Tb, Real inverse) {
  const Wide advected = Wide{u} * ((Wide{Ta} + Tb) * 0.5) +
                        (Wide{ALPHA} * std::fabs(Wide{u})) * ((Wide{Ta} - Tb) * 0.5);
  return static_cast<Real>(advected - (Wide{diffusivity} * (Wide{Tb} - Ta)) * inverse);
}

void transport_scalar(const SimulationState& s, Real diffusivity, DonorWeight weight,
                      const Field2D& old, Field2D& next) {
  const int il = loop_last(s.ILAST), jl = loop_last(s.JLAST);
  const bool bodies = s.has_solid_cells();
  const Real DXINV = s.DXINV, DYINV = s.DYINV;
  const bool bounded = weight == DonorWeight::kBounded;
  // The donor weight of a face with velocity u: ALPHA, or the hybrid weight
  // where that is larger.
  const auto alpha = [&s, bounded, diffusivity](Real u, Real inverse) {
    if (!bounded || u == 0)
      return s.ALPHA;
    const Wide hybrid = 1 - 2 * Wide{diffusivity} * inverse / std::fabs(Wide{u});
    return static_cast<Real>(std::max(Wide{s.ALPHA}, hybrid));
  };
  // A face between two cells of which one is solid carries nothing.
  const auto open = [&s, bodies](int I, int J, int i, int j) {
    return !bodies || !(s.is_solid(I, J) || s.is_solid(i, j));
  };
  // The flux through the face with velocity u from cell a to cell b.
  const auto flux = [&](bool through, Real u, Real a, Real b, Real inverse) {
    return through ? Wide{scalar_face_flux(alpha(u, inverse), diffusivity, u, a, b, inverse)}
                   : Wide{0};
  };
  const auto across = [&](int I, int J) {  // through U(I, J), from (I, J) to (I + 1, J)
    return flux(open(I, J, I + 1, J), s.UOLD(I, J), old(I, J), old(I + 1, J), DXINV);
  };
  const auto up = [&](int I, int J) {  // through V(I, J), from (I, J) to (I, J + 1)
    return flux(open(I, J, I, J + 1), s.VOLD(I, J), old(I, J), old(I, J + 1), DYINV);
  };
  for (int J = 2; J <= jl; ++J) {
    for (int I = 2; I <= il; ++I) {
      if (bodies && s.is_solid(I, J))
        continue;
      const Wide change =
          (across(I, J) - across(I - 1, J)) * DXINV + (up(I, J) - up(I, J - 1)) * DYINV;
      next(I, J) = static_cast<Real>(Wide{old(I, J)} - change * s.DELT);
    }
  }
}

void temperature_frame(const SimulationState& s, Field2D& T) {
  scalar_frame(s, T, [&s](FrameSide side, int, Real inside) {
    switch (side) {
      case FrameSide::kLeft:
        return frame_value(s.TL, inside);
      case FrameSide::kRight:
        return frame_value(s.TR, inside);
      case FrameSide::kBottom:
        return frame_value(s.TB, inside);
      case FrameSide::kTop:
        break;
    }
    return frame_value(s.TT, inside);
  });
}

void start_temperature(SimulationState& s) {
  if (!s.HEAT)
    return;
  s.T = Field2D(s.U.idim(), s.U.jdim());
  std::fill_n(s.T.data(), static_cast<long>(s.T.stride()) * (s.T.jdim() + 1), s.TI);
  temperature_frame(s, s.T);
  s.TOLD = s.T;
}

void heat_transport(SimulationState& s) {
  if (!s.HEAT)
    return;
  s.TOLD = s.T;
  transport_scalar(s, s.KAPPA, DonorWeight::kAlpha, s.TOLD, s.T);
  temperature_frame(s, s.T);
}

SideNusselt side_nusselt(const SimulationState& s) {
  SideNusselt nu;
  if (!s.HEAT || s.T.empty())
    return nu;
  // The largest difference of the fixed temperatures of the sides that are
  // not periodic.
  Wide low = 0, high = 0;
  bool any = false;
  for (const auto& [type, side] : {std::pair{s.WL, s.TL}, std::pair{s.WR, s.TR},
                                   std::pair{s.WT, s.TT}, std::pair{s.WB, s.TB}}) {
    if (!side.fixed || periodic(type))
      continue;
    low = any ? std::min(low, Wide{side.value}) : Wide{side.value};
    high = any ? std::max(high, Wide{side.value}) : Wide{side.value};
    any = true;
  }
  const Wide scale = Wide{s.KAPPA} * (high - low);
  if (!any || scale == 0)
    return nu;
  const int il = loop_last(s.ILAST), jl = loop_last(s.JLAST);
  const Wide width = Wide{s.IBAR} * s.DELX, height = Wide{s.JBAR} * s.DELY;
  // The Nusselt number of one side: the mean over its boundary faces k of
  // the flux across face k from `outside(k)` to the fluid cell `inside(k)`
  // (0 in front of a solid cell), `sign` -1 where the face's positive
  // direction points out of the region.
  const auto side = [&](const SideTemperature& t, Int16 type, int last, Wide extent, Wide sign,
                        Real inverse, auto face, auto outside, auto inside) -> std::optional<Wide> {
    if (!t.fixed || periodic(type))
      return std::nullopt;
    Wide sum = 0;
    for (int k = 2; k <= last; ++k) {
      const GridCell in = inside(k), out = outside(k);
      if (!s.is_solid(in.I, in.J))
        sum += sign * (sign > 0 ? scalar_face_flux(s.ALPHA, s.KAPPA, face(k), s.T(out.I, out.J),
                                                   s.T(in.I, in.J), inverse)
                                : scalar_face_flux(s.ALPHA, s.KAPPA, face(k), s.T(in.I, in.J),
                                                   s.T(out.I, out.J), inverse));
    }
    return sum / (last - 1) * extent / scale;
  };
  nu.left = side(
      s.TL, s.WL, jl, width, 1, s.DXINV, [&](int J) { return s.U(1, J); },
      [](int J) {
        return GridCell{1, J};
      },
      [](int J) {
        return GridCell{2, J};
      });
  nu.right = side(
      s.TR, s.WR, jl, width, -1, s.DXINV, [&](int J) { return s.U(il, J); },
      [&](int J) {
        return GridCell{il + 1, J};
      },
      [&](int J) {
        return GridCell{il, J};
      });
  nu.bottom = side(
      s.TB, s.WB, il, height, 1, s.DYINV, [&](int I) { return s.V(I, 1); },
      [](int I) {
        return GridCell{I, 1};
      },
      [](int I) {
        return GridCell{I, 2};
      });
  nu.top = side(
      s.TT, s.WT, il, height, -1, s.DYINV, [&](int I) { return s.V(I, jl); },
      [&](int I) {
        return GridCell{I, jl + 1};
      },
      [&](int I) {
        return GridCell{I, jl};
      });
  return nu;
}

}  // namespace flowsim
