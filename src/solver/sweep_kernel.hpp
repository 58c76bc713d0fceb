// The point sweep in lanes: four cells of a diagonal of one band of the
// diagonal layout (see SweepFields) at a time. A template over a set of lanes
// (fast_lanes.hpp); the files that include this header build it for their own
// instruction set, the baseline in fast_pressure_iteration.cpp, AVX2 in
// fast_kernels_avx2.cpp. The templates have internal linkage, so each file
// keeps its own build of them.
#pragma once

#include "solver/fast_lanes.hpp"
#include "solver/state.hpp"

namespace flowsim::fast {

// One band of the point sweep's layout (see SweepFields) and the part of it
// to correct.
struct SweepBand {
  Real* u;  // the band's first value of U, V and P
  Real* v;
  Real* p;
  int slots;  // values per diagonal
  int rmax;   // last band row to correct; the first is 0
  int ipmin;  // first and last column to correct
  int ipmax;
};

// The constants of a sweep, in the precision each statement uses them.
struct SweepScalars {
  Wide DXINV, DYINV, CYL, DELX, XINV;  // XINV = 1/DELX
  bool plane;                          // CYL = 0
  Real EPSI, minus_PRELAX, DELT, DXINV_single, DYINV_single;
};

// The same kernel built for AVX2, for processors that have it.
bool sweep_diagonals_avx2(const SweepBand& band, const SweepScalars& c, int first, int last);

namespace {

inline int least(int a, int b) {
  return a < b ? a : b;
}
inline int greatest(int a, int b) {
  return a > b ? a : b;
}

// Four cells of one diagonal: band rows r0..r0+3, at `at` in the band, each
// in the column that puts it on that diagonal, lane 0's being `column`.
// `first` and `last` are the lanes to correct (0 and 3 for all four); the
// others are written back as they were. Returns the lanes whose divergence
// is not within EPSI (a NaN is not).
template <class L, bool kAllLanes>
typename L::Mask correct_group(const SweepBand& b, const SweepScalars& c, std::size_t at,
                               int column, int first, int last) {
  using Floats = typename L::Floats;
  using Doubles = typename L::Doubles;
  Real* const u_left = b.u + at - b.slots;       // U(I-1,J), as the left neighbour left it
  Real* const v_below = b.v + at - b.slots - 1;  // V(I,J-1), as the cell below left it
  const Floats Uc = L::load(b.u + at), Ul = L::load(u_left);
  const Floats Vc = L::load(b.v + at), Vb = L::load(v_below);
  const Floats Pc = L::load(b.p + at);

  const Doubles Ucw = L::widen(Uc), Ulw = L::widen(Ul);
  const Doubles plane_part =
      (Ucw - Ulw) * L::splat_wide(c.DXINV) + (L::widen(Vc) - L::widen(Vb)) * L::splat_wide(c.DYINV);
  // The axisymmetric term divides by twice the radius of the cell centre. In
  // plane flow it is CYL*(...) = a zero (or NaN), whose sign the division
  // changes only by the sign of DELX, as multiplying by 1/DELX does; the sum
  // with it then gives the same bits without a division.
  Doubles axial;
  if (c.plane) {
    axial = (L::splat_wide(c.CYL) * (Ucw + Ulw)) * L::splat_wide(c.XINV);
  } else {
    const Doubles radius2 = L::counting(2 * column - 3, -2) * L::splat_wide(c.DELX);
    axial = (L::splat_wide(c.CYL) * (Ucw + Ulw)) / radius2;
  }
  const Floats DIV = L::narrow(plane_part + axial);
  typename L::Mask failed = L::abs_not_within(DIV, L::splat(c.EPSI));

  const Floats DELP = L::splat(c.minus_PRELAX) * DIV;
  const Floats DTDP = L::splat(c.DELT) * DELP;
  const Floats DELU = DTDP * L::splat(c.DXINV_single);
  const Floats DELV = DTDP * L::splat(c.DYINV_single);
  Floats Pn = Pc + DELP, Ucn = Uc + DELU, Uln = Ul - DELU, Vcn = Vc + DELV, Vbn = Vb - DELV;
  if constexpr (!kAllLanes) {
    const typename L::Mask m = L::lanes_between(first, last);
    failed = failed & m;
    Pn = L::select(m, Pn, Pc);
    Ucn = L::select(m, Ucn, Uc);
    Uln = L::select(m, Uln, Ul);
    Vcn = L::select(m, Vcn, Vc);
    Vbn = L::select(m, Vbn, Vb);
  }
  L::store(b.p + at, Pn);
  L::store(b.u + at, Ucn);
  L::store(u_left, Uln);
  L::store(b.v + at, Vcn);
  L::store(v_below, Vbn);
  return failed;
}

// The point sweep over the diagonals first..last of one band, in order;
// whether any cell's divergence was not within EPSI. The band's cells lie on the
// diagonals ipmin + kLanes .. ipmax + rmax + kLanes.
template <class L>
bool sweep_diagonals(const SweepBand& b, const SweepScalars& c, int first, int last) {
  typename L::Mask failed = L::no_lanes();
  const int t_first = greatest(first, b.ipmin + kLanes);
  const int t_last = least(last, b.ipmax + b.rmax + kLanes);
  for (int t = t_first; t <= t_last; ++t) {
    // Band rows whose column t - r - kLanes lies in ipmin..ipmax.
    const int rlo = greatest(0, t - kLanes - b.ipmax);
    const int rhi = least(b.rmax, t - kLanes - b.ipmin);
    const std::size_t diagonal = static_cast<std::size_t>(t) * b.slots + kLanes;
    for (int r0 = rlo / kLanes * kLanes; r0 <= rhi; r0 += kLanes) {
      const std::size_t at = diagonal + r0;
      const int column = t - kLanes - r0;
      if (r0 >= rlo && r0 + kLanes - 1 <= rhi)
        failed = failed | correct_group<L, true>(b, c, at, column, 0, kLanes - 1);
      else
        failed = failed | correct_group<L, false>(b, c, at, column, rlo - r0, rhi - r0);
    }
  }
  return L::any(failed);
}

}  // namespace
}  // namespace flowsim::fast
