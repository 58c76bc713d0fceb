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
// Solid cells take no part: they are neither corrected nor tested, and the
// faces between them and the fluid stay closed. A fluid cell beside a body
// has fewer faces to move, so the point iteration scales its change by the
// ratio of the full coefficient sum to its own (over-relaxation as for a
// cell in the open); the line iteration ends a line at a body as at a wall,
// and starts it again behind it.
//
// The inflow sides (types 6 and 7) fix their boundary faces as the walls do.
//
// All corrections are made in place: the sweep order is part of the result.
// Each named quantity is rounded to single precision when it is formed.
#include "solver/pressure_iteration.hpp"

#include <cmath>

#include "solver/boundary_conditions.hpp"
#include "solver/derived_fields.hpp"
#include "solver/region_shape.hpp"

namespace flowsim {
namespace {

// Whether the line iteration keeps a side's boundary faces as they are and
// mirrors the change beyond the side's end: the walls and the inflow sides.
bool fixed_faces(Int16 type) {
  return type < 3 || is_inflow_type(type);
}

// The factor of a fluid cell's pressure change in the point iteration: 1 in
// the open, larger beside a body, whose closed faces take no part in the
// cell's coefficient sum.
Wide open_face_factor(const SimulationState& s, int I, int J, Wide DXINV, Wide DYINV) {
  const int nx = !s.is_solid(I - 1, J) + !s.is_solid(I + 1, J);
  const int ny = !s.is_solid(I, J - 1) + !s.is_solid(I, J + 1);
  if (nx + ny == 4)
    return 1;
  const Wide cx = DXINV * DXINV, cy = DYINV * DYINV;
  const Wide own = nx * cx + ny * cy;
  return own > 0 ? 2 * (cx + cy) / own : 0;
}

}  // namespace

void point_sweep(SimulationState& s) {
  const Wide EPSI = s.EPSI, PRELAX = s.PRELAX, DELT = s.DELT;
  const Wide DXINV = s.DXINV, DYINV = s.DYINV;
  auto& U = s.U;
  auto& V = s.V;
  auto& P = s.P;
  const int jpmax = loop_last(s.JPMAX), ipmax = loop_last(s.IPMAX);
  const bool bodies = s.has_solid_cells();
  for (int J = subscript(s.JPMIN); J <= jpmax; ++J) {
    for (int I = subscript(s.IPMIN); I <= ipmax; ++I) {
      if (bodies && s.is_solid(I, J))
        continue;
      const Real DIV = cell_divergence(s, I, J);
      // Strictly greater, absolute and unscaled: EPSI = 0 asks for exact zeros.
      // Written as "not within" so that a NaN divergence fails it too.
      if (!(std::fabs(Wide{DIV}) <= EPSI))
        s.NOCONV = 1;
      const Real DELP =
          !bodies ? static_cast<Real>(-PRELAX * DIV)
                  : static_cast<Real>(-PRELAX * DIV * open_face_factor(s, I, J, DXINV, DYINV));
      P(I, J) = static_cast<Real>(Wide{P(I, J)} + DELP);
      const Real DTDP = static_cast<Real>(DELT * DELP);
      const Real DELU = static_cast<Real>(DTDP * DXINV);
      const Real DELV = static_cast<Real>(DTDP * DYINV);
      if (!(bodies && s.is_solid(I + 1, J)))
        U(I, J) = static_cast<Real>(Wide{U(I, J)} + DELU);
      if (!(bodies && s.is_solid(I - 1, J)))
        U(I - 1, J) = static_cast<Real>(Wide{U(I - 1, J)} - DELU);
      if (!(bodies && s.is_solid(I, J + 1)))
        V(I, J) = static_cast<Real>(Wide{V(I, J)} + DELV);
      if (!(bodies && s.is_solid(I, J - 1)))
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
//    end (walls, types below 3, and the inflow types 6 and 7); TDA = 0 holds it
//    at zero (types 3, 4, 5 and 8..255).
//  - far end (right, top): only open and pressure sides (3, 5) hold the change
//    beyond the end at zero; walls and, deliberately, periodic sides mirror it.
//  - the backward sweep leaves alone the faces on a wall side (type below 3) or
//    an inflow side (6, 7),
//    which no boundary pass resets between sweeps; the guards test the grid's
//    own columns and rows 2, ILAST and JLAST, not the iteration bounds.

void line_row_pass(SimulationState& s, const LineFactors& f) {
  const Wide DTDX = f.DTDX, DTDXX = f.DTDXX, DTDY = f.DTDY, DTDYY = f.DTDYY;
  auto& U = s.U;
  auto& V = s.V;
  auto& P = s.P;
  auto& TDA = s.TDA;
  auto& TDB = s.TDB;
  const bool bodies = s.has_solid_cells();
  const auto solid = [&s, bodies](int i, int j) { return bodies && s.is_solid(i, j); };
  const bool fixed_l = fixed_faces(s.WL), fixed_r = fixed_faces(s.WR);
  const bool fixed_t = fixed_faces(s.WT), fixed_b = fixed_faces(s.WB);
  const int ilast = subscript(s.ILAST), jlast = subscript(s.JLAST);
  const int ipmin = subscript(s.IPMIN), ipmax = subscript(s.IPMAX);
  const int ipmax_last = loop_last(s.IPMAX), jpmax_last = loop_last(s.JPMAX);
  for (int J = subscript(s.JPMIN); J <= jpmax_last; ++J) {
    TDA(ipmin - 1) = 1;
    TDB(ipmin - 1) = 0;
    if (!fixed_l)
      TDA(ipmin - 1) = 0;

    for (int I = ipmin; I <= ipmax_last; ++I) {
      if (solid(I, J)) {
        // The line starts again behind the body with a mirrored end.
        TDA(I) = 1;
        TDB(I) = 0;
        continue;
      }
      const Real DIV = cell_divergence(s, I, J);
      const Real DENOM = static_cast<Real>(2 * DTDXX + (DTDYY - TDA(I - 1) * DTDXX));
      TDA(I) = static_cast<Real>(DTDXX / DENOM);
      TDB(I) = static_cast<Real>((-Wide{DIV} + TDB(I - 1) * DTDXX) / DENOM);
    }

    Real DELP = line_end_change(TDA(ipmax), TDB(ipmax));
    if (s.WR == 3 || s.WR == 5)
      DELP = 0;

    for (int I = ipmin; I <= ipmax_last; ++I) {
      const int IR = (ipmin - I) + ipmax;  // IPMAX down to IPMIN
      if (solid(IR, J)) {
        // The cell before the body ends its part of the line as at a wall.
        if (IR - 1 >= ipmin)
          DELP = line_end_change(TDA(IR - 1), TDB(IR - 1));
        continue;
      }
      DELP = static_cast<Real>(Wide{TDA(IR)} * DELP + TDB(IR));
      if (!(IR == ilast && fixed_r) && !solid(IR + 1, J))
        U(IR, J) = static_cast<Real>(DTDX * DELP + U(IR, J));
      if (!(IR == 2 && fixed_l) && !solid(IR - 1, J))
        U(IR - 1, J) = static_cast<Real>(U(IR - 1, J) - DTDX * DELP);
      if (!(J == jlast && fixed_t) && !solid(IR, J + 1))
        V(IR, J) = static_cast<Real>(DTDY * DELP + V(IR, J));
      if (!(J == 2 && fixed_b) && !solid(IR, J - 1))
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
  const bool bodies = s.has_solid_cells();
  const auto solid = [&s, bodies](int i, int j) { return bodies && s.is_solid(i, j); };
  const bool fixed_l = fixed_faces(s.WL), fixed_r = fixed_faces(s.WR);
  const bool fixed_t = fixed_faces(s.WT), fixed_b = fixed_faces(s.WB);
  const int ilast = subscript(s.ILAST), jlast = subscript(s.JLAST);
  const int jpmin = subscript(s.JPMIN), jpmax = subscript(s.JPMAX);
  const int ipmax_last = loop_last(s.IPMAX), jpmax_last = loop_last(s.JPMAX);
  for (int I = subscript(s.IPMIN); I <= ipmax_last; ++I) {
    TDA(jpmin - 1) = 1;
    TDB(jpmin - 1) = 0;
    if (!fixed_b)
      TDA(jpmin - 1) = 0;

    for (int J = jpmin; J <= jpmax_last; ++J) {
      if (solid(I, J)) {
        TDA(J) = 1;
        TDB(J) = 0;
        continue;
      }
      const Real DIV = cell_divergence(s, I, J);
      if (!(std::fabs(Wide{DIV}) <= EPSI))  // a NaN fails, as in the point sweep
        s.NOCONV = 1;
      const Real DENOM = static_cast<Real>(2 * DTDYY + (DTDXX - TDA(J - 1) * DTDYY));
      TDA(J) = static_cast<Real>(DTDYY / DENOM);
      TDB(J) = static_cast<Real>((-Wide{DIV} + TDB(J - 1) * DTDYY) / DENOM);
    }

    Real DELP = line_end_change(TDA(jpmax), TDB(jpmax));
    if (s.WT == 3 || s.WT == 5)
      DELP = 0;

    for (int J = jpmin; J <= jpmax_last; ++J) {
      const int JR = (jpmin - J) + jpmax;  // JPMAX down to JPMIN
      if (solid(I, JR)) {
        if (JR - 1 >= jpmin)
          DELP = line_end_change(TDA(JR - 1), TDB(JR - 1));
        continue;
      }
      DELP = static_cast<Real>(Wide{TDA(JR)} * DELP + TDB(JR));
      if (!(I == ilast && fixed_r) && !solid(I + 1, JR))
        U(I, JR) = static_cast<Real>(DTDX * DELP + U(I, JR));
      if (!(I == 2 && fixed_l) && !solid(I - 1, JR))
        U(I - 1, JR) = static_cast<Real>(U(I - 1, JR) - DTDX * DELP);
      if (!(JR == jlast && fixed_t) && !solid(I, JR + 1))
        V(I, JR) = static_cast<Real>(DTDY * DELP + V(I, JR));
      if (!(JR == 2 && fixed_b) && !solid(I, JR - 1))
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
  if (point_iteration_chosen(s.OMG)) {
    point_iteration(s);
    limit_unless_finite(s, kPointIterationLimit);
  } else {
    line_iteration(s);
    limit_unless_finite(s, kLineIterationLimit);
  }
}

void limit_unless_finite(SimulationState& s, Int16 limit) {
  if (s.NOCONV != 0 || fields_finite(s))
    return;
  s.ITER = limit;
  s.NOCONV = 1;
  s.TIME = kTimeAtLimit;
}

}  // namespace flowsim
