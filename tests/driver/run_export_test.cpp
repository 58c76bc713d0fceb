// The export of a whole run through the headless front end: the series that
// a run stopped by Esc leaves, a failed write shown under the plot, and a
// folder that cannot be used refused before anything runs.
#include "driver/run_export.hpp"

#include <gtest/gtest.h>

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
