// Streamline tracing and the evenly spaced set of lines (after Jobard and
// Lefer: seeds beside the lines already drawn, a line ends where it meets
// another). Reads U and V through the point samples of the derived fields.
#include "display/streamlines.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "solver/derived_fields.hpp"

namespace flowsim {
namespace {

// The points of the lines traced so far, in square buckets, so that the
// nearness tests look at a few buckets only.
class Occupancy {
 public:
  Occupancy(Wide xlen, Wide ylen, Wide bucket)
      : bucket_(bucket),
        columns_(std::max(1, static_cast<int>(std::ceil(xlen / bucket)))),
        rows_(std::max(1, static_cast<int>(std::ceil(ylen / bucket)))),
        buckets_(static_cast<std::size_t>(columns_) * rows_) {}

  // Whether a point of another line, or of line `line` more than `skip` steps
  // away from step `index`, lies within `distance` of (x, y).
  bool near(Wide x, Wide y, Wide distance, int line, int index, int skip) const {
    const int reach = static_cast<int>(std::ceil(distance / bucket_));
    const int c0 = column(x), r0 = row(y);
    const Wide d2 = distance * distance;
    for (int r = std::max(r0 - reach, 0); r <= std::min(r0 + reach, rows_ - 1); ++r) {
      for (int c = std::max(c0 - reach, 0); c <= std::min(c0 + reach, columns_ - 1); ++c) {
        for (const Entry& e : buckets_[static_cast<std::size_t>(r) * columns_ + c]) {
          if (e.line == line && std::abs(e.index - index) <= skip)
            continue;
          const Wide dx = e.x - x, dy = e.y - y;
          if (dx * dx + dy * dy < d2)
            return true;
        }
      }
    }
    return false;
  }

  void add(Wide x, Wide y, int line, int index) {
    const std::size_t k = static_cast<std::size_t>(row(y)) * columns_ + column(x);
    buckets_[k].push_back({static_cast<Real>(x), static_cast<Real>(y), line, index});
    touched_.push_back(k);
  }

  // Forgets the points of the line being traced (the last one added).
  void drop_line(int line) {
    for (std::size_t k : touched_)
      while (!buckets_[k].empty() && buckets_[k].back().line == line)
        buckets_[k].pop_back();
    touched_.clear();
  }
  void keep_line() { touched_.clear(); }

 private:
  struct Entry {
    Real x, y;
    int line, index;
  };
  int column(Wide x) const { return std::clamp(static_cast<int>(x / bucket_), 0, columns_ - 1); }
  int row(Wide y) const { return std::clamp(static_cast<int>(y / bucket_), 0, rows_ - 1); }

  Wide bucket_;
  int columns_, rows_;
  std::vector<std::vector<Entry>> buckets_;
  std::vector<std::size_t> touched_;
};

class Tracer {
 public:
  explicit Tracer(const SimulationState& s)
      : s_(s),
        ilast_(loop_last(s.ILAST)),
        jlast_(loop_last(s.JLAST)),
        xlen_((ilast_ - 1) * Wide{s.DELX}),
        ylen_((jlast_ - 1) * Wide{s.DELY}) {
    const Wide fastest = fastest_face(s);
    // The flow stands still where it is a millionth of its fastest: weak
    // eddies a thousandth as fast as the lid are still followed.
    still_ = fastest * 1e-6;
  }

  Wide xlen() const { return xlen_; }
  Wide ylen() const { return ylen_; }
  bool moving() const { return still_ > 0 && std::isfinite(still_); }

  bool inside(Wide x, Wide y) const {
    if (!(x >= 0 && x <= xlen_ && y >= 0 && y <= ylen_))
      return false;
    const GridCell c = cell_at(s_, x, y);
    return !s_.is_solid(c.I, c.J);
  }

  // The unit direction of the flow at (x, y); false where it stands still.
  bool direction(Wide x, Wide y, Wide& dx, Wide& dy) const {
    const Wide u = sample_u(s_, static_cast<Real>(x), static_cast<Real>(y));
    const Wide v = sample_v(s_, static_cast<Real>(x), static_cast<Real>(y));
    const Wide speed = std::sqrt(u * u + v * v);
    if (!(speed > still_) || !std::isfinite(speed))
      return false;
    dx = u / speed;
    dy = v / speed;
    return true;
  }

  // One half of a line from the seed, forward (sign 1) or backward (-1), each
  // point entered in `occupancy` as line `line`, step index sign * n.
  std::vector<RegionPoint> half(RegionPoint seed, int sign, Wide h, Occupancy& occupancy, int line,
                                Wide closeness, int skip, int max_steps) const {
    std::vector<RegionPoint> points;
    Wide x = seed.x, y = seed.y;
    for (int n = 1; n <= max_steps; ++n) {
      Wide dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
      if (!direction(x, y, dx1, dy1))
        break;
      const Wide mx = x + sign * 0.5 * h * dx1, my = y + sign * 0.5 * h * dy1;
      if (!inside(mx, my) || !direction(mx, my, dx2, dy2))
        break;
      const Wide nx = x + sign * h * dx2, ny = y + sign * h * dy2;
      if (!inside(nx, ny))
        break;
      if (occupancy.near(nx, ny, closeness, line, sign * n, skip))
        break;
      occupancy.add(nx, ny, line, sign * n);
      points.push_back({static_cast<Real>(nx), static_cast<Real>(ny)});
      x = nx;
      y = ny;
    }
    return points;
  }

  // The whole line through the seed, in the direction of the flow.
  Streamline line(RegionPoint seed, Wide h, Occupancy& occupancy, int id, Wide closeness,
                  int skip) const {
    const int max_steps = static_cast<int>(std::min(20 * 2 * (xlen_ + ylen_) / h, 1e6));
    occupancy.add(seed.x, seed.y, id, 0);
    std::vector<RegionPoint> back = half(seed, -1, h, occupancy, id, closeness, skip, max_steps);
    std::vector<RegionPoint> ahead = half(seed, 1, h, occupancy, id, closeness, skip, max_steps);
    Streamline points(back.rbegin(), back.rend());
    points.push_back(seed);
    points.insert(points.end(), ahead.begin(), ahead.end());
    return points;
  }

 private:
  const SimulationState& s_;
  int ilast_, jlast_;
  Wide xlen_, ylen_;
  Wide still_ = 0;
};

}  // namespace

Streamline trace_streamline(const SimulationState& s, RegionPoint seed, Real step) {
  const Tracer tracer(s);
  const Wide h = step;
  if (!tracer.moving() || !(h > 0) || !tracer.inside(seed.x, seed.y))
    return {seed};
  // A line closes on itself when it comes back within half a step of where it
  // was, at least a few steps earlier.
  Occupancy own(tracer.xlen(), tracer.ylen(), std::max(h, 1e-12 * (tracer.xlen() + tracer.ylen())));
  return tracer.line(seed, h, own, 0, 0.5 * h, 4);
}

std::vector<Streamline> evenly_spaced_streamlines(const SimulationState& s,
                                                  const StreamlineOptions& options) {
  std::vector<Streamline> lines;
  const Tracer tracer(s);
  const Wide dsep = options.separation, h = options.step;
  if (!tracer.moving() || !(dsep > 0) || !(h > 0) || !(tracer.xlen() > 0) || !(tracer.ylen() > 0))
    return lines;
  const Wide dtest = 0.5 * dsep;
  // Steps nearer than this along the same line never count as meeting it.
  const int skip = static_cast<int>(std::ceil(4 * dtest / h)) + 1;
  Occupancy occupancy(tracer.xlen(), tracer.ylen(), dtest);
  std::deque<RegionPoint> seeds;

  auto try_seed = [&](RegionPoint seed) {
    Wide dx = 0, dy = 0;
    if (!tracer.inside(seed.x, seed.y) || !tracer.direction(seed.x, seed.y, dx, dy))
      return;
    if (occupancy.near(seed.x, seed.y, dsep, -1, 0, 0))
      return;
    const int id = static_cast<int>(lines.size());
    Streamline line = tracer.line(seed, h, occupancy, id, dtest, skip);
    // A stub shorter than the separation says nothing and blocks its place.
    if (static_cast<Wide>(line.size() - 1) * h < dsep) {
      occupancy.drop_line(id);
      return;
    }
    occupancy.keep_line();
    // Candidate seeds one separation to either side, every separation along.
    const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(dsep / h));
    for (std::size_t k = 0; k + 1 < line.size(); k += every) {
      const Wide tx = Wide{line[k + 1].x} - line[k].x, ty = Wide{line[k + 1].y} - line[k].y;
      const Wide t = std::sqrt(tx * tx + ty * ty);
      if (!(t > 0))
        continue;
      seeds.push_back({static_cast<Real>(line[k].x - ty / t * dsep),
                       static_cast<Real>(line[k].y + tx / t * dsep)});
      seeds.push_back({static_cast<Real>(line[k].x + ty / t * dsep),
                       static_cast<Real>(line[k].y - tx / t * dsep)});
    }
    lines.push_back(std::move(line));
  };

  const int columns = std::max(1, static_cast<int>(tracer.xlen() / dsep));
  const int rows = std::max(1, static_cast<int>(tracer.ylen() / dsep));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      try_seed({static_cast<Real>((c + 0.5) * tracer.xlen() / columns),
                static_cast<Real>((r + 0.5) * tracer.ylen() / rows)});
      while (!seeds.empty()) {
        const RegionPoint seed = seeds.front();
        seeds.pop_front();
        try_seed(seed);
      }
    }
  }
  return lines;
}

}  // namespace flowsim
