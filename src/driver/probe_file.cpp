// The probe file. Each value is written with nine significant digits, enough
// to give back the single-precision number it came from.
#include "driver/probe_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.hpp"
#include "solver/derived_fields.hpp"

namespace flowsim {

std::filesystem::path probe_file_path(const std::filesystem::path& folder, int run) {
  // The one place that names where the probes go. Each run of a session has
  // a file of its own, as each has its own collection of exported fields.
  return folder /
         (run <= 1 ? std::string("PROBES.csv") : "PROBES_RUN" + std::to_string(run) + ".csv");
}

std::string probe_file_problem(const std::filesystem::path& folder) {
  const std::filesystem::path path = probe_file_path(folder, 1);
  // Opened without waiting, so a FIFO of that name cannot hold the program.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0)
    return path.string() + " cannot be written: " + std::strerror(errno);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? std::string() : path.string() + " is not a regular file";
}

void ProbeRecorder::start(const SimulationState& s) {
  file_.reset();
  if (points.empty())
    return;
  ++run_;
  path_ = probe_file_path(folder, run_);
  const std::string path = path_.string();
  file_.reset(std::fopen(path.c_str(), "w"));
  if (!file_)
    throw SystemError(errno == ENOSPC ? ErrorCode::kDiskFull : ErrorCode::kPathFileAccessError,
                      path);
  std::fputs("TIME,X,Y,U,V,P\n", file_.get());
  record(s, s.TIME);
}

void ProbeRecorder::record(const SimulationState& s, Real time) {
  if (!file_)
    return;
  for (const ProbePoint& point : points) {
    std::fprintf(file_.get(), "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", Wide{time}, Wide{point.X},
                 Wide{point.Y}, Wide{sample_u(s, point.X, point.Y)},
                 Wide{sample_v(s, point.X, point.Y)}, Wide{sample_p(s, point.X, point.Y)});
  }
}

void ProbeRecorder::flush() {
  if (!file_)
    return;
  if (std::fflush(file_.get()) != 0 || std::ferror(file_.get()))
    throw SystemError(ErrorCode::kDiskFull, path_.string());
}

}  // namespace flowsim
