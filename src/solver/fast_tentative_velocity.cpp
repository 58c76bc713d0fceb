// The tentative velocity step four faces at a time, and the time-level copy a
// row at a time.
//
// The step reads only UOLD, VOLD and P and writes only U and V, so its cells
// are independent: each group of four neighbouring faces in a row is computed
// in four lanes, every lane carrying out the statements of the plain step for
// its own cell in the same grouping, each named intermediate rounded to single
// precision where the plain step rounds it. A row whose length is not a
// multiple of four ends with a group that overlaps the one before; the faces
// computed twice get the same bits both times.
#include <cstring>

#include "solver/fast_lanes.hpp"
#include "solver/fast_solver.hpp"
#include "solver/tentative_velocity.hpp"

namespace flowsim::fast {
namespace {

// The four faces I..I+3 of row J.
void tentative_group(SimulationState& s, int I, int J) {
  const auto UOLD = [&s](int i, int j) { return widen(load(&s.UOLD(i, j))); };
  const auto VOLD = [&s](int i, int j) { return widen(load(&s.VOLD(i, j))); };
  const auto P = [&s](int i, int j) { return widen(load(&s.P(i, j))); };
  // A statement's value rounded to single precision and widened again, as a
  // stored intermediate enters the next statement.
  const auto rounded = [](Doubles x) { return widen(narrow(x)); };
  const Doubles ALPHA = splat_wide(s.ALPHA), CYL = splat_wide(s.CYL);
  const Doubles DXINV = splat_wide(s.DXINV), DYINV = splat_wide(s.DYINV);
  const Doubles two = splat_wide(2), half = splat_wide(0.5), quarter = splat_wide(0.25);

  const Doubles u = UOLD(I, J), u_e = UOLD(I + 1, J), u_w = UOLD(I - 1, J);
  const Doubles u_n = UOLD(I, J + 1), u_s = UOLD(I, J - 1), u_nw = UOLD(I - 1, J + 1);
  const Doubles v = VOLD(I, J), v_e = VOLD(I + 1, J), v_w = VOLD(I - 1, J);
  const Doubles v_n = VOLD(I, J + 1), v_s = VOLD(I, J - 1), v_se = VOLD(I + 1, J - 1);

  const Doubles D2UX = rounded((u_e - two * u) + u_w);
  const Doubles D2UY = rounded((u_n - two * u) + u_s);
  const Doubles D2VY = rounded((v_n - two * v) + v_s);
  const Doubles D2VX = rounded((v_e - two * v) + v_w);

  const Doubles UCONX = rounded(((((u_e - u_w) - (sign_of(u) * ALPHA) * D2UX) * u) * DXINV) * half);
  const Doubles VATU = rounded((((v + v_e) + v_s) + v_se) * quarter);
  const Doubles UCONY =
      rounded(((((u_n - u_s) - (sign_of(VATU) * ALPHA) * D2UY) * DYINV) * VATU) * half);
  const Doubles UATV = rounded((((u_nw + u_n) + u_w) + u) * quarter);
  const Doubles VCONX =
      rounded(((((v_e - v_w) - (sign_of(UATV) * ALPHA) * D2VX) * DXINV) * UATV) * half);
  const Doubles VCONY = rounded(((((v_n - v_s) - (sign_of(v) * ALPHA) * D2VY) * v) * DYINV) * half);

  Doubles UVISC = splat_wide(0), VVISC = splat_wide(0);
  if (Wide{s.NU} != 0) {
    const Doubles NU = splat_wide(s.NU), DELX = splat_wide(s.DELX);
    // The radius of each U face and twice the radius of each V face, exact
    // whole numbers times DELX, as the plain step forms them.
    const Doubles RU = counting_up(I - 1) * DELX;
    const Doubles RV2 = (two * counting_up(I) - splat_wide(3)) * DELX;
    UVISC = rounded((((D2UX * DXINV) * DXINV + (D2UY * DYINV) * DYINV) +
                     ((((u_e - u_w) * half) * DXINV - u / RU) / RU) * CYL) *
                    NU);
    VVISC = rounded(
        (((D2VX * DXINV) * DXINV + (D2VY * DYINV) * DYINV) + (((v_e - v_w) / RV2) * CYL) * DXINV) *
        NU);
  }

  const Doubles GX = splat_wide(s.GX), GY = splat_wide(s.GY), DELT = splat_wide(s.DELT);
  store(&s.U(I, J),
        narrow(((((P(I, J) - P(I + 1, J)) * DXINV + ((GX - UCONX) - UCONY)) + UVISC) * DELT) + u));
  store(&s.V(I, J),
        narrow(((((P(I, J) - P(I, J + 1)) * DYINV + ((GY - VCONX) - VCONY)) + VVISC) * DELT) + v));
}

}  // namespace

void tentative_velocity_step(SimulationState& s) {
  const int jlast = loop_last(s.JLAST);
  const int ilast = loop_last(s.ILAST);
  // Rows of fewer than four faces are left to the plain loops.
  if (ilast - 1 < kLanes) {
    flowsim::tentative_velocity_step(s);
    return;
  }
  for (int J = 2; J <= jlast; ++J) {
    int I = 2;
    for (; I + kLanes - 1 <= ilast; I += kLanes)
      tentative_group(s, I, J);
    if (I <= ilast)
      tentative_group(s, ilast - kLanes + 1, J);
  }
}

void time_level_copy(SimulationState& s) {
  const int jlast = loop_last(s.JLAST), ilast = loop_last(s.ILAST);
  if (ilast + 1 < 1)
    return;
  const std::size_t bytes = static_cast<std::size_t>(ilast + 1) * sizeof(Real);
  for (int J = 1; J <= jlast + 1; ++J) {
    std::memcpy(&s.UOLD(1, J), &s.U(1, J), bytes);
    std::memcpy(&s.VOLD(1, J), &s.V(1, J), bytes);
  }
}

}  // namespace flowsim::fast
