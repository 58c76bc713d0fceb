// The file of the Nusselt numbers of a heated run.
#include "driver/heat_file.hpp"

#include <optional>
#include <string>

#include "solver/heat_transport.hpp"

namespace flowsim {

std::filesystem::path heat_file_path(const std::filesystem::path& folder, int run) {
  return run_series_path(folder, "HEAT", run);
}

void HeatRecorder::start(const SimulationState& s) {
  heat_ = s.HEAT;
  begin(heat_);
  if (heat_)
    sample(s, s.TIME, "TIME,NU_LEFT,NU_RIGHT,NU_BOTTOM,NU_TOP\n");
}

void HeatRecorder::resume(const SimulationState& s, const Position& at) {
  heat_ = s.HEAT;
  RunSeriesFile::resume(at);
}

void HeatRecorder::record(const SimulationState& s, Real time) {
  if (heat_)
    sample(s, time, {});
}

void HeatRecorder::sample(const SimulationState& s, Real time, std::string text) {
  const SideNusselt nu = side_nusselt(s);
  // The time as the other series write it, then each side's number or
  // nothing.
  std::string line;
  append_values(line, {time});
  line.pop_back();
  for (const std::optional<Wide>& side : {nu.left, nu.right, nu.bottom, nu.top}) {
    line += ',';
    if (side) {
      std::string value;
      append_values(value, {*side});
      value.pop_back();
      line += value;
    }
  }
  text += line + '\n';
  write(text, time);
}

}  // namespace flowsim
