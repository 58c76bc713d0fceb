// The series of field files that a run leaves in the export folder: at each
// moment written, FIELDS_0001.vti and FIELDS_0001.csv, then FIELDS_0002.*,
// and so on, with the collection FIELDS.pvd rewritten after each .vti file so
// that a run stopped at any moment leaves a valid series.
//
// Each run of a session (a new one begins after the command Alter) gets a
// collection of its own, FIELDS.pvd for the first and FIELDS_RUN2.pvd,
// FIELDS_RUN3.pvd, ... after it, since its TIME starts again from 0; the
// numbering of the field files goes on, so no run overwrites another's files.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/export_settings.hpp"
#include "export/pvd_file.hpp"
#include "solver/state.hpp"

namespace flowsim {

class FieldSeries {
 public:
  explicit FieldSeries(ExportSettings settings) : settings_(std::move(settings)) {}

  // A new run begins: the files that follow go into a new collection.
  void begin_run();
  // Writes the files of the fields as they stand. A write that fails leaves
  // the earlier files as they were and does not stop the others; the result
  // holds the message of each failed write ("Disk full: FIELDS_0003.csv not
  // written"), empty when every file was written.
  std::vector<std::string> write(const SimulationState& s) { return write(s, s.TIME); }
  // The same, labelled with `time`: the TIME a cycle at the iteration limit
  // reached, whose own TIME holds the placeholder that ends the loop.
  std::vector<std::string> write(const SimulationState& s, Real time);
  // Whether the latest write was made at this TIME and CYCLE: a loop that
  // ends at a plot has its last fields in the files already.
  bool written_at(const SimulationState& s) const;

  const ExportSettings& settings() const { return settings_; }
  // The number of the latest files written (0 before the first).
  int number() const { return number_; }
  // The collection of the current run and the files listed in it.
  std::string collection_name() const;
  const std::vector<SeriesEntry>& entries() const { return entries_; }

  // Where the series stands, for a run that is stopped and continued later:
  // the collection, the last number, the files listed and the latest write.
  struct Position {
    int run = 1;
    int number = 0;
    std::vector<SeriesEntry> entries;
    std::optional<std::pair<Real, Int32>> last;
  };
  Position position() const { return {run_, number_, entries_, last_}; }
  void set_position(Position at) {
    run_ = at.run;
    number_ = at.number;
    entries_ = std::move(at.entries);
    last_ = at.last;
  }

 private:
  ExportSettings settings_;
  int run_ = 1;
  int number_ = 0;
  std::vector<SeriesEntry> entries_;
  std::optional<std::pair<Real, Int32>> last_;  // TIME and CYCLE of the latest write
};

// FIELDS_0001, FIELDS_0002, ... (more digits beyond 9999).
std::string field_file_stem(int number);

}  // namespace flowsim
