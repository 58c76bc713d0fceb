// The probe file. Each value is written with nine significant digits, enough
// to give back the single-precision number it came from.
#include "driver/probe_file.hpp"

#include <algorithm>
#include <cstdio>

#include "solver/derived_fields.hpp"

namespace flowsim {

std::filesystem::path probe_file_path(const std::filesystem::path& folder, int run) {
  // The one place that names where the probes go. Each run of a session has
  // a file of its own, as each has its own collection of exported fields.
  return folder /
         (run <= 1 ? std::string("PROBES.csv") : "PROBES_RUN" + std::to_string(run) + ".csv");
}

std::string probe_file_problem(const std::filesystem::path& folder) {
  try {
    // Opened as the run opens it: a device at the name is written into, a
    // FIFO refused, never waited on. A file there keeps what it holds.
    SeriesFile::check(probe_file_path(folder, 1));
  } catch (const SystemError& error) {
    return error.what();
  }
  return {};
}

void ProbeRecorder::start(const SimulationState& s) {
  file_.reset();
  failure_.clear();
  if (points.empty())
    return;
  ++run_;
  file_ = std::make_unique<SeriesFile>(probe_file_path(folder, run_));
  write_lines(s, s.TIME, "TIME,X,Y,U,V,P\n");
}

void ProbeRecorder::record(const SimulationState& s, Real time) {
  write_lines(s, time, {});
}

// The lines of a cycle are written at once, so that a file that fills up
// ends with the last whole cycle. The first write that fails ends the series:
// a gap in the middle of it would read as a jump of the flow.
void ProbeRecorder::write_lines(const SimulationState& s, Real time, std::string text) {
  if (!file_)
    return;
  for (const ProbePoint& point : points) {
    char line[160];
    const int n =
        std::snprintf(line, sizeof line, "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", Wide{time},
                      Wide{point.X}, Wide{point.Y}, Wide{sample_u(s, point.X, point.Y)},
                      Wide{sample_v(s, point.X, point.Y)}, Wide{sample_p(s, point.X, point.Y)});
    text.append(line,
                static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
  }
  try {
    file_->append(text);
  } catch (const SystemError& error) {
    char from[32];
    std::snprintf(from, sizeof from, "%.9g", Wide{time});
    failure_code_ = error.code();
    failure_ = file_->path().filename().string() + " not written from TIME " + from + " on";
    file_.reset();
    if (report) {
      report(std::string(error.message()) + ": " + failure_);
      failure_.clear();
    }
  }
}

void ProbeRecorder::flush() {
  // Told at once where the run has a way to tell it; otherwise here, once.
  if (failure_.empty())
    return;
  const std::string failure = std::move(failure_);
  failure_.clear();
  throw SystemError(failure_code_, failure);
}

}  // namespace flowsim
