// The export of a run: the fields written into the export folder at the
// start of a run, at every plot, and when its cycle loop ends, as a series of
// VTK and CSV files. With an interval T (--export-every) the plots give way to
// the first cycle whose TIME reaches each multiple of T. A failed write is
// reported and the run goes on; so is a failed write of the probes, which go
// into the same folder.
#pragma once

#include <cstdint>
#include <string>

#include "driver/program.hpp"
#include "export/field_series.hpp"

namespace flowsim {

// The first k whose multiple k*T lies beyond `time`.
std::int64_t multiple_after(Wide time, Wide every);

class RunExport : public RunObserver {
 public:
  explicit RunExport(ExportSettings settings) : series_(std::move(settings)) {}

  void at(Program& p, RunMoment moment) override;
  const FieldSeries& series() const { return series_; }

  // Where the export stands, for a run that is stopped and continued later.
  struct Position {
    FieldSeries::Position series;
    std::int64_t next = 1;
  };
  Position position() const { return {series_.position(), next_}; }
  // The run of `p` continued from `at`: the files that follow are numbered on
  // from there, and failed writes of the probes and forces are told as at
  // the start of a run.
  void resume(Program& p, const Position& at);

 protected:
  // The message of a failed write: in the free row under the plot, where the
  // next plot clears it. A run without a screen reports elsewhere.
  virtual void report(Program& p, const std::string& message);

 private:
  void hook_series_reports(Program& p);
  void write_field_picture(Program& p);

  FieldSeries series_;
  std::int64_t next_ = 1;  // with an interval T: the next moment is next_ * T
};

}  // namespace flowsim
