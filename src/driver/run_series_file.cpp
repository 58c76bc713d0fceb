#include "driver/run_series_file.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace flowsim {

std::filesystem::path run_series_path(const std::filesystem::path& folder, std::string_view name,
                                      int run) {
  // Each run of a session has a file of its own, as each has its own
  // collection of exported fields.
  std::string file(name);
  if (run > 1)
    file += "_RUN" + std::to_string(run);
  return folder / (file + ".csv");
}

std::string run_series_problem(const std::filesystem::path& folder, std::string_view name) {
  try {
    // Opened as the run opens it: a device at the name is written into, a
    // FIFO refused, never waited on. A file there keeps what it holds.
    SeriesFile::check(run_series_path(folder, name, 1));
  } catch (const SystemError& error) {
    return error.what();
  }
  return {};
}

void append_values(std::string& text, std::initializer_list<Wide> values) {
  bool first = true;
  for (const Wide value : values) {
    char number[32];
    const int n = std::snprintf(number, sizeof number, "%.9g", value);
    if (!first)
      text += ',';
    first = false;
    text.append(number, static_cast<std::size_t>(std::clamp(n, 0, int{sizeof number} - 1)));
  }
  text += '\n';
}

void RunSeriesFile::begin(bool writes) {
  file_.reset();
  failure_.clear();
  bytes_ = 0;
  if (!writes)
    return;
  ++run_;
  file_ = std::make_unique<SeriesFile>(run_series_path(folder, name_, run_));
}

// The first write that fails ends the series: a gap in the middle of it
// would read as a jump of the flow.
void RunSeriesFile::write(std::string_view lines, Real time) {
  if (!file_)
    return;
  try {
    file_->append(lines);
    bytes_ += lines.size();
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

void RunSeriesFile::resume(const Position& at) {
  file_.reset();
  failure_.clear();
  run_ = at.run;
  bytes_ = 0;
  if (!at.writing)
    return;
  const std::filesystem::path path = run_series_path(folder, name_, run_);
  std::string kept(static_cast<std::size_t>(at.bytes), '\0');
  std::size_t got = 0;
  {
    ReadableFile in(path);
    while (got < kept.size()) {
      const std::size_t n = in.read(kept.data() + got, kept.size() - got);
      if (n == 0)
        break;
      got += n;
    }
  }
  if (got < kept.size())
    throw std::runtime_error(path.string() + " holds " + std::to_string(got) +
                             " bytes, fewer than the " + std::to_string(kept.size()) +
                             " it held at the checkpoint");
  file_ = std::make_unique<SeriesFile>(path);
  file_->append(kept);
  bytes_ = kept.size();
}

void RunSeriesFile::flush() {
  // Told at once where the run has a way to tell it; otherwise here, once.
  if (failure_.empty())
    return;
  const std::string failure = std::move(failure_);
  failure_.clear();
  throw SystemError(failure_code_, failure);
}

}  // namespace flowsim
