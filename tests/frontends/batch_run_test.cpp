// Batch runs of the real program: the same fields as the run typed at the
// screens, the exit statuses, and a stop signal that keeps the fields.
#include "frontends/batch/batch_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/test_support.hpp"

extern char** environ;

namespace flowsim {
namespace {

using testing::read_file;
using testing::run_flowsim;
using testing::ScratchDir;

long lines_of(const std::filesystem::path& path) {
  const std::string bytes = read_file(path);
  return std::count(bytes.begin(), bytes.end(), '\n');
}

TEST(BatchRun, GivesTheFieldsOfTheRunTypedAtTheScreensToTheLastBit) {
  ScratchDir dir;
  // At the screens: NU on page 2 and TWFIN on page 3 changed, the run, Save.
  const std::string keys =
      "<Space><Enter><PgDn><Down><Down><Down><Down>C.0025<Enter><PgDn><Down>C1.5<Enter>"
      "<PgDn><PgDn><PgDn><PgDn><PgDn><Enter>IISE";
  const auto typed = testing::run_headless(dir.path(), keys);
  ASSERT_EQ(typed.status, 0) << typed.stderr_;
  const auto batch = run_flowsim(
      dir.path(), "--batch FLOW --set NU=.0025 --until 1.5 --restart-out runs/BATCH.DAT");
  ASSERT_EQ(batch.status, 0) << batch.stderr_;
  EXPECT_EQ(batch.stderr_, "flowsim: 192 cycles, TIME 1.5, largest ITER 153, wall time " +
                               batch.stderr_.substr(batch.stderr_.find("wall time ") + 10));
  const std::string restart = read_file(dir / "RESTART.DAT");
  EXPECT_EQ(lines_of(dir / "RESTART.DAT"), 34 * 34);
  EXPECT_EQ(read_file(dir / "runs" / "BATCH.DAT"), restart);

  // Started from that file: the restart question's Get against --restart-in.
  std::filesystem::copy_file(dir / "RESTART.DAT", dir / "START.DAT");
  const std::string get_keys = keys.substr(0, keys.size() - 4) + "GISE";
  const auto typed_again = testing::run_headless(dir.path(), get_keys);
  ASSERT_EQ(typed_again.status, 0) << typed_again.stderr_;
  const auto batch_again = run_flowsim(dir.path(),
                                       "--batch FLOW --set NU=.0025 --until 1.5 --restart-in "
                                       "START.DAT --restart-out AGAIN.DAT");
  ASSERT_EQ(batch_again.status, 0) << batch_again.stderr_;
  EXPECT_NE(read_file(dir / "RESTART.DAT"), restart);
  EXPECT_EQ(read_file(dir / "AGAIN.DAT"), read_file(dir / "RESTART.DAT"));
}

TEST(BatchRun, UsageErrorsComputeNothing) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--set XX=1", "flowsim: --set XX=1: no input variable is named XX\n"},
      {"--set WL=9",
       "flowsim: --set WL=9: '9' cannot be typed into the line of WL (it takes 1234567)\n"},
      {"--set DELT=0 --set IBAR=0",
       "flowsim: the setup cannot be run: IBAR = 0 is below 1; DELT = 0 is zero\n"},
      {"--restart-in NONE.DAT", "flowsim: cannot read the restart file NONE.DAT: File not found\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchDir dir;
    const auto result = run_flowsim(
        dir.path(), std::string("--batch FLOW --export out --restart-out R.DAT ") + c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.stderr_, c.message);
    EXPECT_FALSE(std::filesystem::exists(dir / "R.DAT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "FIELDS_0001.vti"));
  }
  ScratchDir dir;
  const auto missing = run_flowsim(dir.path(), "--batch NOPE");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.stderr_, "flowsim: cannot load the setup NOPE.DAT: File not found\n");
}

TEST(BatchRun, TheIterationLimitEndsWithStatusFourAndKeepsTheFields) {
  ScratchDir dir;
  // No divergence is below a limit of 0: the first cycle iterates to the limit.
  const auto result = run_flowsim(dir.path(), "--batch FLOW --set EPSI=0 --restart-out R.DAT");
  EXPECT_EQ(result.status, 4);
  EXPECT_NE(result.stderr_.find("flowsim: 1 cycles, TIME 1e+10, largest ITER 300"),
            std::string::npos)
      << result.stderr_;
  EXPECT_NE(
      result.stderr_.find("flowsim: the pressure iteration reached its limit in cycle 1 (ITER = "
                          "300)\n"),
      std::string::npos)
      << result.stderr_;
  EXPECT_EQ(lines_of(dir / "R.DAT"), 34 * 34);
}

TEST(BatchRun, AStopSignalEndsTheRunAfterItsCycleKeepingTheFields) {
  ScratchDir dir;
  const std::string binary = FLOWSIM_BINARY;
  const std::string folder = dir.path().string();
  // A run far longer than the test: it is stopped once its first plots are out.
  std::vector<std::string> args = {binary,          "--batch", "FLOW",     "--until", "1E6",
                                   "--restart-out", "R.DAT",   "--export", "out"};
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  for (int wait = 0; wait < 6000 && !std::filesystem::exists(dir / "out" / "FIELDS_0003.vti");
       ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(pid, SIGTERM);
  int raw = 0;
  ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 143);
  EXPECT_EQ(lines_of(dir / "R.DAT"), 34 * 34);
  // The series stays whole, through the last file it lists.
  const std::string pvd = read_file(dir / "out" / "FIELDS.pvd");
  EXPECT_TRUE(pvd.ends_with("</Collection>\n</VTKFile>\n")) << pvd;
  const auto last = pvd.rfind("file=\"");
  ASSERT_NE(last, std::string::npos);
  const std::string file = pvd.substr(last + 6, pvd.find('"', last + 6) - last - 6);
  EXPECT_GE(file, "FIELDS_0003.vti");
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / file)) << file;
}

// Probes go with the other files of a run: into the export folder when there
// is one, a header and then one line per probe for the start and each cycle.
TEST(BatchRun, ProbesWriteTheirSeriesIntoTheExportFolder) {
  ScratchDir dir;
  const auto batch = run_flowsim(
      dir.path(), "--batch FLOW --until .25 --probe .5,.5 --probe .25,.75 --export out");
  ASSERT_EQ(batch.status, 0) << batch.stderr_;
  EXPECT_FALSE(std::filesystem::exists(dir / "PROBES.csv"));
  const std::string probes = read_file(dir / "out" / "PROBES.csv");
  EXPECT_EQ(probes.rfind("TIME,X,Y,U,V,P\n", 0), 0u);
  // 32 cycles of DELT 1/128 to TIME .25, and the start: 33 lines per probe.
  EXPECT_EQ(lines_of(dir / "out" / "PROBES.csv"), 1 + 2 * 33);
  EXPECT_NE(probes.find("\n0.25,0.25,0.75,"), std::string::npos);
}

// With --field-view the field view's picture stands beside each moment's files.
TEST(BatchRun, FieldViewPicturesBesideTheExportedFiles) {
  ScratchDir dir;
  const auto batch = run_flowsim(
      dir.path(),
      "--batch FLOW --until .5 --export out --field-view=vorticity --field-size 320x200");
  ASSERT_EQ(batch.status, 0) << batch.stderr_;
  // Plots at TIME 0, .25 and .5: three moments, each with its picture.
  for (const char* stem : {"FIELDS_0001", "FIELDS_0002", "FIELDS_0003"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / (std::string(stem) + ".vti"))) << stem;
    EXPECT_GT(std::filesystem::file_size(dir / "out" / (std::string(stem) + "-field.png")), 1000u)
        << stem;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "FIELDS_0004-field.png"));
}

}  // namespace
}  // namespace flowsim
