// The export of a whole run through the headless front end: the series that
// a run stopped by Esc leaves, a failed write shown under the plot, and a
// folder that cannot be used refused before anything runs. And the moments
// of an export at an interval of its own, on a small problem.
#include "driver/run_export.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver_fixture.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

using testing::file_line_count;
using testing::kDefaultSetup;
using testing::read_file;
using testing::run_headless;
using testing::ScratchDir;
using testing::snapshot_row;

TEST(RunExport, ARunStoppedByEscLeavesAValidSeriesEndingAtTheStop) {
  ScratchDir dir;
  // Plots every 32 cycles; Esc stops the loop after cycle 40.
  const auto result =
      run_headless(dir.path(), "<Space>" + kDefaultSetup + "II<Cycle 40><Esc>E", "--export out");
  ASSERT_EQ(result.status, 0) << result.stderr_;
  const std::string pvd = read_file(dir / "out" / "FIELDS.pvd");
  EXPECT_EQ(pvd,
            "<?xml version=\"1.0\"?>\n"
            "<VTKFile type=\"Collection\" version=\"0.1\">\n"
            "  <Collection>\n"
            "    <DataSet timestep=\"0\" part=\"0\" file=\"FIELDS_0001.vti\"/>\n"
            "    <DataSet timestep=\"0.25\" part=\"0\" file=\"FIELDS_0002.vti\"/>\n"
            "    <DataSet timestep=\"0.3125\" part=\"0\" file=\"FIELDS_0003.vti\"/>\n"
            "  </Collection>\n"
            "</VTKFile>\n");
  EXPECT_NE(read_file(dir / "out" / "FIELDS_0003.vti")
                .find("Name=\"CYCLE\" NumberOfTuples=\"1\" "
                      "format=\"ascii\">40<"),
            std::string::npos);
  EXPECT_EQ(file_line_count(dir / "out" / "FIELDS_0003.csv"), 1 + 32 * 32);
}

TEST(RunExport, AFailedWriteIsShownUnderThePlotAndTheRunGoesOn) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "out" / "FIELDS_0002.csv");
  const auto result = run_headless(
      dir.path(), "<Space>" + kDefaultSetup + "II<Cycle 40><Esc><Snap menu>E", "--export out");
  ASSERT_EQ(result.status, 0) << result.stderr_;
  EXPECT_EQ(snapshot_row(dir / "snaps" / "menu.txt", 24).substr(0, 52),
            "Path/File access error: FIELDS_0002.csv not written ");
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "FIELDS_0003.csv"));
}

TEST(RunExport, AFolderThatCannotBeWrittenStopsTheProgramAtOnce) {
  ScratchDir dir;
  testing::write_file(dir / "taken", "a file, not a folder");
  const auto result = run_headless(dir.path(), "<Space>", "--export taken");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.stderr_, "flowsim: the export folder taken is not a folder\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "snaps"));
}

}  // namespace
}  // namespace flowsim

namespace flowsim {
namespace {

using testing::DriverFixture;
using testing::file_line_count;
using testing::kDefaultSetup;
using testing::read_file;
using testing::run_headless;
using testing::ScratchDir;

// The TIMEs listed in a collection, in their order.
std::vector<float> times_in(const std::filesystem::path& pvd) {
  const std::string text = read_file(pvd);
  const std::string key = "timestep=\"";
  std::vector<float> times;
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
    times.push_back(std::stof(text.substr(at + key.size())));
  return times;
}

// The fixture's closed box with a plot at every cycle, exporting every
// `every` into its folder.
struct EveryRun {
  explicit EveryRun(float DELT, float every, float TWFIN)
      : run_export(ExportSettings{f.dir() / "out", every}) {
    std::filesystem::create_directory(f.dir() / "out");
    f.sim().DELT = f.sim().PLTDT = DELT;
    f.sim().TWFIN = TWFIN;
    f.program().observer = &run_export;
  }
  void start() {
    start_run(f.program());
    first_pass(f.program());
  }
  std::vector<float> times(const char* pvd = "FIELDS.pvd") {
    return times_in(f.dir() / "out" / pvd);
  }

  DriverFixture f;
  RunExport run_export;
};

TEST(RunExportEvery, WritesAtTheFirstCycleThatReachesEachMultipleAndNotAtThePlots) {
  const struct {
    const char* what;
    float DELT, every, TWFIN;
    std::vector<float> times;
  } cases[] = {
      // 0.5 and 1.5 fall between cycles, 1.5 on one; the end is a moment.
      {"DELT not a divisor", 0.375f, 0.5f, 2.25f, {0, 0.75f, 1.125f, 1.5f, 2.25f}},
      // Four multiples in each cycle: one moment per cycle all the same.
      {"DELT larger", 0.5f, 0.125f, 1.5f, {0, 0.5f, 1, 1.5f}},
      // The loop's end between two multiples is a moment of its own.
      {"end between", 0.25f, 1, 1.5f, {0, 1, 1.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EveryRun run(c.DELT, c.every, c.TWFIN);
    run.start();
    run_cycles(run.f.program());
    EXPECT_EQ(run.times(), c.times);
    EXPECT_EQ(run.run_export.series().number(), static_cast<int>(c.times.size()));
  }
}

TEST(RunExportEvery, ACycleAtTheIterationLimitIsWrittenAtTheTimeItReached) {
  EveryRun run(0.375f, 0.125f, 2.25f);
  run.f.sim().EPSI = -1;  // the pressure iteration never converges
  run.start();
  run_cycles(run.f.program());
  EXPECT_EQ(run.times(), (std::vector<float>{0, 0.375f}));
}

TEST(RunExportEvery, AContinueGoesOnWithTheNextMultipleAndANewRunStartsAfresh) {
  EveryRun run(0.375f, 0.5f, 0.75f);
  run.start();
  run_cycles(run.f.program());
  run.f.sim().TWFIN = 2.25f;
  continue_run(run.f.program());
  EXPECT_EQ(run.times(), (std::vector<float>{0, 0.75f, 1.125f, 1.5f, 2.25f}));
  // As after Alter: TIME starts again from 0, and so do the multiples.
  run.start();
  run_cycles(run.f.program());
  EXPECT_EQ(run.times("FIELDS_RUN2.pvd"), (std::vector<float>{0, 0.75f, 1.125f, 1.5f, 2.25f}));
}

TEST(RunExportEvery, IsTakenFromTheCommandLineWithExportOnly) {
  ScratchDir dir;
  // Plots every 32 cycles of 1/128; Esc stops the loop after cycle 40.
  const auto result = run_headless(dir.path(), "<Space>" + kDefaultSetup + "II<Cycle 40><Esc>E",
                                   "--export out --export-every .0625");
  ASSERT_EQ(result.status, 0) << result.stderr_;
  EXPECT_EQ(times_in(dir / "out" / "FIELDS.pvd"),
            (std::vector<float>{0, 0.0625f, 0.125f, 0.1875f, 0.25f, 0.3125f}));
  const struct {
    const char* options;
    const char* message;
  } refused[] = {
      {"--export-every 1",
       "flowsim: --export-every is the interval of the files of --export: add --export DIR\n"},
      {"--export out --export-every 0",
       "flowsim: --export-every takes a time greater than 0, not 0\n"},
      {"--export-every=-1 --export out",
       "flowsim: --export-every takes a time greater than 0, not -1\n"},
  };
  for (const auto& c : refused) {
    const auto refusal = run_headless(dir.path(), "<Space>", c.options);
    EXPECT_EQ(refusal.status, 2) << c.options;
    EXPECT_EQ(refusal.stderr_.substr(0, refusal.stderr_.find('\n') + 1), c.message);
  }
}

}  // namespace
}  // namespace flowsim
