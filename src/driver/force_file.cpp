// The force file, the coefficients' series, and the numbers read from them.
#include "driver/force_file.hpp"

#include <cmath>

#include "core/number_form.hpp"

namespace flowsim {
namespace {

// The place of the fourth significant digit of `value`; 0 for zero.
Wide fourth_digit_place(Wide value) {
  if (!(std::isfinite(value) && value != 0))
    return 0;
  return std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 3);
}

// `value` rounded at `place` (unchanged for place 0), in the number form.
std::string rounded_text(Wide value, Wide place) {
  const Wide rounded = place > 0 ? std::round(value / place) * place : value;
  return bare_number_form(static_cast<Real>(rounded));
}

// Four significant digits: what a coefficient read from a run is worth.
std::string short_text(Wide value) {
  return rounded_text(value, fourth_digit_place(value));
}

// A mean and its swing: "3.205 +- .03212". The mean is shown no finer than
// the swing's fourth digit, so that a lift swinging about zero reads 0.
std::string swing_text(const StretchNumbers& n) {
  const Wide place = std::max(fourth_digit_place(n.mean), fourth_digit_place(n.amplitude));
  return rounded_text(n.mean, place) + " +- " + short_text(n.amplitude);
}

}  // namespace

std::filesystem::path force_file_path(const std::filesystem::path& folder, int run) {
  return run_series_path(folder, "FORCES", run);
}

std::string body_numbers_line(const BodyNumbers& n) {
  std::string line = "Body " + std::to_string(n.body) + ": ";
  if (n.periods && n.St)
    return line + "CD " + swing_text(n.CD) + ", CL " + swing_text(n.CL) + ", St " +
           short_text(*n.St);
  line += "CD " + short_text(n.CD_final) + ", CL " + short_text(n.CL_final);
  if (!n.steady)
    return line + " (no whole periods yet)";
  return line + ", recirculation " +
         (n.recirculation ? short_text(*n.recirculation) : std::string("beyond the region")) +
         " (steady)";
}

std::string force_reference_text(const BodyMap& map, const ForceReference& reference) {
  const std::size_t count = map.bodies.size();
  std::string text = "Forces: " + std::to_string(count) + (count == 1 ? " body" : " bodies") +
                     "; reference U " + bare_number_form(reference.U) + " (" + reference.U_source +
                     "), L ";
  for (std::size_t k = 0; k < reference.L.size(); ++k)
    text += (k > 0 ? ", " : "") + bare_number_form(reference.L[k]);
  return text + " (" + reference.L_source + ")";
}

void ForceRecorder::find_references(const SimulationState& s) {
  note_.clear();
  map_ = find_bodies(s);
  reference_ = {};
  if (!map_.bodies.empty())
    reference_ = force_reference(s, map_, set_U, set_L);
  else if (asked)
    note_ = "--forces: the region has no bodies, so no FORCES.csv is written";
}

void ForceRecorder::resume(const SimulationState& s, RunHistory* history, const Position& at,
                           std::size_t first_series) {
  history_ = history;
  find_references(s);
  first_series_ = first_series;
  RunSeriesFile::resume(at);
}

void ForceRecorder::start(const SimulationState& s, RunHistory* history) {
  history_ = history;
  find_references(s);
  if (map_.bodies.empty()) {
    begin(false);
    return;
  }
  begin(file);
  if (history) {
    first_series_ = history->series.size();
    for (const Body& body : map_.bodies) {
      for (const char* coefficient : {"CD ", "CL "}) {
        TimeSeries& series = history->series.emplace_back();
        series.label = coefficient + std::to_string(body.number);
        series.group = "forces";
      }
    }
  }
  sample(s, s.TIME, "TIME,BODY,FX,FY,CD,CL\n");
}

void ForceRecorder::record(const SimulationState& s, Real time) {
  if (!map_.bodies.empty())
    sample(s, time, {});
}

// The forces of every body once per cycle, for the file and the history.
void ForceRecorder::sample(const SimulationState& s, Real time, std::string text) {
  const std::vector<BodyForce> forces = body_forces(s, map_);
  std::size_t series = first_series_;
  for (std::size_t k = 0; k < forces.size(); ++k) {
    const ForceCoefficients c = force_coefficients(forces[k], reference_.U, reference_.L[k]);
    append_values(text,
                  {time, Wide(map_.bodies[k].number), forces[k].FX, forces[k].FY, c.CD, c.CL});
    if (history_) {
      history_->series[series++].add(time, c.CD);
      history_->series[series++].add(time, c.CL);
    }
  }
  if (history_)
    ++history_->changes;
  write(text, time);
}

std::vector<BodyNumbers> ForceRecorder::numbers(const SimulationState& s) const {
  std::vector<BodyNumbers> all;
  if (!history_)
    return all;
  for (std::size_t k = 0; k < map_.bodies.size(); ++k) {
    const TimeSeries& CD = history_->series[first_series_ + 2 * k];
    const TimeSeries& CL = history_->series[first_series_ + 2 * k + 1];
    if (CD.empty())
      continue;
    BodyNumbers& n = all.emplace_back();
    n.body = map_.bodies[k].number;
    n.CD_final = CD.value.back();
    n.CL_final = CL.value.back();
    n.periods = last_whole_periods(CL);
    if (n.periods) {
      n.CD = stretch_numbers(CD, n.periods->start, n.periods->end);
      n.CL = stretch_numbers(CL, n.periods->start, n.periods->end);
      n.St = n.periods->frequency() * Wide{reference_.L[k]} / Wide{reference_.U};
    } else if (series_settled(CD)) {
      n.steady = true;
      n.recirculation = recirculation_length(s, map_.bodies[k], reference_.axis);
    }
  }
  return all;
}

void ForceRecorder::show_numbers(const SimulationState& s) {
  if (!history_ || map_.bodies.empty())
    return;
  history_->lines.clear();
  for (const BodyNumbers& n : numbers(s))
    history_->lines.push_back(body_numbers_line(n));
  ++history_->changes;
}

}  // namespace flowsim
