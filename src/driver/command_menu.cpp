// The command menu over the plot screen's command area, and the Continue
// dialogue that asks for a new end time and new display factors.
#include <string>

#include "core/numbers.hpp"

#include "core/number_form.hpp"
#include "driver/program.hpp"
#include "driver/restart_file.hpp"
#include "setup/setup_check.hpp"

namespace flowsim {
namespace {

constexpr const char* kMultigridHint =
    "For grids this large, run flowsim with --pressure=multigrid";

void write_at(Screen& screen, int row, int col, std::string_view text) {
  screen.locate(row, col);
  screen.print_line(text);
}

// A run that stopped because the pressure iteration reached its limit says
// so once, in row 1, where the next write to row 1 replaces it.
// Fields that are no longer finite numbers say so instead: the run is
// unstable, and no pressure method can mend that.
void nonconvergence_note(Program& p) {
  if (!p.flags.nonconverged_cycle && !p.flags.nonfinite_cycle)
    return;
  Screen& screen = p.machine.screen;
  const int fg = screen.foreground(), bg = screen.background();
  screen.set_color(12, 0);
  if (p.flags.nonfinite_cycle) {
    write_at(screen, 1, 1, nonfinite_text(*p.flags.nonfinite_cycle));
    if (*p.flags.nonfinite_cycle == 1 && !p.flags.restart_note.empty())
      write_at(screen, 2, 1, p.flags.restart_note);
  } else {
    write_at(screen, 1, 1,
             "Pressure iteration did not converge in cycle " +
                 std::to_string(*p.flags.nonconverged_cycle) +
                 " (ITER = " + std::to_string(p.sim.ITER) + ")");
    if (const char* hint = menu_nonconvergence_hint(p))
      write_at(screen, 2, 1, hint);
  }
  screen.set_color(fg, bg);
  p.flags.nonconverged_cycle.reset();
  p.flags.nonfinite_cycle.reset();
}

void continue_dialogue(Program& p) {
  Machine& m = p.machine;
  Screen& screen = m.screen;
  SimulationState& s = p.sim;
  screen.set_color(12, 0);
  screen.locate(1, 1);
  s.TWFIN = m.numeric_entry("To CONTINUE: provide a new ending time, TWFIN = ");
  // An end time that TIME cannot reach (it stops growing before it, as after
  // the placeholder 1E10 of a cycle at the iteration limit, or at 2^24 with
  // DELT = 1) would keep the loop going for ever: it is asked for again.
  const Real stop = time_stops_growing(s.TIME, s.DELT);
  bool refused = false;
  while (stop < s.TWFIN) {
    refused = true;
    write_at(screen, 2, 1,
             "TWFIN cannot be reached: TIME stops growing at" + number_form(stop) +
                 std::string(20, ' '));
    write_at(screen, 1, 1, std::string(79, ' '));
    screen.locate(1, 1);
    s.TWFIN = m.numeric_entry("To CONTINUE: provide a new ending time, TWFIN = ");
  }
  if (refused)
    write_at(screen, 2, 1, std::string(79, ' '));
  write_at(screen, 1, 50, std::string(20, ' '));
  screen.set_color(10, 0);
  write_at(screen, 2, 1,
           "The current COLOR FACTOR is CF = " + number_form(s.CF) + std::string(38, ' '));
  screen.locate(3, 1);
  s.CF = m.numeric_entry("ADJUST the COLOR FACTOR to CF = ");
  write_at(screen, 3, 33, std::string(36, ' '));
  screen.set_color(3, 0);
  write_at(screen, 1, 1, "Quorvane Library: Incompressible Fluid Flow Model");
  screen.set_color(11, 0);
  write_at(screen, 2, 1,
           "The current velocity vector length factor VELMAX = " + number_form(s.VELMX));
  write_at(screen, 2, 57, "  ");
  screen.locate(3, 1);
  s.VELMX = m.numeric_entry("ADJUST VELOCITY VECTOR LENGTH to VELMAX = ");
  write_at(screen, 3, 48, std::string(23, ' '));
  // An empty or zero factor keeps the one in force; a zero end time is taken
  // as it is, so Continue then computes one cycle.
  if (s.CF == 0)
    s.CF = p.flags.CFSAVE;
  if (s.VELMX == 0)
    s.VELMX = p.flags.VELMXSAVE;
}

}  // namespace

std::string fallback_text(Int32 cycle, long count) {
  std::string text = "Multigrid stopped at its limit in cycle " + std::to_string(cycle);
  if (count > 1)
    text += " (and " + std::to_string(count - 1) + " more)";
  return text + (count > 1 ? ": the setup's iteration took those cycles"
                           : ": the setup's iteration took the cycle");
}

std::string nonfinite_text(Int32 cycle) {
  return "Flow fields not finite in cycle " + std::to_string(cycle) +
         ": the run is unstable (check DELT, OMG)";
}

// The hint that follows the note of a run stopped at the iteration limit. A
// geometry that leaves the flow no way through stops every method, so it is
// named first. Else: the point iteration needs about 4 N sweeps to start a
// field at rest on a grid of N x N cells, against its limit of 299: from
// about 48 x 48 on the first cycle fails unless OMG is tuned closely (1.9 at
// 48, 1.97 at 64, none at 128), and the line iteration does no better. The
// note then names the method that starts such grids.
const char* nonconvergence_hint(const Program& p) {
  if (!p.flags.nonconverged_cycle || p.flags.nonfinite_cycle)
    return nullptr;
  // Restart data of another grid leave the fields of this one half made.
  if (p.flags.nonconverged_cycle == Int32{1} && !p.flags.restart_note.empty())
    return p.flags.restart_note.c_str();
  if (const char* blocked = blocked_flow_text(p.sim))
    return blocked;
  const bool needed = p.options.pressure == PressureMethod::kSetup &&
                      p.flags.nonconverged_cycle == Int16{1} &&
                      Wide{p.sim.IBAR} * p.sim.JBAR >= 48.0 * 48.0;
  return needed ? kMultigridHint : nullptr;
}

namespace {
// Whether the note offers the multigrid method: the setup's iteration stopped
// in the first cycle of a large grid through which the flow has a way.
bool multigrid_offered(const Program& p) {
  return nonconvergence_hint(p) == kMultigridHint;
}
}  // namespace

const char* menu_nonconvergence_hint(const Program& p) {
  return multigrid_offered(p) ? "For grids this large, press M to run again with multigrid"
                              : nonconvergence_hint(p);
}

MenuChoice command_menu(Program& p) {
  Screen& screen = p.machine.screen;
  // The note is told once, so the offer it makes is taken before it.
  const bool offer = multigrid_offered(p);
  nonconvergence_note(p);
  for (;;) {
    write_at(screen, 20, 60, "(E)nd           ");
    write_at(screen, 21, 60, "(C)ontinue");
    write_at(screen, 22, 60, "(S)ave");
    write_at(screen, 23, 60, "(A)lter");
    bool saved = false;
    while (!saved) {
      const std::string key = p.machine.wait_key();
      if (key == "E" || key == "e")
        return MenuChoice::kEnd;
      if (key == "S" || key == "s") {
        save_restart_with_report(p);
        saved = true;
      } else if (key == "A" || key == "a") {
        p.flags.ALTERED = 1;
        return MenuChoice::kAlter;
      } else if (key == "C" || key == "c") {
        continue_dialogue(p);
        return MenuChoice::kContinue;
      } else if (offer && (key == "M" || key == "m")) {
        p.options.given = PressureMethod::kMultigrid;
        choose_setup_pressure_method(p);
        return MenuChoice::kRunAgain;
      }
    }
  }
}

}  // namespace flowsim
