// The explicit tentative velocity step, and the time-level copy.
//
// Advances the momentum equations of incompressible flow by one forward-Euler
// step DELT on every interior face:
//   du/dt = -dP/dx + GX - (u du/dx + v du/dy) + NU (Lap u + CYL (du/dx - u/x)/x)
//   dv/dt = -dP/dy + GY - (u dv/dx + v dv/dy) + NU (Lap v + CYL (dv/dx)/x)
// with x the radius when CYL = 1. Convection is written in non-conservative form:
// the velocity at the point times a blend of the centred difference and the
// one-sided difference from the upwind side (ALPHA = 0 centred, 1 donor cell);
// the sign of the blend comes from the point velocity for u du/dx and v dv/dy, and
// from the cross velocity averaged to the point for v du/dy and u dv/dx.
//
// Reads UOLD, VOLD and P; writes U and V of the faces I = 2..ILAST,
// J = 2..JLAST only (the right and top boundary faces among them, which the
// boundary pass then replaces). Every value read is from the old time level or
// P, so the visit order does not change the result.
//
// A face that touches a solid cell carries no flow and is set to 0 instead;
// the faces inside a solid body next to the fluid hold the mirrored values the
// boundary pass gave them, so the stencils of the fluid faces beside a body
// see a no-slip wall.
//
// Each named intermediate is rounded to single precision when it is formed; each
// statement is evaluated in double precision in the grouping written, so that
// the result is reproducible to the bit.
#include "solver/tentative_velocity.hpp"

namespace flowsim {

void tentative_velocity_step(SimulationState& s) {
  // Reads widen each stored value exactly, so every operation below is carried
  // out in double precision.
  const auto UOLD = [&s](int i, int j) -> Wide { return s.UOLD(i, j); };
  const auto VOLD = [&s](int i, int j) -> Wide { return s.VOLD(i, j); };
  const auto P = [&s](int i, int j) -> Wide { return s.P(i, j); };
  const Wide ALPHA = s.ALPHA, NU = s.NU, CYL = s.CYL, GX = s.GX, GY = s.GY;
  const Wide DELT = s.DELT, DELX = s.DELX, DXINV = s.DXINV, DYINV = s.DYINV;

  const int jlast = loop_last(s.JLAST);
  const int ilast = loop_last(s.ILAST);
  const bool bodies = s.has_solid_cells();
  for (int J = 2; J <= jlast; ++J) {
    for (int I = 2; I <= ilast; ++I) {
      const bool cell_solid = bodies && s.is_solid(I, J);
      const bool u_open = !cell_solid && !(bodies && s.is_solid(I + 1, J));
      const bool v_open = !cell_solid && !(bodies && s.is_solid(I, J + 1));
      const Real D2UX = static_cast<Real>((UOLD(I + 1, J) - 2 * UOLD(I, J)) + UOLD(I - 1, J));
      const Real D2UY = static_cast<Real>((UOLD(I, J + 1) - 2 * UOLD(I, J)) + UOLD(I, J - 1));
      const Real D2VY = static_cast<Real>((VOLD(I, J + 1) - 2 * VOLD(I, J)) + VOLD(I, J - 1));
      const Real D2VX = static_cast<Real>((VOLD(I + 1, J) - 2 * VOLD(I, J)) + VOLD(I - 1, J));

      // The bracket of each convective term is a difference across two cells;
      // the final factor 0.5 turns it into the derivative (with ALPHA = 1, the
      // one-sided difference from the upwind side). Halving is exact.
      const Real UCONX = static_cast<Real>(
          ((((UOLD(I + 1, J) - UOLD(I - 1, J)) - (sgn(UOLD(I, J)) * ALPHA) * D2UX) * UOLD(I, J)) *
           DXINV) *
          0.5);
      const Real VATU = static_cast<Real>(
          (((VOLD(I, J) + VOLD(I + 1, J)) + VOLD(I, J - 1)) + VOLD(I + 1, J - 1)) * 0.25);
      const Real UCONY = static_cast<Real>(
          ((((UOLD(I, J + 1) - UOLD(I, J - 1)) - (sgn(VATU) * ALPHA) * D2UY) * DYINV) * VATU) *
          0.5);
      const Real UATV = static_cast<Real>(
          (((UOLD(I - 1, J + 1) + UOLD(I, J + 1)) + UOLD(I - 1, J)) + UOLD(I, J)) * 0.25);
      const Real VCONX = static_cast<Real>(
          ((((VOLD(I + 1, J) - VOLD(I - 1, J)) - (sgn(UATV) * ALPHA) * D2VX) * DXINV) * UATV) *
          0.5);
      const Real VCONY = static_cast<Real>(
          ((((VOLD(I, J + 1) - VOLD(I, J - 1)) - (sgn(VOLD(I, J)) * ALPHA) * D2VY) * VOLD(I, J)) *
           DYINV) *
          0.5);

      Real UVISC = 0;
      Real VVISC = 0;
      if (NU != 0) {
        // The radius of the U face and twice the radius of the V face; both are
        // part of their statements (exact in double), not stored values.
        const Wide RU = (I - 1) * DELX;
        const Wide RV2 = (2 * I - 3) * DELX;
        UVISC = static_cast<Real>(
            (((D2UX * DXINV) * DXINV + (D2UY * DYINV) * DYINV) +
             ((((UOLD(I + 1, J) - UOLD(I - 1, J)) * 0.5) * DXINV - UOLD(I, J) / RU) / RU) * CYL) *
            NU);
        VVISC = static_cast<Real>((((D2VX * DXINV) * DXINV + (D2VY * DYINV) * DYINV) +
                                   (((VOLD(I + 1, J) - VOLD(I - 1, J)) / RV2) * CYL) * DXINV) *
                                  NU);
      }

      s.U(I, J) =
          !u_open
              ? Real{0}
              : static_cast<Real>(
                    ((((P(I, J) - P(I + 1, J)) * DXINV + ((GX - UCONX) - UCONY)) + UVISC) * DELT) +
                    UOLD(I, J));
      s.V(I, J) =
          !v_open
              ? Real{0}
              : static_cast<Real>(
                    ((((P(I, J) - P(I, J + 1)) * DYINV + ((GY - VCONX) - VCONY)) + VVISC) * DELT) +
                    VOLD(I, J));
    }
  }
}

void time_level_copy(SimulationState& s) {
  // Boundary cells are copied too, so the next step starts from the velocities
  // with which this cycle ended everywhere it reads.
  const int jlast = loop_last(s.JLAST), ilast = loop_last(s.ILAST);
  for (int J = 1; J <= jlast + 1; ++J) {
    for (int I = 1; I <= ilast + 1; ++I) {
      s.UOLD(I, J) = s.U(I, J);
      s.VOLD(I, J) = s.V(I, J);
    }
  }
}

}  // namespace flowsim
