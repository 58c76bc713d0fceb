// The listings: every input variable on the printer at the start of a run,
// and at each listing time the cells' I, J, U, V and P on the screen and the
// printer.
//
// Numbers are written in the number form, items of a printer line separated by
// zone steps, and cell lines by the cell template. A printer line is written
// whole however long it is: the printer is a file, and a line broken at 80
// columns would no longer read as one line of the listing.
#include "display/listings.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "display/cell_template.hpp"
#include "display/number_form.hpp"

namespace flowsim {
namespace {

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
// run. On the plot (the input listing follows it) the message goes into the
// panel; after the screen listing it is the listing's next line.
void printer_fault(Machine& machine, DisplayState& d, const SystemError& error, bool on_plot) {
  Screen& screen = machine.screen;
  const int fg = screen.foreground();
  const int bg = screen.background();
  screen.set_color(12, 0);
  if (on_plot) {
    screen.locate(22, 60);
    screen.show_cursor(false);
  }
  screen.print_line(error.message());
  screen.set_color(fg, bg);
  d.printer_off = true;
  machine.pause(kFaultNotice);
}

void print_lines(Machine& machine, DisplayState& d, const std::vector<std::string>& lines,
                 bool on_plot) {
  try {
    for (const std::string& line : lines)
      machine.printer.write_line(line);
  } catch (const SystemError& error) {
    printer_fault(machine, d, error, on_plot);
  }
}

void cell_lines(const SimulationState& s, std::vector<std::string>& lines) {
  const int ilast = loop_last(static_cast<Real>(Wide{s.ILAST} + 1));
  const int jlast = loop_last(static_cast<Real>(Wide{s.JLAST} + 1));
  for (int I = 1; I <= ilast; ++I) {
    for (int J = 1; J <= jlast; ++J)
      lines.push_back(cell_line(I, J, s.U(I, J), s.V(I, J), s.P(I, J)));
  }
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
  print_lines(machine, d, lines, true);
}

void output_listing(Machine& machine, SimulationState& s, DisplayState& d) {
  Screen& screen = machine.screen;
  machine.pause(kPlotGlance);

  std::vector<std::string> cells;
  cell_lines(s, cells);

  // The screen listing clears the plot and scrolls; only its last lines stay
  // in view. The next plot redraws the whole screen.
  screen.clear();
  screen.print_line(" ");
  screen.print_line(item("TIME=", s.TIME) + item(" CYCLE=", s.CYCLE) + item(" ITER=", s.ITER) +
                    " CPU T=" + machine.clock.read());
  screen.print_line(" ");
  screen.print_line(" I   J    U           V           P");
  for (const std::string& line : cells)
    screen.print_line(line);

  s.PRT = static_cast<Real>(Wide{s.PRT} + Wide{s.PRTDT});

  if (s.HDCPY == "N" || d.printer_off)
    return;
  std::vector<std::string> lines = {
      " ",
      heading("ZEFO OUTPUT"),
      "",
      // The clock is read again for the printer; it can differ from the screen's.
      zoned({item("TIME=", s.TIME), item("CYCLE=", s.CYCLE), item("ITER=", s.ITER)}) +
          "  CPU T=" + machine.clock.read(),
      " I   J    U          V          P",
  };
  lines.insert(lines.end(), cells.begin(), cells.end());
  print_lines(machine, d, lines, false);
}

}  // namespace flowsim
