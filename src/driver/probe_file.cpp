// The probe file. Each value is written with nine significant digits, enough
// to give back the single-precision number it came from.
#include "driver/probe_file.hpp"

#include <cerrno>

#include "core/errors.hpp"
#include "solver/derived_fields.hpp"

namespace flowsim {

std::filesystem::path probe_file_path(const std::filesystem::path& folder) {
  // The one place that names where the probes go.
  return folder / "PROBES.csv";
}

void ProbeRecorder::start(const SimulationState& s) {
  file_.reset();
  if (points.empty())
    return;
  const std::string path = probe_file_path(folder).string();
  file_.reset(std::fopen(path.c_str(), "w"));
  if (!file_)
    throw SystemError(errno == ENOSPC ? ErrorCode::kDiskFull : ErrorCode::kPathFileAccessError,
                      path);
  std::fputs("TIME,X,Y,U,V,P\n", file_.get());
  record(s);
}

void ProbeRecorder::record(const SimulationState& s) {
  if (!file_)
    return;
  for (const ProbePoint& point : points) {
    std::fprintf(file_.get(), "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", Wide{s.TIME}, Wide{point.X},
                 Wide{point.Y}, Wide{sample_u(s, point.X, point.Y)},
                 Wide{sample_v(s, point.X, point.Y)}, Wide{sample_p(s, point.X, point.Y)});
  }
}

void ProbeRecorder::flush() {
  if (!file_)
    return;
  if (std::fflush(file_.get()) != 0 || std::ferror(file_.get()))
    throw SystemError(ErrorCode::kDiskFull, probe_file_path(folder).string());
}

}  // namespace flowsim
