// Velocity at the cell centres, speed, vorticity and point values of the
// staggered fields, as every output shows them. Reads U, V and P through the
// solid cells' rule (solver/solid_mask.hpp) and writes nothing; the visit
// order does not matter.
#include "solver/derived_fields.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace flowsim {
namespace {

// The place of (x, y) among the points of a field whose point (I,J) lies at
// ((I - i0) * DELX, (J - j0) * DELY), using the points I = imin..imax,
// J = jmin..jmax only; outside them the nearest edge value holds. The point
// is taken to the region first: beyond a side the frame holds mirror values,
// not the flow.
struct Stencil {
  int I, J, I1, J1;  // the four points (I,J), (I1,J), (I,J1), (I1,J1)
  Wide a, b;         // the weights of I1 and J1
};

// Inlined into each sampling: a streamline takes thousands of samples.
[[gnu::always_inline]] inline Stencil stencil(const SimulationState& s, Wide x, Wide y, Wide i0,
                                              Wide j0, int imin, int imax, int jmin, int jmax) {
  const Wide fi = std::clamp(x * Wide{s.DXINV} + i0, Wide(imin), Wide(imax));
  const Wide fj = std::clamp(y * Wide{s.DYINV} + j0, Wide(jmin), Wide(jmax));
  const int I = std::min(static_cast<int>(std::floor(fi)), std::max(imin, imax - 1));
  const int J = std::min(static_cast<int>(std::floor(fj)), std::max(jmin, jmax - 1));
  return {I,
          J,
          std::min(I + 1, imax),
          std::min(J + 1, jmax),
          imax > imin ? fi - I : 0,
          jmax > jmin ? fj - J : 0};
}

// (x, y) taken to the nearest point of the region.
[[gnu::always_inline]] inline void clamp_to_region(const SimulationState& s, Wide& x, Wide& y) {
  const Wide width = (loop_last(s.ILAST) - 1) * Wide{s.DELX};
  const Wide height = (loop_last(s.JLAST) - 1) * Wide{s.DELY};
  x = std::clamp(x, Wide{0}, width);
  y = std::clamp(y, Wide{0}, height);
}

// A point on the surface of a body: on an edge between a solid cell and a
// fluid cell of the interior, with that fluid cell and the wall's outer
// normal (nx, ny), one of them 0.
struct SurfacePoint {
  Wide x, y;
  GridCell fluid;
  int nx, ny;
};

// The grid line that a coordinate (in cell widths from the lower-left
// corner) lies on, if it does: within a few roundings of a single-precision
// coordinate, so that a point typed on an edge (0.15 on a grid of 0.01) is
// on it, and a point of the fluid, however near, is not.
std::optional<int> grid_line(Wide cells) {
  constexpr Wide kRoundings = 0x1p-21;
  const Wide line = std::round(cells);
  if (std::fabs(cells - line) > kRoundings * std::max(Wide{1}, std::fabs(cells)))
    return std::nullopt;
  return static_cast<int>(line);
}

// Whether (x, y), already in the region, is on a body's surface: the edges
// across x first (the sides of the cells at its height, both rows when it is
// on a corner), then those across y.
std::optional<SurfacePoint> surface_point(const SimulationState& s, Wide x, Wide y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  const auto fluid = [&](int I, int J) {
    return I >= 2 && I <= ilast && J >= 2 && J <= jlast && !s.is_solid(I, J);
  };
  const Wide cx = x * Wide{s.DXINV}, cy = y * Wide{s.DYINV};
  const std::optional<int> line_x = grid_line(cx), line_y = grid_line(cy);
  // The cells whose span holds the coordinate: the two beside a line, else one.
  const auto cells = [](std::optional<int> line, Wide c) {
    const int first = line ? *line + 1 : static_cast<int>(std::floor(c)) + 2;
    return std::pair{first, line ? first + 1 : first};
  };
  // The edge between cells a and b (b = a + 1 along the normal), when one
  // is solid and the other fluid.
  const auto edge = [&](GridCell a, GridCell b, int nx, int ny) -> std::optional<SurfacePoint> {
    if (s.is_solid(a.I, a.J) && fluid(b.I, b.J))
      return SurfacePoint{x, y, b, nx, ny};
    if (s.is_solid(b.I, b.J) && fluid(a.I, a.J))
      return SurfacePoint{x, y, a, -nx, -ny};
    return std::nullopt;
  };
  if (line_x) {
    const auto [J0, J1] = cells(line_y, cy);
    for (int J = J0; J <= J1; ++J)
      if (const auto at = edge({*line_x + 1, J}, {*line_x + 2, J}, 1, 0))
        return at;
  }
  if (line_y) {
    const auto [I0, I1] = cells(line_x, cx);
    for (int I = I0; I <= I1; ++I)
      if (const auto at = edge({I, *line_y + 1}, {I, *line_y + 2}, 0, 1))
        return at;
  }
  return std::nullopt;
}

// Bilinear interpolation of value(I,J) over the stencil of (x, y), a point
// of the region outside every solid cell.
template <class Value>
Real bilinear(const Stencil& t, Value value) {
  const Wide lower = (1 - t.a) * Wide{value(t.I, t.J)} + t.a * Wide{value(t.I1, t.J)};
  const Wide upper = (1 - t.a) * Wide{value(t.I, t.J1)} + t.a * Wide{value(t.I1, t.J1)};
  return static_cast<Real>((1 - t.b) * lower + t.b * upper);
}

// The same over the points that `counts` takes, their weights scaled to sum
// to 1: the pressure beside a body, whose solid cells hold none. Every point
// counts where there are no solid cells, and the plain interpolation stands.
template <class Value, class Counts>
Real bilinear_over(const Stencil& t, Value value, Counts counts) {
  const int points[4][2] = {{t.I, t.J}, {t.I1, t.J}, {t.I, t.J1}, {t.I1, t.J1}};
  const Wide weights[4] = {(1 - t.a) * (1 - t.b), t.a * (1 - t.b), (1 - t.a) * t.b, t.a * t.b};
  Wide sum = 0, weight = 0;
  bool every = true;
  for (int k = 0; k < 4; ++k) {
    if (!counts(points[k][0], points[k][1])) {
      every = false;
      continue;
    }
    sum += weights[k] * Wide{value(points[k][0], points[k][1])};
    weight += weights[k];
  }
  if (every)
    return bilinear(t, value);
  return weight > 0 ? static_cast<Real>(sum / weight) : Real{0};
}

}  // namespace

Real shown_u(const SimulationState& s, int I, int J) {
  return s.u_face_at_rest(I, J) ? Real{0} : s.U(I, J);
}

Real shown_v(const SimulationState& s, int I, int J) {
  return s.v_face_at_rest(I, J) ? Real{0} : s.V(I, J);
}

Real shown_p(const SimulationState& s, int I, int J) {
  return s.is_solid(I, J) ? Real{0} : s.P(I, J);
}

ShownCell shown_cell(const SimulationState& s, int I, int J) {
  return {shown_u(s, I, J), shown_v(s, I, J), shown_p(s, I, J)};
}

Real cell_centre_x(const SimulationState& s, int I) {
  return static_cast<Real>((I - 1.5) * Wide{s.DELX});
}

Real cell_centre_y(const SimulationState& s, int J) {
  return static_cast<Real>((J - 1.5) * Wide{s.DELY});
}

namespace {

// How the quantities read the fields. A region without solid cells reads
// them as they are, which is what the rule gives there, in loops without a
// test per value; a region with them reads through the rule.
struct PlainRead {
  const SimulationState& s;
  Real u(int I, int J) const { return s.U(I, J); }
  Real v(int I, int J) const { return s.V(I, J); }
  Real p(int I, int J) const { return s.P(I, J); }
  bool solid(int, int) const { return false; }
  bool solid_at(Wide, Wide) const { return false; }
  std::optional<SurfacePoint> surface_at(Wide, Wide) const { return std::nullopt; }
};
struct MaskedRead {
  const SimulationState& s;
  Real u(int I, int J) const { return shown_u(s, I, J); }
  Real v(int I, int J) const { return shown_v(s, I, J); }
  Real p(int I, int J) const { return shown_p(s, I, J); }
  bool solid(int I, int J) const { return s.is_solid(I, J); }
  bool solid_at(Wide x, Wide y) const {
    const GridCell c = cell_at(s, x, y);
    return s.is_solid(c.I, c.J);
  }
  std::optional<SurfacePoint> surface_at(Wide x, Wide y) const { return surface_point(s, x, y); }
};

template <class Work>
auto with_read(const SimulationState& s, const Work& work) {
  return s.has_solid_cells() ? work(MaskedRead{s}) : work(PlainRead{s});
}

template <class Read>
Real centre_u(const Read& r, int I, int J) {
  return static_cast<Real>(0.5 * (Wide{r.u(I - 1, J)} + Wide{r.u(I, J)}));
}

template <class Read>
Real centre_v(const Read& r, int I, int J) {
  return static_cast<Real>(0.5 * (Wide{r.v(I, J - 1)} + Wide{r.v(I, J)}));
}

template <class Read>
Real speed(const Read& r, int I, int J) {
  const Wide u = centre_u(r, I, J), v = centre_v(r, I, J);
  return static_cast<Real>(std::sqrt(u * u + v * v));
}

template <class Read>
Real corner(const Read& r, int I, int J) {
  const Wide dvdx = (Wide{r.v(I + 1, J)} - Wide{r.v(I, J)}) * Wide{r.s.DXINV};
  const Wide dudy = (Wide{r.u(I, J + 1)} - Wide{r.u(I, J)}) * Wide{r.s.DYINV};
  return static_cast<Real>(dvdx - dudy);
}

// A solid cell turns no more than it moves, whatever its corners on the wall.
template <class Read>
Real vorticity(const Read& r, int I, int J) {
  if (r.solid(I, J))
    return 0;
  const Wide sum = (Wide{corner(r, I - 1, J - 1)} + corner(r, I, J - 1)) +
                   (Wide{corner(r, I - 1, J)} + corner(r, I, J));
  return static_cast<Real>(0.25 * sum);
}

// Calls use(value) with value(I, J) the quantity q of cell (I,J), so that a
// loop over the cells is chosen once, not a quantity in every cell.
template <class Read, class Use>
auto with_quantity(const Read& r, Quantity q, const Use& use) {
  switch (q) {
    case Quantity::kSpeed:
      return use([&r](int I, int J) { return speed(r, I, J); });
    case Quantity::kVorticity:
      return use([&r](int I, int J) { return vorticity(r, I, J); });
    case Quantity::kPressure:
      return use([&r](int I, int J) { return r.p(I, J); });
    case Quantity::kU:
      return use([&r](int I, int J) { return centre_u(r, I, J); });
    case Quantity::kTemperature:
      if (r.s.T.empty())
        return use([](int, int) { return Real{0}; });
      return use([&r](int I, int J) { return r.s.T(I, J); });
    case Quantity::kDye:
      if (r.s.C.empty())
        return use([](int, int) { return Real{0}; });
      return use([&r](int I, int J) { return r.s.C(I, J); });
    case Quantity::kV:
      break;
  }
  return use([&r](int I, int J) { return centre_v(r, I, J); });
}

}  // namespace

Real cell_u(const SimulationState& s, int I, int J) {
  return with_read(s, [&](const auto& r) { return centre_u(r, I, J); });
}

Real cell_v(const SimulationState& s, int I, int J) {
  return with_read(s, [&](const auto& r) { return centre_v(r, I, J); });
}

Real cell_speed(const SimulationState& s, int I, int J) {
  return with_read(s, [&](const auto& r) { return speed(r, I, J); });
}

Real corner_vorticity(const SimulationState& s, int I, int J) {
  return with_read(s, [&](const auto& r) { return corner(r, I, J); });
}

Real cell_vorticity(const SimulationState& s, int I, int J) {
  return with_read(s, [&](const auto& r) { return vorticity(r, I, J); });
}

Real cell_quantity(const SimulationState& s, Quantity q, int I, int J) {
  return with_read(s, [&](const auto& r) {
    return with_quantity(r, q, [&](const auto& value) { return value(I, J); });
  });
}

CellField derive_field(const SimulationState& s, Quantity q) {
  CellField f;
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  f.columns = std::max(ilast - 1, 0);
  f.rows = std::max(jlast - 1, 0);
  f.values.reserve(static_cast<std::size_t>(f.columns) * f.rows);
  with_read(s, [&](const auto& r) {
    return with_quantity(r, q, [&](const auto& value) {
      for (int J = 2; J <= jlast; ++J)
        for (int I = 2; I <= ilast; ++I)
          f.values.push_back(value(I, J));
      return 0;
    });
  });
  return f;
}

namespace {

// The value at (x, y) of a field whose point (I,J) lies at ((I - i0) * DELX,
// (J - j0) * DELY), over the points I = imin..imax, J = jmin..jmax: rest in a
// solid cell, else the interpolation `over` makes of the stencil.
template <class Read, class Over, class Surface>
Real sample(const Read& r, Real x, Real y, Wide i0, Wide j0, int imin, int imax, int jmin, int jmax,
            const Over& over, const Surface& surface) {
  Wide px = x, py = y;
  clamp_to_region(r.s, px, py);
  if (const std::optional<SurfacePoint> at = r.surface_at(px, py))
    return surface(*at);
  if (r.solid_at(px, py))
    return 0;
  return over(stencil(r.s, px, py, i0, j0, imin, imax, jmin, jmax));
}

// The wall is at rest.
Real at_rest(const SurfacePoint&) {
  return 0;
}

// The pressure on the wall at a surface point: the fluid's pressure along
// the normal, at the first and second cell centres out from the wall (each
// interpolated linearly along the wall between the fluid cells of its
// column or row), extrapolated linearly to the wall half a cell before the
// first; the first alone where the second is not fluid. Exact for a pressure
// linear along the normal.
Real wall_pressure(const SimulationState& s, const SurfacePoint& at) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  const bool across_x = at.nx != 0;
  // The place along the wall in the subscripts of the cell centres.
  const Wide along = across_x ? at.y * Wide{s.DYINV} + 1.5 : at.x * Wide{s.DXINV} + 1.5;
  const int last = across_x ? jlast : ilast;
  const int k0 = std::clamp(static_cast<int>(std::floor(along)), 2, last);
  const int k1 = std::min(k0 + 1, last);
  const Wide b = std::clamp(along - k0, Wide{0}, Wide{1});
  // The pressure of the n-th fluid column or row out from the wall.
  const auto out_from_wall = [&](int n) -> std::optional<Wide> {
    const int I = at.fluid.I + n * at.nx, J = at.fluid.J + n * at.ny;
    Wide sum = 0, weight = 0;
    for (const auto& [k, w] : {std::pair{k0, 1 - b}, std::pair{k1, k1 > k0 ? b : Wide{0}}}) {
      const int i = across_x ? I : k, j = across_x ? k : J;
      if (i < 2 || i > ilast || j < 2 || j > jlast || s.is_solid(i, j) || w == 0)
        continue;
      sum += w * Wide{s.P(i, j)};
      weight += w;
    }
    return weight > 0 ? std::optional<Wide>(sum / weight) : std::nullopt;
  };
  const std::optional<Wide> first = out_from_wall(0);
  if (!first)
    return 0;
  const std::optional<Wide> second = out_from_wall(1);
  return static_cast<Real>(second ? 1.5 * *first - 0.5 * *second : *first);
}

}  // namespace

// U runs over the faces I = 1..ILAST (the left and right sides among them)
// and the rows J = 1..JLAST+1 (the frame rows hold the mirrored values).
Real sample_u(const SimulationState& s, Real x, Real y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  return with_read(s, [&](const auto& r) {
    return sample(
        r, x, y, 1.0, 1.5, 1, ilast, 1, jlast + 1,
        [&r](const Stencil& t) { return bilinear(t, [&r](int I, int J) { return r.u(I, J); }); },
        at_rest);
  });
}

// V runs over the columns I = 1..ILAST+1 and the faces J = 1..JLAST.
Real sample_v(const SimulationState& s, Real x, Real y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  return with_read(s, [&](const auto& r) {
    return sample(
        r, x, y, 1.5, 1.0, 1, ilast + 1, 1, jlast,
        [&r](const Stencil& t) { return bilinear(t, [&r](int I, int J) { return r.v(I, J); }); },
        at_rest);
  });
}

// P is taken from the interior cells only: the frame holds pressure values
// only next to a pressure side. Beside a body the pressure has no gradient
// across its wall, as at a side, so the solid cells are left out.
Real sample_p(const SimulationState& s, Real x, Real y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  return with_read(s, [&](const auto& r) {
    return sample(
        r, x, y, 1.5, 1.5, 2, ilast, 2, jlast,
        [&r](const Stencil& t) {
          return bilinear_over(
              t, [&r](int I, int J) { return r.p(I, J); },
              [&r](int I, int J) { return !r.solid(I, J); });
        },
        [&s](const SurfacePoint& at) { return wall_pressure(s, at); });
  });
}

Real sample_t(const SimulationState& s, Real x, Real y) {
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  const auto fluid = [&s](int I, int J) { return !s.is_solid(I, J); };
  const auto T = [&s](int I, int J) { return s.T(I, J); };
  return with_read(s, [&](const auto& r) {
    Wide px = x, py = y;
    clamp_to_region(s, px, py);
    return bilinear_over(stencil(r.s, px, py, 1.5, 1.5, 1, ilast + 1, 1, jlast + 1), T, fluid);
  });
}

Real fastest_face(const SimulationState& s) {
  return with_read(s, [&s](const auto& r) {
    const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
    Real fastest = 0;
    for (int J = 1; J <= jlast + 1 && J <= s.U.jdim(); ++J)
      for (int I = 1; I <= ilast + 1 && I <= s.U.idim(); ++I)
        fastest = std::max({fastest, std::fabs(r.u(I, J)), std::fabs(r.v(I, J))});
    return fastest;
  });
}

// Every pressure call asks this of the whole grid, so it is one pass over
// each array's storage without a branch per value: a value is infinite or
// not a number exactly when all bits of its exponent are set: a mask, a
// comparison and an or per value, which run in the baseline's vector lanes.
bool fields_finite(const SimulationState& s) {
  static_assert(sizeof(Real) == sizeof(std::uint32_t));
  constexpr std::uint32_t kExponent = 0x7F800000u;
  std::uint32_t bad = 0;
  for (const Field2D* f : {&s.U, &s.V, &s.P}) {
    const Real* x = f->data();
    const std::size_t n =
        static_cast<std::size_t>(f->idim() + 1) * static_cast<std::size_t>(f->jdim() + 1);
    for (std::size_t k = 0; k < n; ++k)
      bad |=
          static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(x[k]) & kExponent) == kExponent);
  }
  return bad == 0;
}

}  // namespace flowsim
