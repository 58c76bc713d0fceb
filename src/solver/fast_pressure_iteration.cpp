// The pressure iteration as the program runs it, with the results of the plain
// loops of pressure_iteration.cpp to the last bit.
//
// Point iteration. A sweep corrects the cells row by row from the bottom and
// left to right within a row; each cell reads the left face its left
// neighbour has just corrected and the bottom face the cell below has just
// corrected, and nothing else that the sweep changes. Row J + 1 may therefore
// run one cell behind row J: all cells (I, J) with the same I + J (a diagonal)
// are independent, and taking the diagonals in order gives each cell exactly
// the values it meets in the plain sweep. The fields are held in bands of rows
// stored diagonal by diagonal (SweepFields), so that four neighbouring cells
// of a diagonal are four neighbouring values in memory, corrected in four
// lanes. The statements of a cell are the plain ones: the divergence in double
// precision in the same grouping, rounded to single; the corrections, each a
// single product or sum of two single-precision values, in single precision,
// which gives the same bits as the double-precision product or sum rounded to
// single (double precision holds every product of two singles exactly and
// rounds every sum of two singles so that rounding again to single gives the
// correctly rounded sum).
//
// Line iteration. Each line's tridiagonal solve is a chain from one cell to
// the next, and each line starts from the velocities the line before it left,
// so the lines run one after another as in the plain loops. What does not
// depend on the fields is taken out of them: the diagonal DENOM and the
// coefficient TDA are the same for every line of a pass, and are formed once
// per pass; the recurrence of TDB then carries its value in a register.
#include <algorithm>
#include <cmath>

#include "solver/boundary_conditions.hpp"
#include "solver/fast_boundary_conditions.hpp"
#include "solver/fast_lanes.hpp"
#include "solver/fast_solver.hpp"

namespace flowsim::fast {

// ---- The layout of the point iteration -------------------------------------
//
// Band b holds the rows j0 + b*rows .. j0 + b*rows + rows - 1 as r = 0..rows-1
// and, below them, kLanes more rows r = -kLanes..-1: in the first band these
// are the rows under j0 (the boundary row and, under a pressure side, the held
// row), in every other band a copy of the band below's top row, which the
// sweep moves in before the band and back after it. The value of column i and
// band row r sits at (i + r + kLanes) * slots + (r + kLanes) of its band, so
// that diagonal number i + r + kLanes is one run of `slots` values.

namespace {

// The largest band: rows enough for many independent groups of four cells on
// each diagonal, few enough that a band's diagonals stay in the cache.
constexpr int kMaxBandRows = 64;

int round_up_to_lanes(int n) {
  return (n + kLanes - 1) / kLanes * kLanes;
}

}  // namespace

SweepFields::SweepFields(const SimulationState& s)
    : j0_(subscript(s.JPMIN)), idim_(s.U.idim()), jdim_(s.U.jdim()) {
  const int jpmax = loop_last(s.JPMAX);
  rows_ = std::min(kMaxBandRows, round_up_to_lanes(std::max(jpmax - j0_ + 1, 1)));
  slots_ = rows_ + kLanes;
  diagonals_ = (idim_ + 1) + rows_ + kLanes - 1;
  band_size_ = static_cast<std::size_t>(slots_) * static_cast<std::size_t>(diagonals_);
  bands_ = jdim_ >= j0_ ? (jdim_ - j0_) / rows_ + 1 : 1;
  row_origin_.resize(static_cast<std::size_t>(jdim_) + 1);
  for (int j = 0; j <= jdim_; ++j) {
    int band = 0, r = j - j0_;
    if (r >= rows_) {
      band = r / rows_;
      r %= rows_;
    }
    row_origin_[static_cast<std::size_t>(j)] =
        static_cast<std::size_t>(band) * band_size_ +
        static_cast<std::size_t>(r + kLanes) * static_cast<std::size_t>(slots_ + 1);
  }

  const std::size_t size = band_size_ * static_cast<std::size_t>(bands_);
  block_ = std::make_unique_for_overwrite<Real[]>(3 * size);
  u_ = block_.get();
  v_ = u_ + size;
  p_ = v_ + size;
  // Diagonal by diagonal, so that the layout is written in order and the rows
  // are read a few values at a time each. The slots that hold no value of the
  // fields (the ends of the diagonals, and the copied row under every band but
  // the first, until a sweep fills it) are read by the lanes that a sweep
  // leaves as they were; they hold zeros.
  const std::size_t stride = static_cast<std::size_t>(s.U.stride());
  for (int band = 0; band < bands_; ++band) {
    const int jb = j0_ + band * rows_;
    for (int t = 0; t < diagonals_; ++t) {
      int first = 0, last = 0;
      rows_on_diagonal(band, t, first, last);
      const std::size_t diagonal = static_cast<std::size_t>(band) * band_size_ +
                                   static_cast<std::size_t>(t) * slots_ + kLanes;
      for (int r = -kLanes; r < std::min(first, rows_); ++r)
        u_[diagonal + r] = v_[diagonal + r] = p_[diagonal + r] = 0;
      for (int r = std::max(last + 1, -kLanes); r < rows_; ++r)
        u_[diagonal + r] = v_[diagonal + r] = p_[diagonal + r] = 0;
      for (int r = first; r <= last; ++r) {
        // Column t - kLanes - r of row jb + r.
        const std::size_t k = static_cast<std::size_t>(jb + r) * stride + (t - kLanes - r);
        u_[diagonal + r] = s.U.data()[k];
        v_[diagonal + r] = s.V.data()[k];
        p_[diagonal + r] = s.P.data()[k];
      }
    }
  }
}

void SweepFields::rows_on_diagonal(int band, int t, int& first, int& last) const {
  const int jb = j0_ + band * rows_;
  // Column t - r - kLanes within 0..idim, row jb + r within 0..jdim, and only
  // the first band holds rows under its first.
  first = std::max({t - kLanes - idim_, -jb, band == 0 ? -kLanes : 0});
  last = std::min({t - kLanes, jdim_ - jb, rows_ - 1});
}

void SweepFields::store(SimulationState& s) const {
  const std::size_t stride = static_cast<std::size_t>(s.U.stride());
  for (int band = 0; band < bands_; ++band) {
    const int jb = j0_ + band * rows_;
    for (int t = 0; t < diagonals_; ++t) {
      int first = 0, last = 0;
      rows_on_diagonal(band, t, first, last);
      const std::size_t diagonal = static_cast<std::size_t>(band) * band_size_ +
                                   static_cast<std::size_t>(t) * slots_ + kLanes;
      for (int r = first; r <= last; ++r) {
        const std::size_t k = static_cast<std::size_t>(jb + r) * stride + (t - kLanes - r);
        s.U.data()[k] = u_[diagonal + r];
        s.V.data()[k] = v_[diagonal + r];
        s.P.data()[k] = p_[diagonal + r];
      }
    }
  }
}

void SweepFields::boundary_conditions(const SimulationState& s) {
  apply_boundary_conditions(s, *this);
}

namespace {

// The constants of a sweep, in the precision each statement uses them.
struct SweepConstants {
  Doubles DXINV, DYINV, CYL, DELX, XINV;  // XINV = 1/DELX, see below
  bool plane;                             // CYL = 0
  Floats EPSI, minus_PRELAX, DELT, DXINV_single, DYINV_single;
};

// Four cells of one diagonal: band rows r0..r0+3, each in the column that puts
// it on diagonal t. `first` and `last` are the lanes to correct (0 and 3 for
// all four); the others are written back as they were. Returns the lanes
// whose divergence exceeded EPSI.
template <bool kAllLanes>
Mask correct_group(Real* u, Real* v, Real* p, std::size_t at, int slots, int column,
                   const SweepConstants& c, int first, int last) {
  Real* const u_left = u + at - slots;       // U(I-1,J), as the left neighbour left it
  Real* const v_below = v + at - slots - 1;  // V(I,J-1), as the cell below left it
  const Floats Uc = load(u + at), Ul = load(u_left);
  const Floats Vc = load(v + at), Vb = load(v_below);
  const Floats Pc = load(p + at);

  const Doubles Ucw = widen(Uc), Ulw = widen(Ul);
  const Doubles plane_part = (Ucw - Ulw) * c.DXINV + (widen(Vc) - widen(Vb)) * c.DYINV;
  // The axisymmetric term divides by twice the radius of the cell centre. In
  // plane flow it is CYL*(...) = a zero (or NaN) whose sign the division keeps
  // but for the sign of DELX, which multiplying by 1/DELX keeps as well; the
  // sum with it then gives the same bits without a division.
  Doubles axial;
  if (c.plane) {
    axial = (c.CYL * (Ucw + Ulw)) * c.XINV;
  } else {
    const Doubles radius2 = (splat_wide(2) * counting_down(column) - splat_wide(3)) * c.DELX;
    axial = (c.CYL * (Ucw + Ulw)) / radius2;
  }
  const Floats DIV = narrow(plane_part + axial);
  Mask failed = abs_greater(DIV, c.EPSI);

  const Floats DELP = c.minus_PRELAX * DIV;
  const Floats DTDP = c.DELT * DELP;
  const Floats DELU = DTDP * c.DXINV_single;
  const Floats DELV = DTDP * c.DYINV_single;
  Floats Pn = Pc + DELP, Ucn = Uc + DELU, Uln = Ul - DELU, Vcn = Vc + DELV, Vbn = Vb - DELV;
  if constexpr (!kAllLanes) {
    const Mask m = lanes_between(first, last);
    failed = failed & m;
    Pn = select(m, Pn, Pc);
    Ucn = select(m, Ucn, Uc);
    Uln = select(m, Uln, Ul);
    Vcn = select(m, Vcn, Vc);
    Vbn = select(m, Vbn, Vb);
  }
  store(p + at, Pn);
  store(u + at, Ucn);
  store(u_left, Uln);
  store(v + at, Vcn);
  store(v_below, Vbn);
  return failed;
}

}  // namespace

void SweepFields::sweep(SimulationState& s) {
  SweepConstants c{};
  c.DXINV = splat_wide(s.DXINV);
  c.DYINV = splat_wide(s.DYINV);
  c.CYL = splat_wide(s.CYL);
  c.DELX = splat_wide(s.DELX);
  c.XINV = splat_wide(1 / Wide{s.DELX});
  c.plane = Wide{s.CYL} == 0;
  c.EPSI = splat(s.EPSI);
  c.minus_PRELAX = splat(-s.PRELAX);
  c.DELT = splat(s.DELT);
  c.DXINV_single = splat(s.DXINV);
  c.DYINV_single = splat(s.DYINV);

  const int ipmin = subscript(s.IPMIN), ipmax = loop_last(s.IPMAX);
  const int jpmax = loop_last(s.JPMAX);
  Mask failed = no_lanes();
  for (int band = 0; band < bands_ && j0_ + band * rows_ <= jpmax; ++band) {
    Real* const u = u_ + static_cast<std::size_t>(band) * band_size_;
    Real* const v = v_ + static_cast<std::size_t>(band) * band_size_;
    Real* const p = p_ + static_cast<std::size_t>(band) * band_size_;
    const int rmax = std::min(rows_ - 1, jpmax - (j0_ + band * rows_));
    // The bottom faces of this band's first row belong to the band below.
    const auto top_of_below = [&](int i) -> Real& { return v_[at(i, j0_ + band * rows_ - 1)]; };
    const auto copy_below = [&](int i) -> Real& {
      return v[static_cast<std::size_t>(i - 1 + kLanes) * slots_ + (kLanes - 1)];
    };
    if (band > 0)
      for (int i = ipmin; i <= ipmax; ++i)
        copy_below(i) = top_of_below(i);

    for (int t = ipmin + kLanes; t <= ipmax + rmax + kLanes; ++t) {
      // Band rows whose column t - r - kLanes lies in ipmin..ipmax.
      const int rlo = std::max(0, t - kLanes - ipmax);
      const int rhi = std::min(rmax, t - kLanes - ipmin);
      const std::size_t diagonal = static_cast<std::size_t>(t) * slots_ + kLanes;
      for (int r0 = rlo / kLanes * kLanes; r0 <= rhi; r0 += kLanes) {
        const std::size_t at = diagonal + r0;
        const int column = t - kLanes - r0;
        if (r0 >= rlo && r0 + kLanes - 1 <= rhi)
          failed = failed | correct_group<true>(u, v, p, at, slots_, column, c, 0, kLanes - 1);
        else
          failed =
              failed | correct_group<false>(u, v, p, at, slots_, column, c, rlo - r0, rhi - r0);
      }
    }

    if (band > 0)
      for (int i = ipmin; i <= ipmax; ++i)
        top_of_below(i) = copy_below(i);
  }
  if (any(failed))
    s.NOCONV = 1;
}

// ---- The line iteration ----------------------------------------------------

namespace {

// DENOM and TDA along a line of the pass: the same for every line, as they
// depend only on the coefficients and the near end's condition.
struct LineDiagonal {
  std::vector<Real> DENOM;  // indexed like TDA
  std::vector<Real> TDA;
};

LineDiagonal line_diagonal(Wide along, Wide across, Real near_end, int first, int last) {
  LineDiagonal d;
  const std::size_t size = static_cast<std::size_t>(std::max(last + 1, first));
  d.DENOM.assign(size, 0);
  d.TDA.assign(size, 0);
  d.TDA[static_cast<std::size_t>(first - 1)] = near_end;
  for (int k = first; k <= last; ++k) {
    const std::size_t n = static_cast<std::size_t>(k);
    d.DENOM[n] = static_cast<Real>(2 * along + (across - d.TDA[n - 1] * along));
    d.TDA[n] = static_cast<Real>(along / d.DENOM[n]);
  }
  return d;
}

}  // namespace

void line_row_pass(SimulationState& s, const LineFactors& f) {
  const Wide DTDX = f.DTDX, DTDXX = f.DTDXX, DTDY = f.DTDY, DTDYY = f.DTDYY;
  auto& U = s.U;
  auto& V = s.V;
  auto& P = s.P;
  Real* const TDA = s.TDA.data();
  Real* const TDB = s.TDB.data();
  const int ilast = subscript(s.ILAST), jlast = subscript(s.JLAST);
  const int ipmin = subscript(s.IPMIN), ipmax = subscript(s.IPMAX);
  const int ipmax_last = loop_last(s.IPMAX), jpmax_last = loop_last(s.JPMAX);
  const int jpmin = subscript(s.JPMIN);
  if (jpmin > jpmax_last)
    return;
  const LineDiagonal d = line_diagonal(DTDXX, DTDYY, s.WL >= 3 ? 0 : 1, ipmin, ipmax_last);
  // Every row writes the same TDA, so it is written once.
  std::copy(d.TDA.begin() + (ipmin - 1), d.TDA.end(), TDA + (ipmin - 1));
  const bool far_end_held = s.WR == 3 || s.WR == 5;
  const bool left_wall = s.WL < 3, right_wall = s.WR < 3;
  const bool top_wall = s.WT < 3, bottom_wall = s.WB < 3;

  for (int J = jpmin; J <= jpmax_last; ++J) {
    TDB[ipmin - 1] = 0;
    Real tdb = 0;
    for (int I = ipmin; I <= ipmax_last; ++I) {
      const Real DIV = cell_divergence(s, I, J);
      tdb = static_cast<Real>((-Wide{DIV} + tdb * DTDXX) / d.DENOM[static_cast<std::size_t>(I)]);
      TDB[I] = tdb;
    }

    Real DELP = static_cast<Real>(Wide{TDB[ipmax]} / ((1 - Wide{TDA[ipmax]}) + kLineEndGuard));
    if (far_end_held)
      DELP = 0;
    const bool top = J == jlast && top_wall, bottom = J == 2 && bottom_wall;
    for (int IR = ipmax; IR >= ipmax - (ipmax_last - ipmin); --IR) {
      DELP = static_cast<Real>(Wide{TDA[IR]} * DELP + TDB[IR]);
      if (!(IR == ilast && right_wall))
        U(IR, J) = static_cast<Real>(DTDX * DELP + U(IR, J));
      if (!(IR == 2 && left_wall))
        U(IR - 1, J) = static_cast<Real>(U(IR - 1, J) - DTDX * DELP);
      if (!top)
        V(IR, J) = static_cast<Real>(DTDY * DELP + V(IR, J));
      if (!bottom)
        V(IR, J - 1) = static_cast<Real>(V(IR, J - 1) - DTDY * DELP);
      P(IR, J) = static_cast<Real>(Wide{P(IR, J)} + DELP);
    }
  }
}

void line_column_pass(SimulationState& s, const LineFactors& f) {
  const Wide DTDX = f.DTDX, DTDXX = f.DTDXX, DTDY = f.DTDY, DTDYY = f.DTDYY;
  const Real EPSI = s.EPSI;
  auto& U = s.U;
  auto& V = s.V;
  auto& P = s.P;
  Real* const TDA = s.TDA.data();
  Real* const TDB = s.TDB.data();
  const int ilast = subscript(s.ILAST), jlast = subscript(s.JLAST);
  const int jpmin = subscript(s.JPMIN), jpmax = subscript(s.JPMAX);
  const int ipmax_last = loop_last(s.IPMAX), jpmax_last = loop_last(s.JPMAX);
  const int ipmin = subscript(s.IPMIN);
  if (ipmin > ipmax_last)
    return;
  const LineDiagonal d = line_diagonal(DTDYY, DTDXX, s.WB >= 3 ? 0 : 1, jpmin, jpmax_last);
  std::copy(d.TDA.begin() + (jpmin - 1), d.TDA.end(), TDA + (jpmin - 1));
  const bool far_end_held = s.WT == 3 || s.WT == 5;
  const bool left_wall = s.WL < 3, right_wall = s.WR < 3;
  const bool top_wall = s.WT < 3, bottom_wall = s.WB < 3;
  bool failed = false;

  for (int I = ipmin; I <= ipmax_last; ++I) {
    TDB[jpmin - 1] = 0;
    Real tdb = 0;
    for (int J = jpmin; J <= jpmax_last; ++J) {
      const Real DIV = cell_divergence(s, I, J);
      failed = failed || std::fabs(DIV) > EPSI;
      tdb = static_cast<Real>((-Wide{DIV} + tdb * DTDYY) / d.DENOM[static_cast<std::size_t>(J)]);
      TDB[J] = tdb;
    }

    Real DELP = static_cast<Real>(Wide{TDB[jpmax]} / ((1 - Wide{TDA[jpmax]}) + kLineEndGuard));
    if (far_end_held)
      DELP = 0;
    const bool right = I == ilast && right_wall, left = I == 2 && left_wall;
    for (int JR = jpmax; JR >= jpmax - (jpmax_last - jpmin); --JR) {
      DELP = static_cast<Real>(Wide{TDA[JR]} * DELP + TDB[JR]);
      if (!right)
        U(I, JR) = static_cast<Real>(DTDX * DELP + U(I, JR));
      if (!left)
        U(I - 1, JR) = static_cast<Real>(U(I - 1, JR) - DTDX * DELP);
      if (!(JR == jlast && top_wall))
        V(I, JR) = static_cast<Real>(DTDY * DELP + V(I, JR));
      if (!(JR == 2 && bottom_wall))
        V(I, JR - 1) = static_cast<Real>(V(I, JR - 1) - DTDY * DELP);
      P(I, JR) = static_cast<Real>(Wide{P(I, JR)} + DELP);
    }
  }
  if (failed)
    s.NOCONV = 1;
}

// ---- The iteration ---------------------------------------------------------

namespace {

void point_iteration(SimulationState& s) {
  if (s.NOCONV == 0) {
    fast::boundary_conditions(s);
    return;
  }
  SweepFields fields(s);
  while (s.NOCONV != 0) {
    s.ITER = wrap_increment(s.ITER);
    if (s.ITER >= kPointIterationLimit) {
      s.TIME = kTimeAtLimit;
      break;
    }
    s.NOCONV = 0;
    fields.sweep(s);
    fields.boundary_conditions(s);
  }
  fields.boundary_conditions(s);
  fields.store(s);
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
    fast::line_row_pass(s, f);
    fast::line_column_pass(s, f);
  }
  fast::boundary_conditions(s);
}

// The layouts above assume what the derived-constant pass gives: the first
// column and row of the iteration 2 or 3, side types in 0..255. Anything else
// is left to the plain loops.
bool usual_bounds(const SimulationState& s) {
  const auto two_or_three = [](Real x) { return x == 2 || x == 3; };
  return two_or_three(s.IPMIN) && two_or_three(s.JPMIN) && side_types_valid(s);
}

}  // namespace

void point_sweep(SimulationState& s) {
  if (!usual_bounds(s)) {
    flowsim::point_sweep(s);
    return;
  }
  SweepFields fields(s);
  fields.sweep(s);
  fields.store(s);
}

void pressure_iteration(SimulationState& s) {
  if (!usual_bounds(s)) {
    flowsim::pressure_iteration(s);
    return;
  }
  if (std::fabs(Wide{s.OMG}) >= Wide{kLineMethodOmega})
    point_iteration(s);
  else
    line_iteration(s);
}

}  // namespace flowsim::fast
