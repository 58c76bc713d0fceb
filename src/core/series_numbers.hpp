// Numbers read from a time series of a run: where it crosses a level upward,
// its last whole periods, the mean, amplitude, least and largest value over a
// stretch of time, and whether it has settled. Pure functions of the series;
// the sums are taken in double precision. A series is taken as its samples
// joined by straight lines.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "core/time_series.hpp"

namespace flowsim {

// The times at which the series rises through `level` at or after `from`:
// each where a sample below the level is followed by one at or above it,
// interpolated linearly between the two. With `hysteresis` h > 0 a crossing
// counts only once the series has been below level - h since the last one,
// so that a wobble of a sample or two about the level is not a new period.
std::vector<Wide> upward_crossings(const TimeSeries& s, Wide level,
                                   Wide from = -std::numeric_limits<Wide>::infinity(),
                                   Wide hysteresis = 0);

// The series over the stretch of time from `from` to `to` (both inside its
// span): the mean of the curve (its integral over the stretch's length), the
// amplitude (max - min) / 2, and the least and largest value.
struct StretchNumbers {
  Wide mean = 0;
  Wide amplitude = 0;
  Wide min = 0;
  Wide max = 0;
};
StretchNumbers stretch_numbers(const TimeSeries& s, Wide from, Wide to);

// Whole periods of an oscillating series: `count` periods from `start` to
// `end`, each beginning with an upward crossing of the series' mean.
struct Periods {
  Wide start = 0;
  Wide end = 0;
  int count = 0;
  Wide frequency() const { return count / (end - start); }
};

// The last whole periods of the series, found in the last half of the record
// (the first half holds the start of the run, whose transient would move the
// mean and stretch or shrink the first periods): the upward crossings of the
// mean of that half, and of the periods between them the last ones, at most
// kMostPeriods, that each last within 3 % of the last period's length and
// swing within 20 % of its range. The period of a wake settles long before
// its swing does (the swing of a cylinder's wake still grows by some 7 % a
// period when its period holds to 1 %), while an oscillation in its
// exponential onset, or one dying away towards a steady flow, changes its
// swing by tens of percent a period and is not taken for a settled one. At
// least two periods must agree: one alone cannot show that it repeats.
// None when the series does not oscillate so.
inline constexpr int kMostPeriods = 5;
std::optional<Periods> last_whole_periods(const TimeSeries& s);

// Whether the series has settled: over the last tenth of its record it stays
// within `tolerance` times its final value's size of that value (and holds
// at least two samples there).
bool series_settled(const TimeSeries& s, Wide tolerance = 1E-4);

}  // namespace flowsim
