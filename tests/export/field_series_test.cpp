/*
 * Checks the numbered files of a run and the .pvd collection that lists them by time. begin_run
 * comes before a run's writes; a write then makes a .vti and a .csv under the next number, updates
 * the collection and returns its error messages, none on success. The tests look at file names and
 * collection text, not at field values.
 */
#include "export/field_series.hpp"

#include <gtest/gtest.h>

#include "export_cases.hpp"

namespace flowsim {
namespace {

using testing::read_file;
using testing::ScratchDir;

// The whole entry is matched as text, so the order of attributes and the form of the time count
// too: 0.25, not 0.250000.
std::string dataset(const char* time, const char* file) {
  return std::string("<DataSet timestep=\"") + time + "\" part=\"0\" file=\"" + file + "\"/>";
}

TEST(FieldSeries, EachWriteAddsNumberedFilesAndRewritesTheCollection) {
  ScratchDir dir;
  FieldSeries series(ExportSettings{dir.path()});
  SimulationState s = testing::linear_shear_state();
  series.begin_run();
  s.TIME = 0;
  EXPECT_TRUE(series.write(s).empty());
  EXPECT_TRUE(series.written_at(s));
  s.TIME = 0.25F;
  s.CYCLE = 4;
  // The state has moved on since the last write, so this moment is not yet on disk.
  EXPECT_FALSE(series.written_at(s));
  EXPECT_TRUE(series.write(s).empty());
  for (const char* name :
       {"FIELDS_0001.vti", "FIELDS_0001.csv", "FIELDS_0002.vti", "FIELDS_0002.csv", "FIELDS.pvd"})
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  const std::string pvd = read_file(dir / "FIELDS.pvd");
  EXPECT_NE(pvd.find(dataset("0", "FIELDS_0001.vti")), std::string::npos) << pvd;
  EXPECT_NE(pvd.find(dataset("0.25", "FIELDS_0002.vti")), std::string::npos) << pvd;

  // A new run (after Alter) starts its own collection; the numbers go on.
  series.begin_run();
  s.TIME = 0;
  s.CYCLE = 0;
  EXPECT_TRUE(series.write(s).empty());
  EXPECT_EQ(series.collection_name(), "FIELDS_RUN2.pvd");
  const std::string second = read_file(dir / "FIELDS_RUN2.pvd");
  EXPECT_NE(second.find(dataset("0", "FIELDS_0003.vti")), std::string::npos) << second;
  // The new collection must not list the earlier run's files, and the earlier collection must stay
  // byte for byte as it was.
  EXPECT_EQ(second.find("FIELDS_0001"), std::string::npos);
  EXPECT_EQ(read_file(dir / "FIELDS.pvd"), pvd);
}

TEST(FieldSeries, AFailedWriteIsReportedAndTheOthersAreMade) {
  ScratchDir dir;
  // A folder where the file should go: the rename into place fails, for
  // root as for anyone.
  std::filesystem::create_directory(dir / "FIELDS_0002.csv");
  FieldSeries series(ExportSettings{dir.path()});
  SimulationState s = testing::linear_shear_state();
  series.begin_run();
  // Takes number 0001, clear of the folder that blocks 0002.csv; the next write runs into it.
  EXPECT_TRUE(series.write(s).empty());
  s.CYCLE = 4;
  const auto failed = series.write(s);
  // One message for the one file that failed. The .vti of the same number and the collection entry
  // are still expected below.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0], "Path/File access error: FIELDS_0002.csv not written");
  EXPECT_TRUE(std::filesystem::exists(dir / "FIELDS_0002.vti"));
  EXPECT_NE(read_file(dir / "FIELDS.pvd").find("FIELDS_0002.vti"), std::string::npos);
  // No temporary file is left behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
    ++entries;
  // Two .vti files, FIELDS_0001.csv, the blocking folder and FIELDS.pvd.
  EXPECT_EQ(entries, 5);
}

}  // namespace
}  // namespace flowsim
