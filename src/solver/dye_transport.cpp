// The dye step, explicit like the temperature's and through its one face flux
// (transport_scalar):
//   dC/dt = -(d(uC)/dx + d(vC)/dy) + KDYE (d2C/dx2 + d2C/dy2)
// in conservative form on the cells, so a closed box keeps its dye. Each face
// weighs its donor cell by ALPHA or, where that is larger, by the hybrid
// weight of its cell Peclet number (DonorWeight::kBounded), so that C stays
// within 0 to 1 under the time-step limits whatever ALPHA: centred where the
// dye's diffusion allows it, upwind elsewhere. The
// release cells are then held at C = 1: a continuous source, whose dye
// streams away with the flow. The step reads only COLD, UOLD and VOLD, so its
// visit order does not matter.
#include "solver/dye_transport.hpp"

#include <cmath>
#include <vector>

#include "solver/derived_fields.hpp"
#include "solver/heat_transport.hpp"
#include "solver/region_shape.hpp"

namespace flowsim {
namespace {

// Which positions 2..last of an inflow side carry a band of dye: those whose
// cell centre lies within a quarter of the band spacing of a band's centre,
// the b-th at (b + 1/2)/bands of the side's length (dyed and clean stripes of
// equal width), and always the cell that holds a band's centre; only where
// the side's face lets fluid in (`share` above 0).
std::vector<char> band_cells(int last, int bands, const std::vector<Real>& share) {
  std::vector<char> band(static_cast<std::size_t>(last) + 2, 0);
  const int n = last - 1;
  for (int k = 2; k <= last; ++k) {
    const Wide along = (k - 1.5) / n * bands;  // in band spacings
    band[static_cast<std::size_t>(k)] = std::fabs(along - std::floor(along) - 0.5) < 0.25;
  }
  for (int b = 0; b < bands && n > 0; ++b)
    band[static_cast<std::size_t>(2 + static_cast<int>(std::floor((b + 0.5) * n / bands)))] = 1;
  for (int k = 2; k <= last; ++k)
    band[static_cast<std::size_t>(k)] &= share[static_cast<std::size_t>(k)] > 0;
  return band;
}

// Holds the cell of every release point inside the region at C = 1, unless
// it is solid; a point outside the region releases nothing.
void release(const SimulationState& s, Field2D& C) {
  const Wide width = Wide{s.IBAR} * s.DELX, height = Wide{s.JBAR} * s.DELY;
  for (const DyePoint& point : s.DYEAT) {
    if (!(point.X >= 0 && point.X <= width && point.Y >= 0 && point.Y <= height))
      continue;
    const GridCell cell = cell_at(s, point.X, point.Y);
    if (!s.is_solid(cell.I, cell.J))
      C(cell.I, cell.J) = 1;
  }
}

}  // namespace

bool has_dye(const InputParameters& in) {
  return in.DYE || !in.DYEAT.empty() || in.DYEBANDS > 0;
}

void dye_frame(const SimulationState& s, Field2D& C) {
  const int il = loop_last(s.ILAST), jl = loop_last(s.JLAST);
  const auto bands = [&s](Int16 type, int last, const std::vector<Real>& share) {
    return is_inflow_type(type) ? band_cells(last, s.DYEBANDS, share) : std::vector<char>{};
  };
  const std::vector<char> left = bands(s.WL, jl, s.INFLL), right = bands(s.WR, jl, s.INFLR),
                          bottom = bands(s.WB, il, s.INFLB), top = bands(s.WT, il, s.INFLT);
  const auto ghost = [](const std::vector<char>& band, int k, Real inside) {
    if (band.empty())
      return inside;
    return k >= 2 && k < static_cast<int>(band.size()) && band[static_cast<std::size_t>(k)]
               ? Real{1}
               : Real{0};
  };
  scalar_frame(s, C, [&](FrameSide side, int k, Real inside) {
    switch (side) {
      case FrameSide::kLeft:
        return ghost(left, k, inside);
      case FrameSide::kRight:
        return ghost(right, k, inside);
      case FrameSide::kBottom:
        return ghost(bottom, k, inside);
      case FrameSide::kTop:
        break;
    }
    return ghost(top, k, inside);
  });
}

void start_dye(SimulationState& s) {
  s.C = Field2D();
  s.COLD = Field2D();
  if (!has_dye(s))
    return;
  s.C = Field2D(s.U.idim(), s.U.jdim());
  release(s, s.C);
  dye_frame(s, s.C);
  s.COLD = s.C;
}

void dye_transport(SimulationState& s) {
  if (s.C.empty())
    return;
  s.COLD = s.C;
  transport_scalar(s, s.KDYE, DonorWeight::kBounded, s.COLD, s.C);
  release(s, s.C);
  dye_frame(s, s.C);
}

}  // namespace flowsim
