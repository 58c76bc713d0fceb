// The input listing on the printer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "display/display_bench.hpp"
#include "display/listings.hpp"

namespace flowsim {
namespace {

using testing::DisplayBench;

// The lid-driven cavity of 10 x 10 cells of 0.1.
SimulationState cavity() {
  SimulationState s = testing::plotted_problem(10, 10).cells(0.1f, 0.1f).state();
  s.CYL = 0;
  s.NU = 0.01f;
  s.GX = 0;
  s.GY = -9.81f;
  s.WL = 2;
  s.WR = 2;
  s.WB = 2;
  s.WT = 2;
  s.UTB = 1;
  s.PBT = 0.5f;
  s.VLB = -0.25f;
  s.ALPHA = 0.3f;
  s.OMG = 1.7f;
  s.EPSI = 0.001f;
  s.HDCPY = "Y";
  s.UI = 0;
  s.VI = 0;
  s.VELMX = 1;
  s.DELT = 0.01f;
  s.TWFIN = 1;
  s.PLTDT = 0.1f;
  s.PRTDT = 0.5f;
  return s;
}

// The printer's lines, each with its CR LF removed; fails on a bare LF.
std::vector<std::string> printed_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated line at byte " << start;
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines)
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  return lines;
}

TEST(InputListing, ExactBytes) {
  DisplayBench bench;
  input_listing(bench.machine, cavity(), bench.display);
  testing::expect_golden("input_listing.txt", bench.printed());
}

TEST(InputListing, HeadingAndLineLayout) {
  DisplayBench bench;
  input_listing(bench.machine, cavity(), bench.display);
  const std::string bytes = bench.printed();
  EXPECT_EQ(bytes.substr(0, 33), std::string(18, ' ') +
                                     "\x0E"
                                     "ZEFO INPUT\r\n\r\n");
  const std::vector<std::string> lines = printed_lines(bytes);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[12], "");
  // Zone steps: IBAR from column 1, JBAR from 15, DELX from 29, DELY from 43.
  EXPECT_EQ(lines[2], "IBAR= 10      JBAR= 10      DELX= .1      DELY= .1 ");
  EXPECT_EQ(lines[2].find("JBAR="), 14u);
  EXPECT_EQ(lines[2].find("DELX="), 28u);
  EXPECT_EQ(lines[2].find("DELY="), 42u);
  EXPECT_EQ(lines[3], "CYL= 0        NU= .01       GX= 0         GY=-9.81 ");
  // Walls in the order left, right, bottom, top, as integers.
  EXPECT_EQ(lines[4], "WL= 2         VLB=-.25      PBL= 0 ");
  EXPECT_EQ(lines[5].substr(0, 4), "WR= ");
  EXPECT_EQ(lines[6].substr(0, 4), "WB= ");
  EXPECT_EQ(lines[7], "WT= 2         UTB= 1        PBT= .5 ");
  EXPECT_EQ(lines[8], "ALPHA= .3     OMG= 1.7      EPSI= .001    HDCPY=Y");
  EXPECT_EQ(lines[9], "UI= 0         VI= 0         VELMX= 1 ");
  EXPECT_EQ(lines[10], "DELT= .01     TWFIN= 1      PLTDT= .1     PRTDT= .5 ");
}

TEST(InputListing, ItemLongerThanItsZoneMovesTheNextToTheZoneAfter) {
  DisplayBench bench;
  SimulationState s = cavity();
  s.DELT = -12345678.0f;  // "DELT=-1.234568E+07 " is 19 characters
  s.TWFIN = 1.5e-20f;
  s.PLTDT = 1234.567f;
  s.PRTDT = 0;
  input_listing(bench.machine, s, bench.display);
  const std::vector<std::string> lines = printed_lines(bench.printed());
  ASSERT_EQ(lines.size(), 13u);
  // TWFIN at 29 (one zone skipped); "TWFIN= 1.5E-20 " ends just before 44,
  // so PLTDT is at 57; "PLTDT= 1234.567 " runs to 72, so PRTDT is at 85: the
  // line is written whole, beyond 80 columns.
  EXPECT_EQ(lines[10].substr(0, 57), "DELT=-1.234568E+07          TWFIN= 1.5E-20              P");
  EXPECT_EQ(lines[10].find("PLTDT="), 56u);
  EXPECT_EQ(lines[10].find("PRTDT="), 84u);
  EXPECT_EQ(lines[10].substr(56), "PLTDT= 1234.567             PRTDT= 0 ");
}

TEST(InputListing, PrinterThatCannotBeOpenedIsReportedAndSwitchedOff) {
  testing::ScratchDir dir;
  const Font font = Font::load_default();
  testing::TestFrontEnd front_end;
  Machine machine{front_end, font, dir / "no-such-folder" / "PRINTER.TXT"};
  DisplayState display;
  machine.screen.set_graphics_mode();
  machine.screen.set_color(14, 0);
  input_listing(machine, cavity(), display);
  EXPECT_TRUE(display.printer_off);
  EXPECT_EQ(machine.screen.row_text(24).substr(0, 15), "Device timeout ");
  EXPECT_EQ(machine.screen.cell(24, 1).fg, 12);
  EXPECT_EQ(machine.screen.foreground(), 14);
  EXPECT_GT(front_end.paused.count(), 0) << "the message stays readable a moment";
}

TEST(InputListing, NothingIsPrintedOnceThePrinterIsOff) {
  DisplayBench bench;
  bench.display.printer_off = true;
  input_listing(bench.machine, cavity(), bench.display);
  EXPECT_EQ(bench.printed(), "");
}

}  // namespace
}  // namespace flowsim
