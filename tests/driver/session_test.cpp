// Whole sessions: the real program driven by key scripts through the headless
// front end, checking the screens by row and column and the files written.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/test_support.hpp"

namespace flowsim {
namespace {

using testing::flow_dat_with;
using testing::read_file;
using testing::run_headless;
using testing::ScratchDir;
using testing::snapshot_row;

// Through the setup with every value as loaded: Enter for the file, the
// seven pages, Enter at the save prompt.
const std::string kDefaultSetup = "<Enter><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><Enter>";

std::string row(const ScratchDir& dir, const std::string& snap, int r) {
  return snapshot_row(dir / "snaps" / (snap + ".txt"), r);
}

// Count of the lines of a file.
long lines_of(const std::filesystem::path& path) {
  const std::string bytes = read_file(path);
  return std::count(bytes.begin(), bytes.end(), '\n');
}

TEST(Session, TheTitleScreenSnapshotAndTheEndOfTheScript) {
  ScratchDir dir;
  const auto result = run_headless(dir.path(), "<Snap title><Space>");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.stderr_, "flowsim: key script ended while waiting for a key\n");
  const auto txt = dir / "snaps" / "title.txt";
  EXPECT_EQ(snapshot_row(txt, 5), "  QUORVANE LIBRARY                      ");
  EXPECT_EQ(
      snapshot_row(txt, 4), "    " + [] {
        std::string line;
        for (int i = 0; i < 30; ++i)
          line += "\u2550";
        return line;
      }() + "      ");
  EXPECT_EQ(snapshot_row(txt, 23), "    (Press space bar to continue)       ");
  EXPECT_TRUE(std::filesystem::exists(dir / "snaps" / "title.png"));
}

TEST(Session, OptionsAndTheirErrors) {
  ScratchDir dir;
  EXPECT_EQ(testing::run_flowsim(dir.path(), "--help").status, 0);
  EXPECT_EQ(testing::run_flowsim(dir.path(), "--version").status, 0);
  const auto unknown = testing::run_flowsim(dir.path(), "--bogus");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.stderr_.find("usage:"), std::string::npos);
  const auto bad_script = run_headless(dir.path(), "<Nope>");
  EXPECT_EQ(bad_script.status, 2);
  EXPECT_NE(bad_script.stderr_.find("<Nope>"), std::string::npos);
}

TEST(Session, RunSaveAlterGetRunEnd) {
  ScratchDir dir;
  testing::write_file(dir / "FLOW.DAT", flow_dat_with({{"TWFIN", "1"}}));
  // The second visit sets the end time to 0.25 on page 3, line 2.
  const std::string altered_setup =
      "<Enter><PgDn><PgDn><Down>C.25<Enter><PgDn><PgDn><PgDn><PgDn><PgDn><Enter>";
  const auto result =
      run_headless(dir.path(), "<Space>" + kDefaultSetup + "II<Snap end1>S<Snap saved>A" +
                                   altered_setup + "<Snap altered>GC<Snap got>cc<Snap end2>E");
  ASSERT_EQ(result.status, 0) << result.stderr_;
  EXPECT_EQ(row(dir, "end1", 5).substr(59, 9), "TIME = 1 ");
  EXPECT_EQ(row(dir, "end1", 6).substr(59, 11), "CYCLE= 128 ");
  EXPECT_EQ(row(dir, "saved", 1).substr(0, 38), "Restart data saved in file RESTART.DAT");
  EXPECT_EQ(row(dir, "saved", 20).substr(59, 5), "(E)nd");
  EXPECT_EQ(lines_of(dir / "RESTART.DAT"), 34 * 34);
  EXPECT_EQ(row(dir, "altered", 1).substr(0, 14), "ALTERED INPUT ");
  EXPECT_EQ(row(dir, "altered", 2).substr(0, 33), "(G)et restart data or (I)gnore?: ");
  // The first plot after Get shows the saved field: the same panel sums as the
  // last plot before the save, at a new start of time and cycles.
  EXPECT_EQ(row(dir, "got", 5).substr(59, 9), "TIME = 0 ");
  EXPECT_EQ(row(dir, "got", 8), row(dir, "end1", 8));
  EXPECT_NE(row(dir, "got", 8).substr(59, 9), "VELO = 0 ");
  EXPECT_EQ(row(dir, "end2", 5).substr(59, 11), "TIME = .25 ");
  EXPECT_EQ(row(dir, "end2", 6).substr(59, 10), "CYCLE= 32 ");
  EXPECT_TRUE(std::filesystem::exists(dir / "PLOT0001.PNG"));
  EXPECT_TRUE(std::filesystem::exists(dir / "PLOT0002.PNG"));
}

TEST(Session, ContinueWithEmptyAndRefusedEntries) {
  ScratchDir dir;
  testing::write_file(dir / "FLOW.DAT", flow_dat_with({{"TWFIN", ".25"}}));
  const auto result = run_headless(
      dir.path(), "<Space>" + kDefaultSetup +
                      "II"
                      // Empty end time: one cycle, then the menu again.
                      "C<Enter><Enter><Enter>"
                      // A refused end time, then .5; CF 0 and VELMX empty keep the factors.
                      "Cabc<Enter><Snap redo>.5<Enter>0<Enter><Enter><Snap second>"
                      "C<Enter><Snap factors><Enter><Enter>E");
  ASSERT_EQ(result.status, 0) << result.stderr_;
  EXPECT_EQ(row(dir, "redo", 1).substr(0, 53),
            "To CONTINUE: provide a new ending time, TWFIN = ? abc");
  EXPECT_EQ(row(dir, "redo", 2).substr(0, 15), "Redo from start");
  EXPECT_EQ(row(dir, "redo", 3).substr(0, 50),
            "To CONTINUE: provide a new ending time, TWFIN = ? ");
  // Cycle 33 came from the empty entry; the run then went on to TIME .5.
  EXPECT_EQ(row(dir, "second", 5).substr(59, 10), "TIME = .5 ");
  EXPECT_EQ(row(dir, "second", 6).substr(59, 10), "CYCLE= 64 ");
  EXPECT_EQ(row(dir, "factors", 2).substr(0, 38), "The current COLOR FACTOR is CF =  600 ");
}

TEST(Session, KeysDuringTheRun) {
  const struct {
    const char* keys;   // typed while the run goes on
    const char* cycle;  // the panel's CYCLE when the menu comes
  } cases[] = {
      {"<Cycle 100><Esc>", "CYCLE= 96 "},  // Esc stops at the next pass; cycle 96 plotted last
      {"<Cycle 64>O", "CYCLE= 64 "},       // O read by the plot of cycle 64: the menu follows
      {"<Cycle 63>O", "CYCLE= 128 "},      // O in a cycle that does not plot: dropped
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    testing::write_file(dir / "FLOW.DAT", flow_dat_with({{"TWFIN", "1"}}));
    const auto result =
        run_headless(dir.path(), "<Space>" + kDefaultSetup + "II" + c.keys + "<Snap menu>E");
    ASSERT_EQ(result.status, 0) << c.keys << result.stderr_;
    EXPECT_EQ(row(dir, "menu", 6).substr(59, std::string(c.cycle).size()), c.cycle) << c.keys;
    EXPECT_EQ(row(dir, "menu", 21).substr(59, 10), "(C)ontinue") << c.keys;
  }
}

TEST(Session, CaptureHoldsEachPlotUntilC) {
  ScratchDir dir;
  testing::write_file(dir / "FLOW.DAT", flow_dat_with({{"TWFIN", ".25"}}));
  const auto result =
      run_headless(dir.path(), "<Space>" + kDefaultSetup +
                                   "I<Snap question>C<Snap held>xO<Snap still>cc<Snap menu>E");
  ASSERT_EQ(result.status, 0) << result.stderr_;
  EXPECT_EQ(row(dir, "held", 5).substr(59, 9), "TIME = 0 ");
  EXPECT_EQ(row(dir, "still", 5).substr(59, 9), "TIME = 0 ");
  EXPECT_EQ(row(dir, "menu", 5).substr(59, 11), "TIME = .25 ");
  EXPECT_TRUE(std::filesystem::exists(dir / "PLOT0001.PNG"));
  EXPECT_TRUE(std::filesystem::exists(dir / "PLOT0002.PNG"));
  EXPECT_FALSE(std::filesystem::exists(dir / "PLOT0003.PNG"));
}

// A restart file names cells by their own subscripts: one from a smaller grid
// fills the cells it names; one from a larger grid has records outside the
// arrays, which are skipped and counted.
TEST(Session, RestartFilesBetweenGridsOfDifferentSizes) {
  ScratchDir dir;
  testing::write_file(dir / "SMALL.DAT", flow_dat_with({{"TWFIN", ".25"},
                                                        {"IBAR", "16"},
                                                        {"JBAR", "16"},
                                                        {"DELX", ".0625"},
                                                        {"DELY", ".0625"}}));
  testing::write_file(dir / "FLOW.DAT", flow_dat_with({{"TWFIN", ".25"}}));
  const std::string small = "SMALL<Enter><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><Enter>";
  const auto result = run_headless(dir.path(), "<Space>" + small + "IIS" + "A" + kDefaultSetup +
                                                   "G<Snap small_in_big>IS" + "A" + small +
                                                   "G<Snap big_in_small>IE");
  ASSERT_EQ(result.status, 0) << result.stderr_;
  EXPECT_EQ(row(dir, "small_in_big", 4).substr(0, 10), "          ");
  // 34 x 34 records; the small grid's arrays hold subscripts 0 to 19.
  EXPECT_EQ(row(dir, "big_in_small", 4).substr(0, 39), "795 records outside this grid skipped  ");
}

TEST(Session, ListingsOnThePrinter) {
  ScratchDir dir;
  testing::write_file(dir / "FLOW.DAT", flow_dat_with({{"TWFIN", ".25"},
                                                       {"IBAR", "4"},
                                                       {"JBAR", "4"},
                                                       {"DELX", ".25"},
                                                       {"DELY", ".25"},
                                                       {"PRTDT", ".125"},
                                                       {"HDCPY", "Y"}}));
  const auto result = run_headless(dir.path(), "<Space>" + kDefaultSetup + "II<Snap menu>E");
  ASSERT_EQ(result.status, 0) << result.stderr_;
  const std::string printer = read_file(dir / "PRINTER.TXT");
  EXPECT_EQ(printer.substr(0, 33), std::string(18, ' ') + "\x0e" + "ZEFO INPUT\r\n\r\n");
  EXPECT_NE(printer.find("IBAR= 4" + std::string(7, ' ') + "JBAR= 4 "), std::string::npos);
  // Two output listings of 6 x 6 cells, every line ended by CR LF.
  std::size_t outputs = 0;
  for (auto at = printer.find("ZEFO OUTPUT"); at != std::string::npos;
       at = printer.find("ZEFO OUTPUT", at + 1))
    ++outputs;
  EXPECT_EQ(outputs, 2u);
  EXPECT_NE(printer.find("\r\n 6   6  "), std::string::npos);
  EXPECT_EQ(std::count(printer.begin(), printer.end(), '\n'),
            std::count(printer.begin(), printer.end(), '\r'));
  // The screen shows the last listing, scrolled to its last cell, with the
  // menu written over it.
  EXPECT_EQ(row(dir, "menu", 24).substr(0, 8), " 6   6  ");
  EXPECT_EQ(row(dir, "menu", 20).substr(59, 5), "(E)nd");
}

// A cavity of 96 x 96 cells started from rest: with --pressure=multigrid it
// runs to its end through the plot, whose panel names the method, to the
// menu and a saved restart file; the setup's point iteration stops in cycle 1
// and the menu's note names the option.
TEST(Session, MultigridRunsALargeCavityThroughThePlotAndTheMenu) {
  ScratchDir dir;
  testing::write_file(dir / "FLOW.DAT", flow_dat_with({{"IBAR", "96"},
                                                       {"JBAR", "96"},
                                                       {"DELX", ".01"},
                                                       {"DELY", ".01"},
                                                       {"DELT", ".001953125"},
                                                       {"TWFIN", ".25"},
                                                       {"PLTDT", ".125"}}));
  const auto multigrid =
      run_headless(dir.path(), "<Space>" + kDefaultSetup + "II<Snap plot><Snap end>S<Snap saved>E",
                   "--pressure=multigrid");
  ASSERT_EQ(multigrid.status, 0) << multigrid.stderr_;
  EXPECT_EQ(row(dir, "end", 6).substr(59, 11), "CYCLE= 128 ");
  EXPECT_EQ(row(dir, "end", 14).substr(59, 18), "PRESSURE=MULTIGRID");
  EXPECT_EQ(row(dir, "end", 1).find("did not converge"), std::string::npos);
  EXPECT_EQ(row(dir, "saved", 1).substr(0, 38), "Restart data saved in file RESTART.DAT");
  EXPECT_EQ(lines_of(dir / "RESTART.DAT"), 98 * 98);

  const auto point = run_headless(dir.path(), "<Space>" + kDefaultSetup + "II<Snap stopped>E");
  ASSERT_EQ(point.status, 0) << point.stderr_;
  EXPECT_EQ(row(dir, "stopped", 1).substr(0, 59),
            "Pressure iteration did not converge in cycle 1 (ITER = 300)");
  EXPECT_EQ(row(dir, "stopped", 2).substr(0, 59),
            "For grids this large, run flowsim with --pressure=multigrid");
  EXPECT_EQ(row(dir, "stopped", 14).find("MULTIGRID"), std::string::npos);
  const auto bad = testing::run_flowsim(dir.path(), "--pressure=fast");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.stderr_.find("--pressure is multigrid or setup"), std::string::npos);
}

}  // namespace
}  // namespace flowsim
