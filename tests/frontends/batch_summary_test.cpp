// The numbers of a batch run with a body: the references told at its start,
// the body's line at its end, FORCES.csv, and the --summary file, which a
// JSON reader takes; --reference refused when it is not a speed and a length.
#include "frontends/batch/batch_summary.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_support.hpp"

namespace flowsim {
namespace {

using testing::read_file;
using testing::run_flowsim;
using testing::ScratchDir;

bool have_python() {
  return std::system("python3 -c pass > /dev/null 2>&1") == 0;
}

// Runs a Python check of the JSON file: true when it parses and every
// assertion holds. (The checks are quoted for the shell in single quotes.)
bool json_holds(const std::filesystem::path& file, const std::string& checks) {
  const std::string command = "python3 -c 'import json,sys\nd = json.load(open(sys.argv[1]))\n" +
                              checks + "' " + file.string();
  return std::system(command.c_str()) == 0;
}

TEST(BatchSummary, TheBodyOfTheShippedCylinderAndItsSummary) {
  ScratchDir dir;
  const auto batch = run_flowsim(
      dir.path(),
      "--batch CYLINDER --pressure=multigrid --until .0625 --reference 2,.2 --summary out/S.json");
  ASSERT_EQ(batch.status, 0) << batch.stderr_;
  EXPECT_EQ(batch.stderr_.rfind("Forces: 1 body; reference U 2 (set), L .2 (set)\n", 0), 0u)
      << batch.stderr_;
  // Too short a run for whole periods or a settled drag.
  EXPECT_NE(batch.stderr_.find("\nBody 1: CD "), std::string::npos) << batch.stderr_;
  EXPECT_NE(batch.stderr_.find(" (no whole periods yet)\n"), std::string::npos) << batch.stderr_;
  EXPECT_EQ(testing::file_line_count(dir / "FORCES.csv"), 1 + 257);  // the start and 256 cycles
  EXPECT_EQ(read_file(dir / "FORCES.csv").rfind("TIME,BODY,FX,FY,CD,CL\n0,1,", 0), 0u);
  if (!have_python())
    GTEST_SKIP() << "no python3 to read the JSON";
  EXPECT_TRUE(json_holds(
      dir / "out" / "S.json",
      "assert d[\"setup\"] == \"CYLINDER\"\n"
      "assert len(d[\"values\"]) == 32 and d[\"values\"][\"IBAR\"] == 220\n"
      "assert d[\"values\"][\"CYL\"] == \"P\" and d[\"values\"][\"HDCPY\"] == \"N\"\n"
      "assert d[\"pressure\"] == \"multigrid\" and d[\"status\"] == 0\n"
      "assert d[\"ended\"] == \"the end time was reached\"\n"
      "assert d[\"CYCLE\"] == 256 and d[\"TIME\"] == 0.0625\n"
      "assert d[\"reference\"][\"U\"] == 2 and d[\"reference\"][\"L_source\"] == \"set\"\n"
      "b = d[\"bodies\"][0]\n"
      "assert b[\"body\"] == 1 and abs(b[\"L\"] - 0.2) < 1e-7\n"
      "assert b[\"St\"] is None and b[\"CD_mean\"] is None and b[\"CD\"] > 0\n"));

  // A run that is refused writes the summary too, saying why.
  const auto refused =
      run_flowsim(dir.path(), "--batch CYLINDER --probe 3,.2 --summary out/R.json");
  ASSERT_EQ(refused.status, 2) << refused.stderr_;
  EXPECT_TRUE(
      json_holds(dir / "out" / "R.json",
                 "assert d[\"status\"] == 2 and d[\"bodies\"] == []\n"
                 "assert d[\"ended\"].startswith(\"--probe 3,.2 lies outside the region\")\n"));
}

TEST(BatchSummary, ReferencesAreASpeedAndALengthAboveZero) {
  ScratchDir dir;
  for (const char* bad : {"1", "0,1", "1,-2", "a,b", "1,2,3"}) {
    SCOPED_TRACE(bad);
    const auto refused =
        run_flowsim(dir.path(), std::string("--batch CYLINDER --reference ") + bad);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.stderr_.rfind(std::string("flowsim: --reference is a speed and a length U,L, "
                                                "both above 0, not ") +
                                        bad + "\n",
                                    0),
              0u)
        << refused.stderr_;
  }
}

TEST(BatchSummary, JsonTextsAreEscaped) {
  EXPECT_EQ(json_string("a \"b\" c\\d"), "\"a \\\"b\\\" c\\\\d\"");
  EXPECT_EQ(json_string("tab\there\n"), "\"tab\\u0009here\\u000A\"");
  EXPECT_EQ(json_string("caf\xC3\xA9 \xFF"), "\"caf\xC3\xA9 \\u00FF\"");
  EXPECT_EQ(json_number(0.1F), "0.100000001");
  EXPECT_EQ(json_number(INFINITY), "null");
}

}  // namespace
}  // namespace flowsim
