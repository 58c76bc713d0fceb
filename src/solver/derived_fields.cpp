// Velocity at the cell centres, speed, vorticity and point values of the
// staggered fields. Reads U, V and P only; the visit order does not matter.
#include "solver/derived_fields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flowsim {
namespace {

// Bilinear interpolation in a field whose point (I,J) lies at
// ((I - i0) * DELX, (J - j0) * DELY), using the points I = imin..imax,
// J = jmin..jmax only; outside them the nearest edge value holds.
Real bilinear(const SimulationState& s, const Field2D& f, Wide x, Wide y, Wide i0, Wide j0,
              int imin, int imax, int jmin, int jmax) {
  // A point outside the region is taken to the nearest point of its edge
  // first: the frame values beyond a wall are mirror values, not the flow.
  const Wide width = (loop_last(s.ILAST) - 1) * Wide{s.DELX};
  const Wide height = (loop_last(s.JLAST) - 1) * Wide{s.DELY};
  x = std::clamp(x, Wide{0}, width);
  y = std::clamp(y, Wide{0}, height);
  const Wide fi = std::clamp(x * Wide{s.DXINV} + i0, Wide(imin), Wide(imax));
  const Wide fj = std::clamp(y * Wide{s.DYINV} + j0, Wide(jmin), Wide(jmax));
  const int I = std::min(static_cast<int>(std::floor(fi)), std::max(imin, imax - 1));
  const int J = std::min(static_cast<int>(std::floor(fj)), std::max(jmin, jmax - 1));
  const Wide a = imax > imin ? fi - I : 0;
  const Wide b = jmax > jmin ? fj - J : 0;
  const int I1 = std::min(I + 1, imax), J1 = std::min(J + 1, jmax);
  const Wide lower = (1 - a) * Wide{f(I, J)} + a * Wide{f(I1, J)};
  const Wide upper = (1 - a) * Wide{f(I, J1)} + a * Wide{f(I1, J1)};
  return static_cast<Real>((1 - b) * lower + b * upper);
}

}  // namespace

Real cell_centre_x(const SimulationState& s, int I) {
  return static_cast<Real>((I - 1.5) * Wide{s.DELX});
}

Real cell_centre_y(const SimulationState& s, int J) {
  return static_cast<Real>((J - 1.5) * Wide{s.DELY});
}

Real cell_u(const SimulationState& s, int I, int J) {
  return static_cast<Real>(0.5 * (Wide{s.U(I - 1, J)} + Wide{s.U(I, J)}));
}

Real cell_v(const SimulationState& s, int I, int J) {
  return static_cast<Real>(0.5 * (Wide{s.V(I, J - 1)} + Wide{s.V(I, J)}));
}

Real cell_speed(const SimulationState& s, int I, int J) {
  const Wide u = cell_u(s, I, J), v = cell_v(s, I, J);
  return static_cast<Real>(std::sqrt(u * u + v * v));
}

Real corner_vorticity(const SimulationState& s, int I, int J) {
  const Wide dvdx = (Wide{s.V(I + 1, J)} - Wide{s.V(I, J)}) * Wide{s.DXINV};
  const Wide dudy = (Wide{s.U(I, J + 1)} - Wide{s.U(I, J)}) * Wide{s.DYINV};
  return static_cast<Real>(dvdx - dudy);
}

Real cell_vorticity(const SimulationState& s, int I, int J) {
  const Wide sum = (Wide{corner_vorticity(s, I - 1, J - 1)} + corner_vorticity(s, I, J - 1)) +
                   (Wide{corner_vorticity(s, I - 1, J)} + corner_vorticity(s, I, J));
  return static_cast<Real>(0.25 * sum);
}

Real cell_quantity(const SimulationState& s, Quantity q, int I, int J) {
  switch (q) {
    case Quantity::kSpeed:
      return cell_speed(s, I, J);
    case Quantity::kVorticity:
      return cell_vorticity(s, I, J);
    case Quantity::kPressure:
      return s.P(I, J);
    case Quantity::kU:
      return cell_u(s, I, J);
    case Quantity::kV:
      return cell_v(s, I, J);
  }
  return 0;
}

CellField derive_field(const SimulationState& s, Quantity q) {
  CellField f;
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  f.columns = std::max(ilast - 1, 0);
  f.rows = std::max(jlast - 1, 0);
  f.values.reserve(static_cast<std::size_t>(f.columns) * f.rows);
  for (int J = 2; J <= jlast; ++J)
    for (int I = 2; I <= ilast; ++I)
      f.values.push_back(cell_quantity(s, q, I, J));
  return f;
}

// U runs over the faces I = 1..ILAST (the left and right sides among them)
// and the rows J = 1..JLAST+1 (the frame rows hold the mirrored values).
Real sample_u(const SimulationState& s, Real x, Real y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  return bilinear(s, s.U, x, y, 1.0, 1.5, 1, ilast, 1, jlast + 1);
}

// V runs over the columns I = 1..ILAST+1 and the faces J = 1..JLAST.
Real sample_v(const SimulationState& s, Real x, Real y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  return bilinear(s, s.V, x, y, 1.5, 1.0, 1, ilast + 1, 1, jlast);
}

// P is taken from the interior cells only: the frame holds pressure values
// only next to a pressure side.
Real sample_p(const SimulationState& s, Real x, Real y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  return bilinear(s, s.P, x, y, 1.5, 1.5, 2, ilast, 2, jlast);
}

// Every pressure call asks this of the whole grid: one pass over each
// array's storage, without a branch per value, which the compiler can run in
// vector lanes.
bool fields_finite(const SimulationState& s) {
  int bad = 0;
  for (const Field2D* f : {&s.U, &s.V, &s.P}) {
    const Real* x = f->data();
    const std::size_t n =
        static_cast<std::size_t>(f->idim() + 1) * static_cast<std::size_t>(f->jdim() + 1);
    for (std::size_t k = 0; k < n; ++k)
      bad |= !(std::fabs(x[k]) <= std::numeric_limits<Real>::max());
  }
  return bad == 0;
}

}  // namespace flowsim
