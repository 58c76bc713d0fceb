#include "driver/restart_file.hpp"

#include <algorithm>
#include <chrono>

#include "core/errors.hpp"
#include "core/number_form.hpp"
#include "platform/files.hpp"
#include "solver/derived_fields.hpp"

namespace flowsim {

std::string restart_record(Real I, Real J, Real U, Real V, Real P) {
  return number_form(I) + number_form(J) + number_form(U) + number_form(V) + number_form(P) +
         "\r\n";
}

void write_restart(const SimulationState& s) {
  write_restart(s, kRestartFile);
}

void write_restart(const SimulationState& s, const std::filesystem::path& file) {
  SafeFileWriter out(file.parent_path(), file.filename().string());
  const int ilast = loop_last(s.ILAST), jlast = loop_last(s.JLAST);
  for (int I = 1; I <= ilast + 1; ++I) {
    for (int J = 1; J <= jlast + 1; ++J) {
      // A solid cell is written at rest: the mirrored values its faces hold
      // in the run are made again by the boundary pass from the fluid ones.
      const ShownCell cell = shown_cell(s, I, J);
      out.write(restart_record(static_cast<Real>(I), static_cast<Real>(J), cell.U, cell.V, cell.P));
    }
  }
  out.commit();
}

RestartReadResult read_restart_items(ItemReader& in, SimulationState& s) {
  Field2D U = s.U, V = s.V, P = s.P;
  RestartReadResult result;
  while (!in.at_end()) {
    const Real I = in.read_number();
    const Real J = in.read_number();
    const Real u = in.read_number();
    const Real v = in.read_number();
    const Real p = in.read_number();
    ++result.records;
    const long i = round_half_even(I), j = round_half_even(J);
    result.IBAR = std::max(result.IBAR, i - 2);
    result.JBAR = std::max(result.JBAR, j - 2);
    // A file written for a larger grid names cells these arrays do not have.
    if (i < 0 || j < 0 || i > U.idim() || j > U.jdim()) {
      ++result.skipped;
      continue;
    }
    U(static_cast<int>(i), static_cast<int>(j)) = u;
    V(static_cast<int>(i), static_cast<int>(j)) = v;
    P(static_cast<int>(i), static_cast<int>(j)) = p;
  }
  s.U = std::move(U);
  s.V = std::move(V);
  s.P = std::move(P);
  return result;
}

std::string skipped_records_text(const RestartReadResult& result) {
  return std::to_string(result.skipped) + " records skipped, for " + std::to_string(result.IBAR) +
         " x " + std::to_string(result.JBAR) + " cells";
}

std::string restart_grid_note(const RestartReadResult& result) {
  return "Likely cause: the restart data are for " + std::to_string(result.IBAR) + " x " +
         std::to_string(result.JBAR) + " cells";
}

RestartReadResult read_restart(SimulationState& s) {
  ItemReader in(kRestartFile);
  return read_restart_items(in, s);
}

RestartReadResult read_restart(SimulationState& s, const std::filesystem::path& file) {
  ItemReader in = ItemReader::from_path(file);
  return read_restart_items(in, s);
}

void save_restart_with_report(Program& p) {
  Screen& screen = p.machine.screen;
  // Fields that overflowed would be written as NAN and INF texts that no
  // restart can read back, over the file of an earlier, good run.
  if (!fields_finite(p.sim)) {
    screen.locate(1, 1);
    screen.print_line("Fields not finite: restart data not saved");
    return;
  }
  try {
    write_restart(p.sim);
    screen.locate(1, 1);
    screen.print_line("Restart data saved in file RESTART.DAT");
  } catch (const SystemError& error) {
    screen.locate(1, 1);
    screen.print_line(std::string(error.message()) + ": restart data not saved");
  }
}

bool read_restart_with_report(Program& p) {
  Machine& m = p.machine;
  try {
    const RestartReadResult result = read_restart(p.sim);
    if (result.skipped > 0) {
      p.flags.restart_note = restart_grid_note(result);
      m.screen.print_line(skipped_records_text(result));
      m.pause(std::chrono::milliseconds(1500));
    }
    return true;
  } catch (const SystemError& error) {
    m.screen.print_line(error.message());
    m.beep();
    m.pause(std::chrono::milliseconds(1500));
    return false;
  }
}

}  // namespace flowsim
