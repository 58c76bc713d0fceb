// The output listing: screen, printer, PRT advance and the printer's faults.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "display/cell_template.hpp"
#include "display/display_bench.hpp"
#include "display/listings.hpp"

namespace flowsim {
namespace {

using testing::DisplayBench;
using testing::plotted_problem;

const std::string kOutputHeading = std::string(18, ' ') +
                                   "\x0E"
                                   "ZEFO OUTPUT";

class OutputListingTest : public ::testing::Test {
 protected:
  // 2 x 2 cells: 16 cell lines, with a value of every kind in them.
  void SetUp() override {
    s = plotted_problem(2, 2).state();
    s.TIME = 0.75f;
    s.CYCLE = 3;
    s.ITER = 17;
    s.PRT = 0.5f;
    s.PRTDT = 0.5f;
    s.HDCPY = "Y";
    const Real values[] = {0, 1, -1, 0.5f, 12.5f, -0.0123f, 1e10f, 1.125f, 9.995f, 3e-5f};
    int k = 0;
    for (int I = 1; I <= 4; ++I)
      for (int J = 1; J <= 4; ++J) {
        s.U(I, J) = values[k++ % 10];
        s.V(I, J) = values[k++ % 10];
        s.P(I, J) = values[k++ % 10];
      }
    s.P(4, 4) = std::numeric_limits<Real>::infinity();
    bench.machine.screen.set_graphics_mode();
    bench.machine.clock.set_zero();
  }
  void list() { output_listing(bench.machine, s, bench.display); }
  std::string row(int r) const {
    const std::string text = bench.machine.screen.row_text(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  DisplayBench bench;
  SimulationState s;
};

TEST_F(OutputListingTest, ScreenListing) {
  list();
  EXPECT_EQ(row(1), "");  // the line " "
  EXPECT_EQ(row(2), "TIME= .75  CYCLE= 3  ITER= 17  CPU T=00:00:00");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(bench.machine.screen.row_text(4).substr(0, 36), " I   J    U           V           P ");
  EXPECT_EQ(row(5), " 1   1   0.00E+00   1.00E+00  -1.00E+00");
  EXPECT_EQ(row(6), " 1   2   5.00E-01   1.25E+01  -1.23E-02");
  EXPECT_EQ(row(20), " 4   4  -1.23E-02   1.00E+10   INF");
  EXPECT_EQ(row(21), "");
  testing::expect_golden("output_listing_screen.txt", bench.machine.screen.text_dump());
}

TEST_F(OutputListingTest, ClearsThePlotFirstAfterAPause) {
  bench.machine.screen.rectangle(50, 315, 440, 184, 3);
  bench.machine.screen.locate(20, 60);
  bench.machine.screen.print("(O)ptions");
  list();
  EXPECT_EQ(bench.machine.screen.pixel(440, 250), 0);
  EXPECT_EQ(bench.machine.screen.row_text(20).substr(59, 9), "         ");
  EXPECT_GE(bench.front_end.pauses, 1);
  EXPECT_GT(bench.front_end.paused.count(), 0);
}

TEST_F(OutputListingTest, PrinterListingExactBytes) {
  list();
  const std::string bytes = bench.printed();
  EXPECT_EQ(bytes.substr(0, 37), " \r\n" + kOutputHeading + "\r\n\r\n");
  // The printer's time line has zone steps and "  CPU T=", its heading one
  // blank less before V and before P than the screen's.
  EXPECT_NE(bytes.find("\r\nTIME= .75     CYCLE= 3      ITER= 17   CPU T=00:00:00\r\n"
                       " I   J    U          V          P\r\n"
                       " 1   1   0.00E+00   1.00E+00  -1.00E+00\r\n"),
            std::string::npos);
  testing::expect_golden("output_listing_printer.txt", bytes);
}

TEST_F(OutputListingTest, CellsGoColumnByColumn) {
  list();
  const std::string bytes = bench.printed();
  std::size_t at = 0;
  for (int I = 1; I <= 4; ++I)
    for (int J = 1; J <= 4; ++J) {
      const std::string start =
          "\r\n" + std::string(1, ' ') + std::to_string(I) + "   " + std::to_string(J) + "  ";
      const std::size_t found = bytes.find(start, at);
      ASSERT_NE(found, std::string::npos) << I << "," << J;
      at = found + 1;
    }
  EXPECT_EQ(bytes.find(" 5   1", 0), std::string::npos);
}

TEST_F(OutputListingTest, AdvancesPrtByOneInterval) {
  s.TIME = 3;  // more than one interval behind: the next listings catch up
  list();
  EXPECT_EQ(s.PRT, 1.0f);
  list();
  EXPECT_EQ(s.PRT, 1.5f);
}

TEST_F(OutputListingTest, TimeAfterThePressureLimit) {
  s.TIME = 1e10f;
  list();
  EXPECT_EQ(row(2).substr(0, 12), "TIME= 1E+10 ");
  EXPECT_NE(bench.printed().find("TIME= 1E+10   CYCLE="), std::string::npos);
}

TEST_F(OutputListingTest, PrinterCopyUnlessHdcpyIsExactlyN) {
  const struct {
    const char* HDCPY;
    bool printed;
  } cases[] = {{"N", false}, {"Y", true}, {"y", true}, {"n", true}, {"", true}, {"N ", true}};
  for (const auto& c : cases) {
    DisplayBench fresh;
    s.HDCPY = c.HDCPY;
    output_listing(fresh.machine, s, fresh.display);
    EXPECT_EQ(!fresh.printed().empty(), c.printed) << "HDCPY '" << c.HDCPY << "'";
    EXPECT_EQ(fresh.machine.screen.row_text(4).substr(0, 3), " I ") << "the screen always lists";
  }
}

TEST_F(OutputListingTest, PrintsAfterEarlierOutputLikePaperThatGoesOn) {
  list();
  const std::string first = bench.printed();
  list();
  EXPECT_EQ(bench.printed().substr(0, first.size()), first);
  EXPECT_EQ(bench.printed().size(), 2 * first.size());
}

TEST(OutputListing, LongListingScrollsAndKeepsItsLastLines) {
  DisplayBench bench;
  SimulationState s = plotted_problem(10, 10).state();  // 12 x 12 = 144 cell lines
  bench.machine.screen.set_graphics_mode();
  output_listing(bench.machine, s, bench.display);
  const Screen& screen = bench.machine.screen;
  // 148 lines: rows 1 to 24 show lines 125 to 148, the cells (11,1) to (12,12).
  EXPECT_EQ(screen.row_text(1).substr(0, 6), "11   1");
  EXPECT_EQ(screen.row_text(13).substr(0, 6), "12   1");
  EXPECT_EQ(screen.row_text(24).substr(0, 39), "12  12   0.00E+00   0.00E+00   0.00E+00");
  EXPECT_EQ(screen.row_text(25), std::string(80, ' '));

  // The same screen, pixel for pixel, as writing every line and scrolling.
  DisplayBench reference;
  Screen& all = reference.machine.screen;
  all.set_graphics_mode();
  all.print_line(" ");
  all.print_line("TIME= 0  CYCLE= 0  ITER= 0  CPU T=" + bench.machine.clock.read());
  all.print_line(" ");
  all.print_line(" I   J    U           V           P");
  for (int I = 1; I <= 12; ++I)
    for (int J = 1; J <= 12; ++J)
      all.print_line(cell_line(I, J, 0, 0, 0));
  EXPECT_EQ(screen.text_dump(), all.text_dump());
  EXPECT_TRUE(screen.pixels() == all.pixels());
  EXPECT_EQ(screen.cursor_row(), all.cursor_row());
  EXPECT_EQ(screen.cursor_col(), all.cursor_col());
}

// An index of 100 or more used to be written "%100", shifting its line; a
// grid whose indices reach 100 now gets index columns wide enough for all.
TEST(OutputListing, IndexOfThreeDigitsWidensTheIndexColumns) {
  DisplayBench bench;
  SimulationState s = plotted_problem(98, 1).state();  // I runs to ILAST + 1 = 100
  s.HDCPY = "Y";
  s.U(100, 3) = 2;
  output_listing(bench.machine, s, bench.display);
  const std::string bytes = bench.printed();
  EXPECT_NE(bytes.find("\r\n  I    J    U          V          P\r\n  1    1   0.00E+00"),
            std::string::npos);
  EXPECT_NE(bytes.find("\r\n 99    3   0.00E+00"), std::string::npos);
  EXPECT_NE(bytes.find("\r\n100    1   0.00E+00   0.00E+00   0.00E+00\r\n"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\r\n100    3   2.00E+00   0.00E+00   0.00E+00\r\n"));
  EXPECT_EQ(bench.machine.screen.row_text(24).substr(0, 42),
            "100    3   2.00E+00   0.00E+00   0.00E+00 ");
  // One index short of 100: the exact two-character layout.
  DisplayBench narrow;
  SimulationState t = plotted_problem(97, 1).state();
  output_listing(narrow.machine, t, narrow.display);
  EXPECT_EQ(narrow.machine.screen.row_text(24).substr(0, 40),
            "99   3   0.00E+00   0.00E+00   0.00E+00 ");
}

struct PrinterFault {
  const char* name;
  const char* path;  // relative paths are in a scratch folder
};

class OutputListingFault : public ::testing::TestWithParam<PrinterFault> {};

TEST_P(OutputListingFault, ShowsTheMessageSwitchesPrintingOffAndGoesOn) {
  testing::ScratchDir dir;
  const Font font = Font::load_default();
  testing::TestFrontEnd front_end;
  const std::string path = GetParam().path;
  Machine machine{front_end, font, path.starts_with("/") ? path : (dir / path).string()};
  DisplayState display;
  SimulationState s = plotted_problem(2, 2).state();
  s.HDCPY = "Y";
  machine.screen.set_graphics_mode();
  machine.screen.set_color(14, 0);
  output_listing(machine, s, display);
  EXPECT_TRUE(display.printer_off);
  EXPECT_EQ(machine.screen.row_text(21).substr(0, 15), "Device timeout ");
  EXPECT_EQ(machine.screen.cell(21, 1).fg, 12);
  EXPECT_EQ(machine.screen.foreground(), 14) << "the listing's colour is left as it was";
  EXPECT_EQ(s.PRT, 2.0f);
  const int pauses = front_end.pauses;
  // The next listing goes to the screen alone, without the message.
  output_listing(machine, s, display);
  EXPECT_EQ(machine.screen.row_text(21), std::string(80, ' '));
  EXPECT_EQ(front_end.pauses, pauses + 1) << "only the pause before the listing";
  EXPECT_EQ(s.PRT, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Printer, OutputListingFault,
                         ::testing::Values(PrinterFault{"CannotBeOpened",
                                                        "no-such-folder/PRINTER.TXT"},
                                           PrinterFault{"CannotBeWritten", "/dev/full"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flowsim
