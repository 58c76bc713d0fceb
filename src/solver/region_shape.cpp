// The solid-cell mask and the inflow profiles of a run.
//
// The mask is built from the obstacle picture (solver/solid_mask.hpp). Each
// inflow side gets the share of its mean speed for every boundary
// face: the faces in front of a solid cell take none, and the parabolic
// profile spans each open stretch of the side between solid cells (or the
// corners) on its own, so a step in the inlet gets a whole parabola above it.
#include "solver/region_shape.hpp"

namespace flowsim {

std::vector<GridCell> thin_solid_cells(const SolidPicture& picture) {
  std::vector<GridCell> thin;
  const auto fluid = [&picture](int c, int r) {
    return c >= 0 && r >= 0 && c < picture.columns && r < picture.rows && !picture.at(c, r);
  };
  for (int r = 0; r < picture.rows; ++r) {
    for (int c = 0; c < picture.columns; ++c) {
      if (!picture.at(c, r))
        continue;
      if ((fluid(c - 1, r) && fluid(c + 1, r)) || (fluid(c, r - 1) && fluid(c, r + 1)))
        thin.push_back(GridCell{c + 2, picture.rows + 1 - r});
    }
  }
  return thin;
}

std::optional<GridCell> thin_solid_cell(const SolidPicture& picture) {
  const std::vector<GridCell> thin = thin_solid_cells(picture);
  if (thin.empty())
    return std::nullopt;
  return thin.front();
}

Real inflow_share(Int16 type, int k, int n) {
  if (type == kUniformInflow)
    return 1;
  // The integral of 6 s (1 - s) is 3 s^2 - 2 s^3.
  const Wide s0 = static_cast<Wide>(k) / n, s1 = static_cast<Wide>(k + 1) / n;
  const Wide integral = (3 * s1 * s1 - 2 * s1 * s1 * s1) - (3 * s0 * s0 - 2 * s0 * s0 * s0);
  return static_cast<Real>(integral * n);
}

namespace {

// The shares of one side: `open(k)` tells whether the first interior cell at
// position k (2..last) is fluid; position 1 and last + 1 are the corners.
template <typename Open>
std::vector<Real> side_shares(Int16 type, int last, Open open) {
  std::vector<Real> share(static_cast<std::size_t>(last) + 2, Real{0});
  if (!is_inflow_type(type))
    return share;
  for (int k = 2; k <= last;) {
    if (!open(k)) {
      ++k;
      continue;
    }
    int end = k;
    while (end + 1 <= last && open(end + 1))
      ++end;
    const int n = end - k + 1;
    for (int m = k; m <= end; ++m)
      share[static_cast<std::size_t>(m)] = inflow_share(type, m - k, n);
    k = end + 1;
  }
  return share;
}

}  // namespace

void derive_region_shape(SimulationState& s) {
  const int ilast = subscript(s.ILAST), jlast = subscript(s.JLAST);
  SolidMask& mask = s;
  mask.build(s.OBSTACLES, s.IBAR, s.JBAR, s.U.idim(), s.U.jdim());
  s.INFLL = side_shares(s.WL, jlast, [&](int J) { return !s.is_solid(2, J); });
  s.INFLR = side_shares(s.WR, jlast, [&](int J) { return !s.is_solid(ilast, J); });
  s.INFLT = side_shares(s.WT, ilast, [&](int I) { return !s.is_solid(I, jlast); });
  s.INFLB = side_shares(s.WB, ilast, [&](int I) { return !s.is_solid(I, 2); });
}

}  // namespace flowsim
