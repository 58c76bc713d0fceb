#include "driver/run_export.hpp"

#include <algorithm>
#include <cmath>

#include "core/errors.hpp"
#include "display/plot.hpp"
#include "platform/field_picture.hpp"

namespace flowsim {

// The first k whose multiple k*T lies beyond `time`. Each moment's k*T is
// computed afresh from the whole number k, never summed from the last one,
// so no error gathers over a long run; and as T is a single-precision number
// (24 significant bits), k*T is exact in double for every k below 2^29, so
// the comparison with TIME, exact in double too, is exact.
std::int64_t multiple_after(Wide time, Wide every) {
  // From 2^53 on a double no longer counts whole numbers: TIME is then so
  // far beyond T that each cycle passes a multiple, and k stays there.
  constexpr Wide kMost = 9007199254740992.0;
  const Wide quotient = std::floor(time / every);
  if (!(quotient < kMost))
    return static_cast<std::int64_t>(kMost);
  std::int64_t k = static_cast<std::int64_t>(std::max(quotient, -kMost)) + 1;
  // The quotient is rounded, so k may be one off either way.
  while (static_cast<Wide>(k - 1) * every > time)
    --k;
  while (static_cast<Wide>(k) * every <= time)
    ++k;
  return k;
}

void RunExport::resume(Program& p, const Position& at) {
  series_.set_position(at.series);
  next_ = at.next;
  hook_series_reports(p);
}

void RunExport::hook_series_reports(Program& p) {
  // The probes and the forces write into the same folder, and a write of
  // theirs that fails is told as a failed field file is, while the run
  // goes on.
  p.probes.report = [this, &p](const std::string& message) { report(p, message); };
  p.forces.report = p.heat.report = p.probes.report;
}

void RunExport::at(Program& p, RunMoment moment) {
  const Wide every = series_.settings().every;
  switch (moment) {
    case RunMoment::kRunStart:
      series_.begin_run();
      hook_series_reports(p);
      break;
    case RunMoment::kBetweenCycles:
      return;
    case RunMoment::kPlot:
      // With an interval of its own the export leaves the plots alone: the
      // two kinds of moment would interleave in one series.
      if (every > 0)
        return;
      break;
    case RunMoment::kCycle:
      // A cycle at the iteration limit ends the loop, and the loop's end
      // writes its fields at the TIME it reached.
      if (every == 0 || p.sim.NOCONV == 1 || Wide{p.sim.TIME} < static_cast<Wide>(next_) * every)
        return;
      break;
    case RunMoment::kLoopEnd:
      // A loop that ended at an exported moment has its last fields written.
      if (series_.written_at(p.sim))
        return;
      break;
  }
  // A loop stopped at the iteration limit: its last fields are those of the
  // cycle that reached the limit, at the TIME that cycle had reached.
  const bool at_limit = moment == RunMoment::kLoopEnd && p.flags.nonconverged_cycle;
  const Real time = at_limit ? p.flags.nonconverged_time : p.sim.TIME;
  for (const std::string& message : series_.write(p.sim, time))
    report(p, message);
  write_field_picture(p);
  // However many multiples the moment passed, the next one lies beyond it:
  // at most one moment per cycle. A Continue goes on from there.
  if (every > 0)
    next_ = multiple_after(time, every);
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
