#include "driver/run_export.hpp"

#include "core/errors.hpp"
#include "display/plot.hpp"
#include "platform/field_picture.hpp"

namespace flowsim {

void RunExport::at(Program& p, RunMoment moment) {
  if (moment == RunMoment::kRunStart) {
    series_.begin_run();
    // The probes and the forces write into the same folder, and a write of
    // theirs that fails is told as a failed field file is, while the run
    // goes on.
    p.probes.report = [this, &p](const std::string& message) { report(p, message); };
    p.forces.report = p.probes.report;
  }
  // A loop that ended at a plot has its last fields written already.
  if (moment == RunMoment::kLoopEnd && series_.written_at(p.sim))
    return;
  // A loop stopped at the iteration limit: its last fields are those of the
  // cycle that reached the limit, at the TIME that cycle had reached.
  const bool at_limit = moment == RunMoment::kLoopEnd && p.flags.nonconverged_cycle;
  const Real time = at_limit ? p.flags.nonconverged_time : p.sim.TIME;
  for (const std::string& message : series_.write(p.sim, time))
    report(p, message);
  write_field_picture(p);
}

// With the field view asked for, its picture goes beside each moment's
// files: FIELDS_0001-field.png, ...
void RunExport::write_field_picture(Program& p) {
  if (series_.number() == 0)
    return;
  const DisplayState& d = p.display;
  const std::string name = field_file_stem(series_.number()) + "-field.png";
  try {
    write_field_png(series_.settings().folder / name, p.machine.field_view, d.field_picture_width,
                    d.field_picture_height);
  } catch (const SystemError& error) {
    report(p, std::string(error.message()) + ": " + name + " not written");
  }
}

void RunExport::report(Program& p, const std::string& message) {
  show_plot_notice(p.machine.screen, message);
}

}  // namespace flowsim
