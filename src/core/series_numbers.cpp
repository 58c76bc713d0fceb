// Numbers read from a time series: its crossings of a level, its last whole
// periods, its numbers over a stretch of time, and whether it has settled.
// The series is the polyline through its samples; every sum is in double
// precision, and nothing is stored back into the series.
#include "core/series_numbers.hpp"

#include <algorithm>
#include <cmath>

namespace flowsim {
namespace {

// The series at time t inside its span, interpolated linearly.
Wide value_at(const TimeSeries& s, Wide t) {
  const auto after =
      std::upper_bound(s.time.begin(), s.time.end(), t, [](Wide a, Real b) { return a < Wide{b}; });
  if (after == s.time.begin())
    return s.value.front();
  if (after == s.time.end())
    return s.value.back();
  const std::size_t k = static_cast<std::size_t>(after - s.time.begin());
  const Wide t0 = s.time[k - 1], t1 = s.time[k];
  const Wide v0 = s.value[k - 1], v1 = s.value[k];
  return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
}

// The first sample at or after time t.
std::size_t first_at(const TimeSeries& s, Wide t) {
  return static_cast<std::size_t>(std::lower_bound(s.time.begin(), s.time.end(), t,
                                                   [](Real a, Wide b) { return Wide{a} < b; }) -
                                  s.time.begin());
}

}  // namespace

std::vector<Wide> upward_crossings(const TimeSeries& s, Wide level, Wide from, Wide hysteresis) {
  std::vector<Wide> crossings;
  bool armed = false;  // the series has been below level - hysteresis since the last crossing
  for (std::size_t k = first_at(s, from); k < s.time.size(); ++k) {
    const Wide v = s.value[k];
    // Armed, the sample before this one was below the level: it would have
    // crossed there otherwise.
    if (armed && v >= level) {
      const Wide t0 = s.time[k - 1], t1 = s.time[k], v0 = s.value[k - 1];
      crossings.push_back(t0 + (t1 - t0) * (level - v0) / (v - v0));
      armed = false;
    }
    if (v < level - hysteresis)
      armed = true;
  }
  return crossings;
}

StretchNumbers stretch_numbers(const TimeSeries& s, Wide from, Wide to) {
  StretchNumbers n;
  if (s.empty())
    return n;
  n.min = n.max = value_at(s, from);
  Wide integral = 0;
  for (std::size_t k = std::max(first_at(s, from), std::size_t{1}); k < s.time.size(); ++k) {
    if (Wide{s.time[k - 1]} >= to)
      break;
    const Wide a = std::max(Wide{s.time[k - 1]}, from), b = std::min(Wide{s.time[k]}, to);
    if (!(b > a))
      continue;
    const Wide va = value_at(s, a), vb = value_at(s, b);
    integral += (va + vb) / 2 * (b - a);
    n.min = std::min({n.min, va, vb});
    n.max = std::max({n.max, va, vb});
  }
  n.mean = to > from ? integral / (to - from) : n.min;
  n.amplitude = (n.max - n.min) / 2;
  return n;
}

std::optional<Periods> last_whole_periods(const TimeSeries& s) {
  if (s.time.size() < 3)
    return std::nullopt;
  const Wide first = s.time.front(), last = s.time.back();
  const Wide half = first + (last - first) / 2;
  const StretchNumbers tail = stretch_numbers(s, half, last);
  if (!(tail.amplitude > 0))
    return std::nullopt;
  // A tenth of the swing as hysteresis: the crossings of a settled
  // oscillation are one per period even where it lingers near its mean.
  const std::vector<Wide> c = upward_crossings(s, tail.mean, half, tail.amplitude / 10);
  if (c.size() < 3)
    return std::nullopt;
  const std::size_t n = c.size();
  const Wide period = c[n - 1] - c[n - 2];
  const StretchNumbers swing = stretch_numbers(s, c[n - 2], c[n - 1]);
  const Wide range = swing.max - swing.min;
  int count = 1;
  for (std::size_t k = n - 2; k >= 1 && count < kMostPeriods; --k, ++count) {
    const StretchNumbers before = stretch_numbers(s, c[k - 1], c[k]);
    if (std::fabs(c[k] - c[k - 1] - period) > 0.03 * period ||
        std::fabs(before.max - before.min - range) > 0.2 * range)
      break;
  }
  if (count < 2)
    return std::nullopt;
  return Periods{c[n - 1 - static_cast<std::size_t>(count)], c[n - 1], count};
}

bool series_settled(const TimeSeries& s, Wide tolerance) {
  if (s.time.size() < 2)
    return false;
  const Wide first = s.time.front(), last = s.time.back();
  const Wide from = last - (last - first) / 10;
  const Wide final_value = s.value.back();
  std::size_t samples = 0;
  Wide change = 0;
  for (std::size_t k = s.time.size(); k-- > 0 && Wide{s.time[k]} >= from; ++samples)
    change = std::max(change, std::fabs(Wide{s.value[k]} - final_value));
  return samples >= 2 && change <= tolerance * std::fabs(final_value);
}

}  // namespace flowsim
