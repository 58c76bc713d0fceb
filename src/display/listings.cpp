// The listings: every input variable on the printer at the start of a run,
// and at each listing time the cells' I, J, U, V and P on the screen and the
// printer.
//
// Numbers are written in the number form, items of a printer line separated by
// zone steps, and cell lines by the cell template. A printer line is written
// whole however long it is: the printer is a file, and a line broken at 80
// columns would no longer read as one line of the listing.
#include "display/listings.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/number_form.hpp"
#include "display/cell_template.hpp"
#include "solver/derived_fields.hpp"

namespace flowsim {
namespace {

// The line of cell (I,J). A solid cell is listed at rest, as the restart file
// writes it: the values its faces hold in the run are the mirrors the
// boundary pass makes for the fluid beside it.
std::string listed_cell(const SimulationState& s, int I, int J, int width) {
  const ShownCell cell = shown_cell(s, I, J);
  return cell_line(I, J, cell.U, cell.V, cell.P, width);
}

// The pause before the screen listing clears the plot, so that the plot can be
// seen for a moment even when a listing follows every plot.
constexpr std::chrono::milliseconds kPlotGlance{500};
// How long the printer's error message stays readable before the run goes on.
constexpr std::chrono::milliseconds kFaultNotice{2000};

constexpr char kDoubleWidth = 14;  // printer control byte: double-width print for this line

std::string heading(std::string_view title) {
  return std::string(18, ' ') + kDoubleWidth + std::string(title);
}

// Label and value, in the number form; the building block of the listing lines.
std::string item(std::string_view label, Real value) {
  return std::string(label) + number_form(value);
}
std::string item(std::string_view label, Int16 value) {
  return std::string(label) + number_form(value);
}
std::string item(std::string_view label, Int32 value) {
  return std::string(label) + number_form(value);
}

// The items of one printer line, separated by zone steps.
std::string zoned(std::initializer_list<std::string> items) {
  std::string line;
  bool first = true;
  for (const std::string& text : items) {
    if (!first)
      zone_step(line);
    line += text;
    first = false;
  }
  return line;
}

// Shows the printer's error message and turns printing off for the rest of the
// run. On the plot (the input listing follows it) the message stands under the
// frame; after the screen listing it is the listing's next line.
void printer_fault(Machine& machine, DisplayState& d, const SystemError& error, bool on_plot) {
  Screen& screen = machine.screen;
  if (on_plot) {
    show_plot_notice(screen, error.message());
  } else {
    const int fg = screen.foreground();
    const int bg = screen.background();
    screen.set_color(12, 0);
    screen.print_line(error.message());
    screen.set_color(fg, bg);
  }
  d.printer_off = true;
  machine.pause(kFaultNotice);
}

}  // namespace

void input_listing(Machine& machine, const SimulationState& s, DisplayState& d) {
  if (d.printer_off)
    return;
  // Walls in the order left, right, bottom, top, each with its velocity and pressure.
  const std::vector<std::string> lines = {
      heading("ZEFO INPUT"),
      "",
      zoned({item("IBAR=", s.IBAR), item("JBAR=", s.JBAR), item("DELX=", s.DELX),
             item("DELY=", s.DELY)}),
      zoned({item("CYL=", s.CYL), item("NU=", s.NU), item("GX=", s.GX), item("GY=", s.GY)}),
      zoned({item("WL=", s.WL), item("VLB=", s.VLB), item("PBL=", s.PBL)}),
      zoned({item("WR=", s.WR), item("VRB=", s.VRB), item("PBR=", s.PBR)}),
      zoned({item("WB=", s.WB), item("UBB=", s.UBB), item("PBB=", s.PBB)}),
      zoned({item("WT=", s.WT), item("UTB=", s.UTB), item("PBT=", s.PBT)}),
      zoned({item("ALPHA=", s.ALPHA), item("OMG=", s.OMG), item("EPSI=", s.EPSI),
             "HDCPY=" + s.HDCPY}),
      zoned({item("UI=", s.UI), item("VI=", s.VI), item("VELMX=", s.VELMX)}),
      zoned({item("DELT=", s.DELT), item("TWFIN=", s.TWFIN), item("PLTDT=", s.PLTDT),
             item("PRTDT=", s.PRTDT)}),
      "",
      "",
  };
  try {
    for (const std::string& line : lines)
      machine.printer.write_line(line);
  } catch (const SystemError& error) {
    printer_fault(machine, d, error, true);
  }
}

void output_listing(Machine& machine, SimulationState& s, DisplayState& d) {
  Screen& screen = machine.screen;
  machine.pause(kPlotGlance);

  const int ilast = loop_last(static_cast<Real>(Wide{s.ILAST} + 1));
  const int jlast = loop_last(static_cast<Real>(Wide{s.JLAST} + 1));
  // Index fields of two characters while every index fits them, wider for
  // grids whose indices reach 100, instead of the "%" overflow.
  const int width = index_field_width(std::max(ilast, jlast));

  // The screen listing clears the plot and scrolls without a wait, so only its
  // last 24 lines stay in view (the next plot redraws the whole screen). Lines
  // that would scroll away unseen are not written: no line is wider than the
  // screen, so the screen ends exactly as if they had been, and the listing of
  // a large grid stays quick.
  const long lines = 4 + static_cast<long>(std::max(ilast, 0)) * std::max(jlast, 0);
  const long first_in_view = std::max(0L, lines - (Screen::kRows - 1));
  long line = 0;
  auto in_view = [&] { return line++ >= first_in_view; };
  screen.clear();
  if (in_view())
    screen.print_line(" ");
  if (in_view())
    screen.print_line(item("TIME=", s.TIME) + item(" CYCLE=", s.CYCLE) + item(" ITER=", s.ITER) +
                      " CPU T=" + machine.clock.read());
  if (in_view())
    screen.print_line(" ");
  if (in_view())
    screen.print_line(index_heading(width, "    U           V           P"));
  for (int I = 1; I <= ilast; ++I) {
    for (int J = 1; J <= jlast; ++J) {
      if (in_view())
        screen.print_line(listed_cell(s, I, J, width));
    }
  }

  s.PRT = static_cast<Real>(Wide{s.PRT} + Wide{s.PRTDT});

  if (s.HDCPY == "N" || d.printer_off)
    return;
  Printer& printer = machine.printer;
  try {
    printer.write_line(" ");
    printer.write_line(heading("ZEFO OUTPUT"));
    printer.write_line();
    // The clock is read again for the printer; it can differ from the screen's.
    printer.write_line(
        zoned({item("TIME=", s.TIME), item("CYCLE=", s.CYCLE), item("ITER=", s.ITER)}) +
        "  CPU T=" + machine.clock.read());
    printer.write_line(index_heading(width, "    U          V          P"));
    for (int I = 1; I <= ilast; ++I) {
      for (int J = 1; J <= jlast; ++J)
        printer.write_line(listed_cell(s, I, J, width));
    }
  } catch (const SystemError& error) {
    printer_fault(machine, d, error, false);
  }
}

}  // namespace flowsim
