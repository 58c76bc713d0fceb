#include "driver/run_export.hpp"

#include "display/plot.hpp"

namespace flowsim {

void RunExport::at(Program& p, RunMoment moment) {
  if (moment == RunMoment::kRunStart)
    series_.begin_run();
  // A loop that ended at a plot has its last fields written already.
  if (moment == RunMoment::kLoopEnd && series_.written_at(p.sim))
    return;
  for (const std::string& message : series_.write(p.sim))
    report(p, message);
}

void RunExport::report(Program& p, const std::string& message) {
  show_plot_notice(p.machine.screen, message);
}

}  // namespace flowsim
