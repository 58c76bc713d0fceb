// The pressure iteration.
//
// Corrects P and the face velocities until the discrete divergence of every
// iterated cell (columns IPMIN..IPMAX, rows JPMIN..JPMAX) is at most EPSI in
// magnitude. A pressure change dP in a cell moves each of its four faces by
// DELT*dP/DELX (DELY) outwards, so the cell's divergence changes by
// 2*DELT*(DXINV^2 + DYINV^2)*dP. Two methods:
//
//  - point iteration (ABS(OMG) >= 1E-6): Gauss-Seidel over-relaxation, each
//    cell in turn changed by dP = -PRELAX*DIV, a boundary pass after every
//    sweep; at most 299 sweeps.
//  - line iteration (ABS(OMG) < 1E-6): each sweep solves, along every row and
//    then along every column, the tridiagonal system for the changes dP of the
//    cells on that line, by the recurrence dP(k) = TDA(k)*dP(k+1) + TDB(k); no
//    boundary pass between sweeps, so the backward sweeps themselves leave the
//    wall faces alone; at most 149 sweeps.
//
// All corrections are made in place: the sweep order is part of the result.
// Each named quantity is rounded to single precision when it is formed.
#include "solver/pressure_iteration.hpp"

#include <cmath>

#include "solver/boundary_conditions.hpp"

namespace flowsim {

void point_sweep(SimulationState& s) {
  const Wide EPSI = s.EPSI, PRELAX = s.PRELAX, DELT = s.DELT;
  const Wide DXINV = s.DXINV, DYINV = s.DYINV;
  auto& U = s.U;
  auto& V = s.V;
  auto& P = s.P;
  const int jpmax = loop_last(s.JPMAX), ipmax = loop_last(s.IPMAX);
  for (int J = subscript(s.JPMIN); J <= jpmax; ++J) {
    for (int I = subscript(s.IPMIN); I <= ipmax; ++I) {
      const Real DIV = cell_divergence(s, I, J);
      // Strictly greater, absolute and unscaled: EPSI = 0 asks for exact zeros.
      if (std::fabs(Wide{DIV}) > EPSI)
        s.NOCONV = 1;
      const Real DELP = static_cast<Real>(-PRELAX * DIV);
      P(I, J) = static_cast<Real>(Wide{P(I, J)} + DELP);
      const Real DTDP = static_cast<Real>(DELT * DELP);
      const Real DELU = static_cast<Real>(DTDP * DXINV);
      const Real DELV = static_cast<Real>(DTDP * DYINV);
      U(I, J) = static_cast<Real>(Wide{U(I, J)} + DELU);
      U(I - 1, J) = static_cast<Real>(Wide{U(I - 1, J)} - DELU);
      V(I, J) = static_cast<Real>(Wide{V(I, J)} + DELV);
      V(I, J - 1) = static_cast<Real>(Wide{V(I, J - 1)} - DELV);
    }
  }
}

LineFactors line_factors(const SimulationState& s) {
  LineFactors f{};
  f.DTDX = static_cast<Real>(Wide{s.DELT} * s.DXINV);
  f.DTDXX = static_cast<Real>(Wide{f.DTDX} * s.DXINV);
  f.DTDY = static_cast<Real>(Wide{s.DELT} * s.DYINV);
  f.DTDYY = static_cast<Real>(Wide{f.DTDY} * s.DYINV);
  return f;
}

// The two line passes share their end conditions and guards:
//  - near end (left, bottom): TDA = 1 mirrors the first cell's change beyond the
//    end (walls, types below 3); TDA = 0 holds it at zero (types 3, 4, 5).
//  - far end (right, top): only open and pressure sides (3, 5) hold the change
//    beyond the end at zero; walls and, deliberately, periodic sides mirror it.
//  - the backward sweep leaves alone the faces on a wall side (type below 3),
//    which no boundary pass resets between sweeps; the guards test the grid's
//    own columns and rows 2, ILAST and JLAST, not the iteration bounds.

void line_row_pass(SimulationState& s, const LineFactors& f) {
  const Wide DTDX = f.DTDX, DTDXX = f.DTDXX, DTDY = f.DTDY, DTDYY = f.DTDYY;
  auto& U = s.U;
  auto& V = s.V;
  auto& P = s.P;
  auto& TDA = s.TDA;
  auto& TDB = s.TDB;
  const int ilast = subscript(s.ILAST), jlast = subscript(s.JLAST);
  const int ipmin = subscript(s.IPMIN), ipmax = subscript(s.IPMAX);
  const int ipmax_last = loop_last(s.IPMAX), jpmax_last = loop_last(s.JPMAX);
  for (int J = subscript(s.JPMIN); J <= jpmax_last; ++J) {
    TDA(ipmin - 1) = 1;
    TDB(ipmin - 1) = 0;
    if (s.WL >= 3)
      TDA(ipmin - 1) = 0;

    for (int I = ipmin; I <= ipmax_last; ++I) {
      const Real DIV = cell_divergence(s, I, J);
      const Real DENOM = static_cast<Real>(2 * DTDXX + (DTDYY - TDA(I - 1) * DTDXX));
      TDA(I) = static_cast<Real>(DTDXX / DENOM);
      TDB(I) = static_cast<Real>((-Wide{DIV} + TDB(I - 1) * DTDXX) / DENOM);
    }

    Real DELP = static_cast<Real>(Wide{TDB(ipmax)} / ((1 - Wide{TDA(ipmax)}) + kLineEndGuard));
    if (s.WR == 3 || s.WR == 5)
      DELP = 0;

    for (int I = ipmin; I <= ipmax_last; ++I) {
      const int IR = (ipmin - I) + ipmax;  // IPMAX down to IPMIN
      DELP = static_cast<Real>(Wide{TDA(IR)} * DELP + TDB(IR));
      if (!(IR == ilast && s.WR < 3))
        U(IR, J) = static_cast<Real>(DTDX * DELP + U(IR, J));
      if (!(IR == 2 && s.WL < 3))
        U(IR - 1, J) = static_cast<Real>(U(IR - 1, J) - DTDX * DELP);
      if (!(J == jlast && s.WT < 3))
        V(IR, J) = static_cast<Real>(DTDY * DELP + V(IR, J));
      if (!(J == 2 && s.WB < 3))
        V(IR, J - 1) = static_cast<Real>(V(IR, J - 1) - DTDY * DELP);
      P(IR, J) = static_cast<Real>(Wide{P(IR, J)} + DELP);
    }
  }
}

void line_column_pass(SimulationState& s, const LineFactors& f) {
  const Wide DTDX = f.DTDX, DTDXX = f.DTDXX, DTDY = f.DTDY, DTDYY = f.DTDYY;
  const Wide EPSI = s.EPSI;
  auto& U = s.U;
  auto& V = s.V;
  auto& P = s.P;
  auto& TDA = s.TDA;
  auto& TDB = s.TDB;
  const int ilast = subscript(s.ILAST), jlast = subscript(s.JLAST);
  const int jpmin = subscript(s.JPMIN), jpmax = subscript(s.JPMAX);
  const int ipmax_last = loop_last(s.IPMAX), jpmax_last = loop_last(s.JPMAX);
  for (int I = subscript(s.IPMIN); I <= ipmax_last; ++I) {
    TDA(jpmin - 1) = 1;
    TDB(jpmin - 1) = 0;
    if (s.WB >= 3)
      TDA(jpmin - 1) = 0;

    for (int J = jpmin; J <= jpmax_last; ++J) {
      const Real DIV = cell_divergence(s, I, J);
      if (std::fabs(Wide{DIV}) > EPSI)
        s.NOCONV = 1;
      const Real DENOM = static_cast<Real>(2 * DTDYY + (DTDXX - TDA(J - 1) * DTDYY));
      TDA(J) = static_cast<Real>(DTDYY / DENOM);
      TDB(J) = static_cast<Real>((-Wide{DIV} + TDB(J - 1) * DTDYY) / DENOM);
    }

    Real DELP = static_cast<Real>(Wide{TDB(jpmax)} / ((1 - Wide{TDA(jpmax)}) + kLineEndGuard));
    if (s.WT == 3 || s.WT == 5)
      DELP = 0;

    for (int J = jpmin; J <= jpmax_last; ++J) {
      const int JR = (jpmin - J) + jpmax;  // JPMAX down to JPMIN
      DELP = static_cast<Real>(Wide{TDA(JR)} * DELP + TDB(JR));
      if (!(I == ilast && s.WR < 3))
        U(I, JR) = static_cast<Real>(DTDX * DELP + U(I, JR));
      if (!(I == 2 && s.WL < 3))
        U(I - 1, JR) = static_cast<Real>(U(I - 1, JR) - DTDX * DELP);
      if (!(JR == jlast && s.WT < 3))
        V(I, JR) = static_cast<Real>(DTDY * DELP + V(I, JR));
      if (!(JR == 2 && s.WB < 3))
        V(I, JR - 1) = static_cast<Real>(V(I, JR - 1) - DTDY * DELP);
      P(I, JR) = static_cast<Real>(Wide{P(I, JR)} + DELP);
    }
  }
}

namespace {

void point_iteration(SimulationState& s) {
  while (s.NOCONV != 0) {
    s.ITER = wrap_increment(s.ITER);
    if (s.ITER >= kPointIterationLimit) {
      s.TIME = kTimeAtLimit;
      break;
    }
    s.NOCONV = 0;
    point_sweep(s);
    // After the converging sweep this pass, with NOCONV = 0, is followed by the
    // final one below: two passes in a row, as intended.
    boundary_conditions(s);
  }
  boundary_conditions(s);
}

void line_iteration(SimulationState& s) {
  const LineFactors f = line_factors(s);
  while (s.NOCONV != 0) {
    s.ITER = wrap_increment(s.ITER);
    if (s.ITER >= kLineIterationLimit) {
      s.TIME = kTimeAtLimit;
      break;
    }
    s.NOCONV = 0;
    line_row_pass(s, f);
    line_column_pass(s, f);
  }
  boundary_conditions(s);
}

}  // namespace

void pressure_iteration(SimulationState& s) {
  if (std::fabs(Wide{s.OMG}) >= Wide{kLineMethodOmega})
    point_iteration(s);
  else
    line_iteration(s);
}

}  // namespace flowsim
