// The tentative velocity step in lanes: four faces of a row at a time. A
// template over a set of lanes (fast_lanes.hpp); the files that include this
// header build it for their own instruction set, the baseline in
// fast_tentative_velocity.cpp, AVX2 in fast_kernels_avx2.cpp. The templates
// have internal linkage, so each file keeps its own build of them.
#pragma once

#include "solver/fast_lanes.hpp"
#include "solver/state.hpp"

namespace flowsim::fast {

// The same kernel built for AVX2, for processors that have it.
void tentative_rows_avx2(SimulationState& s);

namespace {

// The constants of the tentative velocity step in every lane, taken from the
// state once per step: the fields' stores could change the state's numbers
// as far as the compiler knows, which would make it read them again for
// every group.
template <class L>
struct TentativeConstants {
  using Doubles = typename L::Doubles;
  explicit TentativeConstants(const SimulationState& s)
      : ALPHA(L::splat_wide(s.ALPHA)),
        CYL(L::splat_wide(s.CYL)),
        DXINV(L::splat_wide(s.DXINV)),
        DYINV(L::splat_wide(s.DYINV)),
        NU(L::splat_wide(s.NU)),
        DELX(L::splat_wide(s.DELX)),
        GX(L::splat_wide(s.GX)),
        GY(L::splat_wide(s.GY)),
        DELT(L::splat_wide(s.DELT)),
        minus_ALPHA(L::splat_wide(-1.0 * Wide{s.ALPHA})),
        zero_ALPHA(L::splat_wide(0.0 * Wide{s.ALPHA})),
        DXINV_half(L::splat_wide(Wide{s.DXINV} * 0.5)),
        DYINV_half(L::splat_wide(Wide{s.DYINV} * 0.5)),
        viscous(Wide{s.NU} != 0) {}
  Doubles ALPHA, CYL, DXINV, DYINV, NU, DELX, GX, GY, DELT;
  // SGN(x)*ALPHA for x < 0 and for x = 0 (or NaN), each the product itself.
  Doubles minus_ALPHA, zero_ALPHA;
  // Half of DXINV and DYINV, exact: in the two convective terms that end
  // "* DXINV) * 0.5" (DYINV) the product with the half is the same as the
  // product with DXINV halved, as no product there comes near the ends of
  // the double range, where halving would not be exact.
  Doubles DXINV_half, DYINV_half;
  bool viscous;  // NU is not 0
};

// The arrays of the tentative velocity step, all of one shape.
struct TentativeFields {
  explicit TentativeFields(SimulationState& s)
      : UOLD(s.UOLD.data()),
        VOLD(s.VOLD.data()),
        P(s.P.data()),
        U(s.U.data()),
        V(s.V.data()),
        stride(s.U.stride()) {}
  const Real *UOLD, *VOLD, *P;
  Real *U, *V;
  std::ptrdiff_t stride;  // from (I, J) to (I, J + 1)
};

// The four faces I..I+3 of row J of the tentative velocity step, whose first
// is `at` in the arrays; the neighbours' subscripts are written as the
// grid's, (I + 1, J) and so on.
template <class L>
[[gnu::always_inline]] inline void tentative_group(const TentativeFields& f,
                                                   const TentativeConstants<L>& k, int I, int J,
                                                   std::ptrdiff_t at) {
  using Doubles = typename L::Doubles;
  const auto offset = [&](int i, int j) { return at + (j - J) * f.stride + (i - I); };
  const auto UOLD = [&](int i, int j) { return L::widen(L::load(f.UOLD + offset(i, j))); };
  const auto VOLD = [&](int i, int j) { return L::widen(L::load(f.VOLD + offset(i, j))); };
  const auto P = [&](int i, int j) { return L::widen(L::load(f.P + offset(i, j))); };
  // A statement's value rounded to single precision and widened again, as a
  // stored intermediate enters the next statement.
  const auto rounded = [](Doubles x) { return L::widen(L::narrow(x)); };
  const Doubles CYL = k.CYL, DXINV = k.DXINV, DYINV = k.DYINV;
  const auto SGN_ALPHA = [&k](Doubles x) {
    return L::sign_times(x, k.ALPHA, k.minus_ALPHA, k.zero_ALPHA);
  };
  const Doubles two = L::splat_wide(2), half = L::splat_wide(0.5), quarter = L::splat_wide(0.25);

  const Doubles u = UOLD(I, J), u_e = UOLD(I + 1, J), u_w = UOLD(I - 1, J);
  const Doubles u_n = UOLD(I, J + 1), u_s = UOLD(I, J - 1), u_nw = UOLD(I - 1, J + 1);
  const Doubles v = VOLD(I, J), v_e = VOLD(I + 1, J), v_w = VOLD(I - 1, J);
  const Doubles v_n = VOLD(I, J + 1), v_s = VOLD(I, J - 1), v_se = VOLD(I + 1, J - 1);

  const Doubles D2UX = rounded((u_e - two * u) + u_w);
  const Doubles D2UY = rounded((u_n - two * u) + u_s);
  const Doubles D2VY = rounded((v_n - two * v) + v_s);
  const Doubles D2VX = rounded((v_e - two * v) + v_w);

  const Doubles UCONX = rounded((((u_e - u_w) - SGN_ALPHA(u) * D2UX) * u) * k.DXINV_half);
  const Doubles VATU = rounded((((v + v_e) + v_s) + v_se) * quarter);
  const Doubles UCONY = rounded(((((u_n - u_s) - SGN_ALPHA(VATU) * D2UY) * DYINV) * VATU) * half);
  const Doubles UATV = rounded((((u_nw + u_n) + u_w) + u) * quarter);
  const Doubles VCONX = rounded(((((v_e - v_w) - SGN_ALPHA(UATV) * D2VX) * DXINV) * UATV) * half);
  const Doubles VCONY = rounded((((v_n - v_s) - SGN_ALPHA(v) * D2VY) * v) * k.DYINV_half);

  Doubles UVISC = L::splat_wide(0), VVISC = L::splat_wide(0);
  if (k.viscous) {
    const Doubles NU = k.NU, DELX = k.DELX;
    // The radius of each U face and twice the radius of each V face, exact
    // whole numbers times DELX, as the plain step forms them.
    const Doubles RU = L::counting(I - 1, 1) * DELX;
    const Doubles RV2 = L::counting(2 * I - 3, 2) * DELX;
    UVISC = rounded((((D2UX * DXINV) * DXINV + (D2UY * DYINV) * DYINV) +
                     ((((u_e - u_w) * half) * DXINV - u / RU) / RU) * CYL) *
                    NU);
    VVISC = rounded(
        (((D2VX * DXINV) * DXINV + (D2VY * DYINV) * DYINV) + (((v_e - v_w) / RV2) * CYL) * DXINV) *
        NU);
  }

  const Doubles GX = k.GX, GY = k.GY, DELT = k.DELT;
  L::store(
      f.U + at,
      L::narrow(((((P(I, J) - P(I + 1, J)) * DXINV + ((GX - UCONX) - UCONY)) + UVISC) * DELT) + u));
  L::store(
      f.V + at,
      L::narrow(((((P(I, J) - P(I, J + 1)) * DYINV + ((GY - VCONX) - VCONY)) + VVISC) * DELT) + v));
}

// Every row of the step, for rows of at least four faces. A row whose length
// is not a multiple of four ends with a group that overlaps the one before;
// the faces computed twice get the same bits both times, as the step reads
// only UOLD, VOLD and P.
template <class L>
void tentative_rows(SimulationState& s) {
  const int jlast = loop_last(s.JLAST);
  const int ilast = loop_last(s.ILAST);
  const TentativeConstants<L> k(s);
  const TentativeFields f(s);
  for (int J = 2; J <= jlast; ++J) {
    const std::ptrdiff_t row = J * f.stride;
    int I = 2;
    for (; I + kLanes - 1 <= ilast; I += kLanes)
      tentative_group<L>(f, k, I, J, row + I);
    if (I <= ilast)
      tentative_group<L>(f, k, ilast - kLanes + 1, J, row + (ilast - kLanes + 1));
  }
}

}  // namespace
}  // namespace flowsim::fast
