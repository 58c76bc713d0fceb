#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>

#include "driver/driver_fixture.hpp"
#include "driver/program.hpp"
#include "driver/restart_file.hpp"

namespace flowsim {
namespace {

using testing::DriverFixture;

std::string at(Machine& m, int row, int col, std::size_t n) {
  return m.screen.row_text(row).substr(static_cast<std::size_t>(col - 1), n);
}

class CommandMenu : public ::testing::Test {
 protected:
  void start(const char* script) {
    f = std::make_unique<DriverFixture>(script);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(f->dir().path());
    f->prepare();
    run_cycles(f->program());
  }
  void TearDown() override {
    if (f)
      std::filesystem::current_path(old_);
  }
  std::unique_ptr<DriverFixture> f;
  std::filesystem::path old_;
};

TEST_F(CommandMenu, WritesItsEntriesOverTheOptionsEntryAndIgnoresOtherKeys) {
  start("xq<Snap menu>e");
  EXPECT_EQ(command_menu(f->program()), MenuChoice::kEnd);
  Machine& m = f->machine();
  EXPECT_EQ(at(m, 20, 60, 17), "(E)nd            ");
  EXPECT_EQ(at(m, 21, 60, 10), "(C)ontinue");
  EXPECT_EQ(at(m, 22, 60, 6), "(S)ave");
  EXPECT_EQ(at(m, 23, 60, 7), "(A)lter");
}

TEST_F(CommandMenu, SaveWritesTheFileReportsAndWaitsAgain) {
  start("SsA");
  EXPECT_EQ(command_menu(f->program()), MenuChoice::kAlter);
  EXPECT_EQ(f->program().flags.ALTERED, 1.0f);
  EXPECT_TRUE(std::filesystem::exists(kRestartFile));
  EXPECT_EQ(at(f->machine(), 1, 1, 38), "Restart data saved in file RESTART.DAT");
}

// A restart file of fields that overflowed could not be read back: the one
// there is kept.
TEST_F(CommandMenu, SaveKeepsTheFileOfAnEarlierRunWhenTheFieldsAreNotFinite) {
  start("se");
  testing::write_file(kRestartFile, "an earlier run's fields\r\n");
  f->sim().P(2, 2) = std::numeric_limits<Real>::quiet_NaN();
  EXPECT_EQ(command_menu(f->program()), MenuChoice::kEnd);
  EXPECT_EQ(testing::read_file(kRestartFile), "an earlier run's fields\r\n");
  EXPECT_EQ(at(f->machine(), 1, 1, 41), "Fields not finite: restart data not saved");
}

TEST_F(CommandMenu, AFailedSaveReportsAtRowOneKeepsWhatWasThereAndWaitsAgain) {
  start("se");
  // A folder in the way of the file makes the final rename fail.
  std::filesystem::create_directory(kRestartFile);
  testing::write_file(std::filesystem::path(kRestartFile) / "keep", "old");
  EXPECT_EQ(command_menu(f->program()), MenuChoice::kEnd);
  EXPECT_EQ(testing::read_file(std::filesystem::path(kRestartFile) / "keep"), "old");
  EXPECT_EQ(at(f->machine(), 1, 1, 47), "Path/File access error: restart data not saved ");
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator("."))
    files += e.path().filename().string().rfind(".RESTART", 0) == 0;
  EXPECT_EQ(files, 0);
}

TEST_F(CommandMenu, ContinueWithEmptyEntriesKeepsTheFactorsAndEndsAtTimeZero) {
  start("c<Enter><Enter><Enter>");
  SimulationState& s = f->sim();
  EXPECT_EQ(command_menu(f->program()), MenuChoice::kContinue);
  EXPECT_EQ(s.TWFIN, 0.0f);
  EXPECT_EQ(s.CF, 100.0f);
  EXPECT_EQ(s.VELMX, 1.0f);
  Machine& m = f->machine();
  EXPECT_EQ(at(m, 1, 1, 49), "Quorvane Library: Incompressible Fluid Flow Model");
  EXPECT_EQ(at(m, 1, 50, 20), std::string(20, ' '));
  EXPECT_EQ(at(m, 2, 1, 58), "The current velocity vector length factor VELMAX =  1     ");
  EXPECT_EQ(at(m, 3, 1, 44), "ADJUST VELOCITY VECTOR LENGTH to VELMAX = ? ");
  EXPECT_EQ(m.screen.cell(1, 1).fg, 3);
  EXPECT_EQ(m.screen.cell(2, 1).fg, 11);
  EXPECT_EQ(m.screen.foreground(), 11);
}

TEST_F(CommandMenu, ContinueTakesNewValuesAndRefusesANonNumber) {
  start("Cabc<Enter>2.5<Enter>0<Enter>x<Enter>4<Enter>");
  SimulationState& s = f->sim();
  EXPECT_EQ(command_menu(f->program()), MenuChoice::kContinue);
  EXPECT_EQ(s.TWFIN, 2.5f);
  EXPECT_EQ(s.CF, 100.0f);  // 0 keeps the colour factor
  EXPECT_EQ(s.VELMX, 4.0f);
  Machine& m = f->machine();
  // The refused line and its message stay below the prompt's row.
  EXPECT_EQ(at(m, 3, 1, 47), "ADJUST VELOCITY VECTOR LENGTH to VELMAX = ? x  ");
  EXPECT_EQ(at(m, 4, 1, 16), "Redo from start ");
  EXPECT_EQ(at(m, 5, 1, 45), "ADJUST VELOCITY VECTOR LENGTH to VELMAX = ? 4");
}

TEST_F(CommandMenu, ARunStoppedByThePressureLimitSaysSoInRowOne) {
  start("e");
  const int entry_colour = f->machine().screen.foreground();
  f->program().flags.nonconverged_cycle = Int16{1};
  f->sim().ITER = 300;
  EXPECT_EQ(command_menu(f->program()), MenuChoice::kEnd);
  EXPECT_EQ(at(f->machine(), 1, 1, 59),
            "Pressure iteration did not converge in cycle 1 (ITER = 300)");
  EXPECT_EQ(f->machine().screen.cell(1, 1).fg, 12);
  EXPECT_EQ(f->machine().screen.cell(21, 60).fg, entry_colour);
}

// The note names the multigrid method when the setup's method failed in the
// first cycle of a grid of 48 x 48 cells or more, and only then; its key M
// then takes the method and runs the setup again, and is ignored otherwise.
TEST_F(CommandMenu, TheNoteNamesTheMultigridMethodForALargeGridStoppedInCycleOne) {
  const struct {
    Real IBAR, JBAR;
    Int16 cycle;
    PressureMethod method;
    bool hint;
  } cases[] = {
      {48, 48, 1, PressureMethod::kSetup, true},
      {128, 20, 1, PressureMethod::kSetup, true},
      {47, 48, 1, PressureMethod::kSetup, false},
      {128, 128, 2, PressureMethod::kSetup, false},
      {128, 128, 1, PressureMethod::kMultigrid, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.IBAR << "x" << c.JBAR << " cycle " << c.cycle);
    start("me");
    f->sim().IBAR = c.IBAR;
    f->sim().JBAR = c.JBAR;
    f->program().options.pressure = c.method;
    f->program().flags.nonconverged_cycle = c.cycle;
    f->sim().ITER = 300;
    EXPECT_EQ(command_menu(f->program()), c.hint ? MenuChoice::kRunAgain : MenuChoice::kEnd);
    EXPECT_EQ(
        at(f->machine(), 2, 1, 57) == "For grids this large, press M to run again with multigrid",
        c.hint);
    EXPECT_EQ(f->program().options.pressure == PressureMethod::kMultigrid,
              c.hint || c.method == PressureMethod::kMultigrid);
    TearDown();
  }
}

// Fields that overflowed say so instead of the pressure iteration's note, and
// no pressure method is named as the way out.
TEST_F(CommandMenu, ARunWhoseFieldsAreNotFiniteSaysSoInRowOne) {
  start("e");
  f->sim().IBAR = 64;
  f->sim().JBAR = 64;
  f->program().flags.nonconverged_cycle = Int16{1};
  f->program().flags.nonfinite_cycle = Int16{1};
  EXPECT_EQ(command_menu(f->program()), MenuChoice::kEnd);
  EXPECT_EQ(at(f->machine(), 1, 1, 72),
            "Flow fields not finite in cycle 1: the run is unstable (check DELT, OMG)");
  EXPECT_EQ(f->machine().screen.cell(1, 1).fg, 12);
  EXPECT_EQ(at(f->machine(), 2, 1, 3), "   ");
}

// An end time that TIME can never reach would keep the loop going for ever:
// it is asked for again, with the TIME at which the sum stops growing. After
// a cycle at the iteration limit TIME holds 1E10; with DELT = 1 TIME stops at
// 2^24.
TEST_F(CommandMenu, ContinueAsksAgainForAnEndTimeThatTimeCannotReach) {
  const struct {
    Real TIME, DELT;
    const char* refused;
    const char* told;
    const char* typed;  // the end time typed next, which TIME reaches
    Real taken;
  } cases[] = {
      {1E10F, 0.25F, "1E20", "TWFIN cannot be reached: TIME stops growing at 1E+10 ", "1E10",
       1E10F},
      {0, 1, "1E30", "TWFIN cannot be reached: TIME stops growing at 1.677722E+07 ", "1E6", 1E6F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    start(
        ("C" + std::string(c.refused) + "<Enter><Snap refused>" + c.typed + "<Enter><Enter><Enter>")
            .c_str());
    SimulationState& s = f->sim();
    s.TIME = c.TIME;
    s.DELT = c.DELT;
    EXPECT_EQ(command_menu(f->program()), MenuChoice::kContinue);
    EXPECT_EQ(s.TWFIN, c.taken);
    const std::string told = testing::snapshot_row(f->dir() / "refused.txt", 2);
    EXPECT_EQ(told.substr(0, std::string(c.told).size()), c.told);
    // The refusal is gone once an end time is taken.
    EXPECT_EQ(at(f->machine(), 2, 1, 33), "The current velocity vector lengt");
    TearDown();
  }
}

}  // namespace
}  // namespace flowsim
