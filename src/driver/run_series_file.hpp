// The file that a series of a run goes to as the run goes (the probes', the
// bodies' forces): one per run of a session, NAME.csv for the first run,
// NAME_RUN2.csv, ... after each Alter, in the export folder of --export or
// the working folder. Each value is written with nine significant digits,
// enough to give back the single-precision number it came from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.hpp"
#include "platform/files.hpp"

namespace flowsim {

// The file of run `run` (1, 2, ...) of the series NAME in `folder` (empty:
// the working folder).
std::filesystem::path run_series_path(const std::filesystem::path& folder, std::string_view name,
                                      int run);
// Why the first file of the series cannot be written there (empty when it
// can), for a check before anything is computed: it is created there as the
// run would create it.
std::string run_series_problem(const std::filesystem::path& folder, std::string_view name);

// Appends the values to `text` as one line, separated by commas.
void append_values(std::string& text, std::initializer_list<Wide> values);

// The lines of a cycle are written whole; the first write that fails (a
// full disk) ends the series, the run goes on, and the failure is told
// through `report` at once, or, with none, thrown by flush() when the loop
// stops.
class RunSeriesFile {
 public:
  explicit RunSeriesFile(std::string name) : name_(std::move(name)) {}

  std::filesystem::path folder;  // empty: the working folder
  // Tells a failed write while the run goes on ("Disk full: PROBES.csv not
  // written from TIME .5 on"); the export of a run sets it to its own report.
  std::function<void(const std::string&)> report;

  // The loop has stopped and the user may look at the file: every line is in
  // it already. Throws SystemError (Disk full, ...) when a write failed and
  // there was no `report` to tell it.
  void flush();

  // Where the series stands, for a run that is stopped and continued later:
  // the runs of the session that wrote it, whether the current run writes
  // it, and the bytes of its file so far.
  struct Position {
    int run = 0;
    bool writing = false;
    std::uint64_t bytes = 0;
  };
  Position position() const { return {run_, file_ != nullptr, bytes_}; }

 protected:
  // The run continued from `at`: its file keeps its first at.bytes bytes
  // (what a later write of the stopped run added is cut), and the lines that
  // follow are appended to them. Throws SystemError when the file cannot be
  // read or written, std::runtime_error when it holds fewer bytes.
  void resume(const Position& at);
  // A new run: the file of the run before is closed, and with `writes` this
  // run's file is created afresh (replacing one of an earlier session); its
  // first write begins with the header line. Throws SystemError when it
  // cannot be created.
  void begin(bool writes);
  // The lines of a cycle that reached `time`; nothing once the series ended.
  void write(std::string_view lines, Real time);

 private:
  std::string name_;
  std::unique_ptr<SeriesFile> file_;  // none when not written, or after a failed write
  int run_ = 0;                       // runs of this session that wrote the series
  std::uint64_t bytes_ = 0;           // the bytes of the current run's file
  std::string failure_;               // a failed write not yet told
  ErrorCode failure_code_ = ErrorCode::kDiskFull;
};

}  // namespace flowsim
