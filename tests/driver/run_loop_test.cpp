#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.hpp"
#include "driver/driver_fixture.hpp"
#include "driver/program.hpp"

namespace flowsim {
namespace {

using testing::DriverFixture;

TEST(TitleScreen, ShowsItsTextsAndOnlyABlankEndsTheWait) {
  DriverFixture f("x<Enter>A<Snap title><Space>");
  title_screen(f.program());
  const auto txt = f.dir() / "title.txt";
  EXPECT_EQ(testing::snapshot_row(txt, 5).substr(2, 16), "QUORVANE LIBRARY");
  EXPECT_EQ(testing::snapshot_row(txt, 9).substr(2, 32), "  COMPUTATIONAL FLUID FLOW MODEL");
  EXPECT_EQ(testing::snapshot_row(txt, 11).substr(1, 36), "A 2-D Incompressible Flow Simulation");
  EXPECT_EQ(testing::snapshot_row(txt, 23).substr(4, 29), "(Press space bar to continue)");
  EXPECT_EQ(f.machine().screen.columns(), 40);
  EXPECT_EQ(f.machine().screen.cell(4, 5).code, 205);
  EXPECT_EQ(f.machine().screen.cell(6, 34).code, 205);
  EXPECT_EQ(f.machine().screen.cell(6, 35).code, ' ');
  EXPECT_EQ(f.machine().screen.cell(5, 3).fg, 14);
}

TEST(TitleScreen, EnterAndLettersDoNotEndTheWait) {
  DriverFixture f("x<Enter>A");
  EXPECT_THROW(title_screen(f.program()), ProgramExit);
}

// The plot test is exact equality of two running single-precision sums.
TEST(CycleLoop, PlotsOnlyWhenTheRunningSumsAgreeExactly) {
  const struct {
    float DELT, PLTDT, TWFIN, PLT_after;
  } cases[] = {
      {0.25f, 1.0f, 3.0f, 4.0f},  // every fourth cycle plots: TIME 1, 2, 3
      {0.01f, 0.1f, 0.5f, 0.1f},  // the sums never agree: no plot after the first
  };
  for (const auto& c : cases) {
    DriverFixture f;
    f.sim().DELT = c.DELT;
    f.sim().PLTDT = c.PLTDT;
    f.sim().TWFIN = c.TWFIN;
    f.prepare();
    run_cycles(f.program());
    EXPECT_EQ(f.sim().PLT, c.PLT_after) << c.DELT << " " << c.PLTDT;
  }
}

TEST(CycleLoop, ListingsCatchUpOneIntervalPerCycleWhenDeltIsLargerThanPrtdt) {
  DriverFixture f;
  f.sim().DELT = 1;
  f.sim().PRTDT = 0.25f;
  f.sim().TWFIN = 2;
  f.prepare();
  run_cycles(f.program());
  EXPECT_EQ(f.sim().CYCLE, 2);
  EXPECT_EQ(f.sim().PRT, 0.75f);  // two listings, each one interval on
}

// The pressure limit sets TIME to 1E10 to end the run; with an end time
// beyond it, TIME + DELT rounds back to 1E10 and the loop used to run for
// ever, its note then pairing the failed cycle with a later ITER.
TEST(CycleLoop, APressureIterationAtItsLimitEndsTheRunWhateverTheEndTime) {
  DriverFixture f("e");
  f.sim().EPSI = -1;  // no divergence is below it: the iteration never converges
  f.sim().TWFIN = 1e20f;
  f.prepare();
  run_cycles(f.program());
  EXPECT_EQ(f.sim().CYCLE, 1);
  EXPECT_EQ(f.sim().TIME, 1e10f);
  const Int16 limit = f.sim().ITER;
  EXPECT_TRUE(limit == 300 || limit == 150) << limit;
  EXPECT_EQ(command_menu(f.program()), MenuChoice::kEnd);
  const std::string note =
      "Pressure iteration did not converge in cycle 1 (ITER = " + std::to_string(limit) + ")";
  EXPECT_EQ(f.machine().screen.row_text(1).substr(0, note.size()), note);
}

// The cycle counter was a 16-bit one that showed -27136 at TIME 300 of the
// shipped cavity; it now counts on past 32767.
TEST(CycleLoop, TheCycleCounterCountsPast32767) {
  DriverFixture f;
  f.sim().TWFIN = 0.5f;
  f.prepare();
  f.sim().CYCLE = 32766;
  run_cycles(f.program());
  EXPECT_EQ(f.sim().CYCLE, 32768);
}

TEST(CycleLoop, StopsOnTheEndTimeWithTheBellAndKeepsTheDisplayFactors) {
  DriverFixture f;
  f.prepare();
  run_cycles(f.program());
  EXPECT_EQ(f.sim().TIME, 1.0f);
  EXPECT_EQ(f.sim().CYCLE, 4);
  EXPECT_EQ(f.program().flags.CFSAVE, 100.0f);
  EXPECT_EQ(f.program().flags.VELMXSAVE, 1.0f);
  EXPECT_EQ(f.sim().OPTREQ, 0.0f);
}

// Keys typed while a cycle computes are taken by the next read: the options
// read of a plotting cycle, or the key test of the next pass.
TEST(CycleLoop, KeysTypedDuringACycleGoToTheNextRead) {
  const struct {
    const char* script;
    float PLTDT;
    int cycles;  // CYCLE when the loop has ended
  } cases[] = {
      {"<Cycle 3><Esc>", 100, 3},   // Esc stops the loop at the next pass
      {"<Cycle 2>O", 0.5f, 2},      // O read by the plot of cycle 2: options
      {"<Cycle 1>O", 0.5f, 4},      // cycle 1 does not plot: the O is dropped
      {"<Cycle 2><Esc>", 0.5f, 4},  // Esc read by the plot's options read: dropped
  };
  for (const auto& c : cases) {
    DriverFixture f(c.script);
    f.sim().PLTDT = c.PLTDT;
    f.prepare();
    run_cycles(f.program());
    EXPECT_EQ(f.sim().CYCLE, c.cycles) << c.script;
  }
}

TEST(CycleLoop, AnOptionsKeyAtTheFirstPlotStopsTheLoopAfterOnePass) {
  DriverFixture f;
  f.machine().keyboard.push("o");
  f.prepare();
  EXPECT_EQ(f.sim().OPTREQ, 1.0f);
  run_cycles(f.program());
  EXPECT_EQ(f.sim().CYCLE, 1);
}

}  // namespace
}  // namespace flowsim

namespace flowsim {
namespace {

class Preparation : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(f.dir().path());
    testing::write_file("FLOW.DAT", testing::flow_dat_with({{"UI", ".5"}, {"VI", "-.25"}}));
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  // From this start field the first cycle reaches the iteration limit, so the
  // setup check shows its page and C runs the setup anyway. After Alter the run
  // starts from rest, no page comes, and the C typed at the save prompt is
  // taken back by Backspace: both save nothing.
  DriverFixture f{"<Enter><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn>C<Bksp><Enter>II"};
  std::filesystem::path old_;
};

TEST_F(Preparation, TheInitialFieldFillsTheInteriorWithUiAndVi) {
  prepare_run(f.program());
  const SimulationState& s = f.sim();
  EXPECT_EQ(s.U(2, 2), 0.5f);
  EXPECT_EQ(s.V(33, 33), 0.0f);  // the top face of the top row is a wall face
  EXPECT_EQ(s.V(33, 32), -0.25f);
  EXPECT_EQ(s.UOLD(2, 2), 0.5f);  // the time-level copy followed
  EXPECT_EQ(s.TIME, 0.0f);
  EXPECT_EQ(s.PLT, 0.25f);  // the first plot advanced it
}

TEST_F(Preparation, AfterAlterTheRunStartsFromAZeroFieldAndSaysSo) {
  f.program().flags.ALTERED = 1;
  prepare_run(f.program());
  const SimulationState& s = f.sim();
  for (int J = 0; J <= 35; ++J) {
    for (int I = 0; I <= 35; ++I) {
      if (I >= 2 && I <= 33 && J >= 2 && J <= 33) {
        EXPECT_EQ(s.U(I, J), 0.0f) << I << "," << J;
        EXPECT_EQ(s.V(I, J), 0.0f) << I << "," << J;
      }
      EXPECT_EQ(s.P(I, J), 0.0f) << I << "," << J;
    }
  }
  // The text stood in row 1 of the question screen; the plot has replaced it.
  EXPECT_EQ(f.machine().screen.mode(), ScreenMode::kGraphics);
}

}  // namespace
}  // namespace flowsim

namespace flowsim {
namespace {

// A run stopped and continued goes on exactly as one that never stopped.
TEST(ContinueRun, MatchesTheUninterruptedRunToTheLastBit) {
  const auto cavity = [](DriverFixture& f, float twfin) {
    SimulationState& s = f.sim();
    s.IBAR = 4;
    s.JBAR = 3;
    s.WL = s.WR = s.WT = s.WB = 2;
    s.UTB = 1;
    s.DELT = 0.0625f;
    s.PLTDT = 0.25f;
    s.TWFIN = twfin;
    f.prepare();
  };
  const struct {
    const char* script;  // how the first part of the run stops
    float first_end;
  } stops[] = {{"", 0.5f}, {"<Cycle 8>O", 1.0f}, {"<Cycle 5><Esc>", 1.0f}};
  DriverFixture whole;
  cavity(whole, 1.0f);
  run_cycles(whole.program());
  for (const auto& stop : stops) {
    DriverFixture parts(stop.script);
    cavity(parts, stop.first_end);
    run_cycles(parts.program());
    ASSERT_LT(parts.sim().TIME, 1.0f) << stop.script;
    parts.sim().TWFIN = 1.0f;
    continue_run(parts.program());
    EXPECT_EQ(parts.sim().TIME, whole.sim().TIME) << stop.script;
    EXPECT_EQ(parts.sim().CYCLE, whole.sim().CYCLE) << stop.script;
    EXPECT_EQ(parts.sim().U, whole.sim().U) << stop.script;
    EXPECT_EQ(parts.sim().V, whole.sim().V) << stop.script;
    EXPECT_EQ(parts.sim().P, whole.sim().P) << stop.script;
  }
}

}  // namespace
}  // namespace flowsim
