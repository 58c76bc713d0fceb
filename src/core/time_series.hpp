// Time series of a run kept in memory: the probes' values and the bodies'
// force coefficients, cycle after cycle, for the strip chart under the field
// view and for the numbers read from them at the end of a run.
//
// A series keeps at most `capacity` samples. When it is full, every other
// sample is dropped and from then on only every second (then fourth, ...)
// sample offered is kept, so a long run keeps its whole span at an even,
// coarser spacing and the memory stays bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/numbers.hpp"

namespace flowsim {

struct TimeSeries {
  std::string label;  // as the chart's legend writes it: "CD 1", "CL 1", "P 1", ...
  std::string group;  // series of one group share an axis: "forces", "probes"
  std::vector<Real> time;
  std::vector<Real> value;
  std::size_t capacity = std::size_t{1} << 18;
  std::size_t keep_every = 1;  // of the samples offered, every keep_every-th is kept
  std::size_t offered = 0;     // samples offered so far

  void add(Real t, Real v) {
    if (offered++ % keep_every != 0)
      return;
    time.push_back(t);
    value.push_back(v);
    if (time.size() >= capacity) {
      std::size_t kept = 0;
      for (std::size_t k = 0; k < time.size(); k += 2, ++kept) {
        time[kept] = time[k];
        value[kept] = value[k];
      }
      time.resize(kept);
      value.resize(kept);
      keep_every *= 2;  // what is kept are the samples offered at multiples of it
    }
  }
  bool empty() const { return time.empty(); }
};

// Every series of a run, and a count that changes with each sample, so that
// a view knows when to draw afresh.
struct RunHistory {
  std::vector<TimeSeries> series;
  // The numbers read from the series so far (mean drag, Strouhal number,
  // ...), one line of text each, as a view shows them beside the chart.
  std::vector<std::string> lines;
  std::uint64_t changes = 0;

  void clear() {
    series.clear();
    lines.clear();
    ++changes;
  }
};

}  // namespace flowsim
