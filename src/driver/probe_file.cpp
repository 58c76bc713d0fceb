// The probe file and the probes' series in the run's history.
#include "driver/probe_file.hpp"

#include <algorithm>

#include "core/number_form.hpp"
#include "solver/derived_fields.hpp"

namespace flowsim {

std::filesystem::path probe_file_path(const std::filesystem::path& folder, int run) {
  return run_series_path(folder, "PROBES", run);
}

std::string probe_file_problem(const std::filesystem::path& folder) {
  return run_series_problem(folder, "PROBES");
}

std::string probe_outside_region(const InputParameters& in, ProbePoint point) {
  // The extent as a single-precision number, as a point typed at the edge
  // is held: a probe typed at 2.2 lies on the edge of 220 cells of .01.
  const Real width = static_cast<Real>(Wide{in.IBAR} * Wide{in.DELX});
  const Real height = static_cast<Real>(Wide{in.JBAR} * Wide{in.DELY});
  const Real x0 = std::min(Real{0}, width), x1 = std::max(Real{0}, width);
  const Real y0 = std::min(Real{0}, height), y1 = std::max(Real{0}, height);
  if (point.X >= x0 && point.X <= x1 && point.Y >= y0 && point.Y <= y1)
    return {};
  return "--probe " + bare_number_form(point.X) + "," + bare_number_form(point.Y) +
         " lies outside the region (" + bare_number_form(x0) + " to " + bare_number_form(x1) +
         " by " + bare_number_form(y0) + " to " + bare_number_form(y1) + ")";
}

void ProbeRecorder::choose_points(const SimulationState& s) {
  inside_.clear();
  left_out_.clear();
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (std::string why = probe_outside_region(s, points[k]); why.empty())
      inside_.push_back(k);
    else
      left_out_.push_back(why + ": left out of this run");
  }
}

void ProbeRecorder::resume(const SimulationState& s, RunHistory* history, const Position& at,
                           std::size_t first_series) {
  history_ = history;
  choose_points(s);
  first_series_ = first_series;
  RunSeriesFile::resume(at);
}

void ProbeRecorder::start(const SimulationState& s, RunHistory* history) {
  history_ = history;
  choose_points(s);
  begin(!inside_.empty());
  if (inside_.empty())
    return;
  if (history) {
    first_series_ = history->series.size();
    for (const std::size_t k : inside_) {
      for (const char* quantity : {"u ", "v ", "P "}) {
        TimeSeries& series = history->series.emplace_back();
        series.label = quantity + std::to_string(k + 1);
        series.group = "probes";
      }
    }
  }
  sample(s, s.TIME, s.HEAT ? "TIME,X,Y,U,V,P,T\n" : "TIME,X,Y,U,V,P\n");
}

void ProbeRecorder::record(const SimulationState& s, Real time) {
  if (!inside_.empty())
    sample(s, time, {});
}

// The lines of a cycle are written at once, so that a file that fills up
// ends with the last whole cycle.
void ProbeRecorder::sample(const SimulationState& s, Real time, std::string text) {
  std::size_t series = first_series_;
  for (const std::size_t k : inside_) {
    const ProbePoint& point = points[k];
    const Real u = sample_u(s, point.X, point.Y);
    const Real v = sample_v(s, point.X, point.Y);
    const Real P = sample_p(s, point.X, point.Y);
    if (s.HEAT)
      append_values(text, {time, point.X, point.Y, u, v, P, sample_t(s, point.X, point.Y)});
    else
      append_values(text, {time, point.X, point.Y, u, v, P});
    if (history_) {
      for (const Real value : {u, v, P})
        history_->series[series++].add(time, value);
    }
  }
  if (history_)
    ++history_->changes;
  write(text, time);
}

}  // namespace flowsim
