// How a batch run ends, told by its exit status: 0 only for an end time
// reached with finite fields and every file written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "frontends/batch/batch_run.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

using testing::file_line_count;
using testing::read_file;
using testing::run_flowsim;
using testing::ScratchDir;
using testing::write_file;

bool holds_a_non_finite_number(const std::string& restart) {
  return restart.find("NAN") != std::string::npos || restart.find("INF") != std::string::npos;
}

// Inputs that make the fields overflow, inside and outside the stability
// limits, with each pressure method: none may end with status 0, and none
// may replace a good restart file with one that cannot be read back.
TEST(BatchOutcome, StatusZeroMeansFiniteFields) {
  const struct {
    const char* sets;
    int status;
  } cases[] = {
      {"--until .1", kBatchDone},
      {"--set UI=1E19 --until .1", kBatchNotFinite},
      {"--set UI=1E19 --until .1 --pressure=multigrid", kBatchNotFinite},
      // The line iteration, inside both stability limits.
      {"--set CYL=C --set OMG=0 --set DELX=.001 --set DELT=1E-6 --set PLTDT=1E-6 --until 1E-6",
       kBatchNotFinite},
      {"--set OMG=2.5 --until .1", kBatchNotFinite},
      {"--set OMG=9 --until .1", kBatchNotFinite},
      {"--set NU=3E38 --until .1", kBatchNotFinite},
      {"--set DELT=3E38", kBatchNotFinite},
      {"--set DELT=3E38 --pressure=multigrid", kBatchNotFinite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    ScratchDir dir;
    const std::string earlier = "an earlier run's restart file\r\n";
    write_file(dir / "R.DAT", earlier);
    const auto result =
        run_flowsim(dir.path(), std::string("--batch FLOW --restart-out R.DAT ") + c.sets);
    EXPECT_EQ(result.status, c.status) << result.stderr_;
    const std::string restart = read_file(dir / "R.DAT");
    if (result.status == kBatchDone) {
      EXPECT_EQ(file_line_count(dir / "R.DAT"), 34 * 34);
      EXPECT_FALSE(holds_a_non_finite_number(restart));
    } else {
      EXPECT_EQ(restart, earlier);
      EXPECT_NE(result.stderr_.find("R.DAT not written: the fields are not finite numbers\n"),
                std::string::npos)
          << result.stderr_;
      EXPECT_NE(result.stderr_.find("flowsim: Flow fields not finite in cycle "), std::string::npos)
          << result.stderr_;
    }
  }
}

// A file of the export that cannot be written does not stop the run, but the
// run does not end as if all went well.
TEST(BatchOutcome, AnExportThatFailedGivesItsOwnStatus) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "out" / "FIELDS_0002.csv");
  const auto result = run_flowsim(dir.path(), "--batch FLOW --until .5 --export out");
  EXPECT_EQ(result.status, kBatchOutputsFailed) << result.stderr_;
  EXPECT_NE(result.stderr_.find("FIELDS_0002.csv not written"), std::string::npos)
      << result.stderr_;
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "FIELDS_0003.csv"));
}

// The cycle that reaches the iteration limit leaves a placeholder TIME of
// 1E10 behind; what is written of it carries the TIME it had reached.
TEST(BatchOutcome, TheFilesOfACycleAtTheLimitCarryTheTimeItReached) {
  ScratchDir dir;
  const auto result =
      run_flowsim(dir.path(), "--batch FLOW --set NU=.05 --export out --probe .5,.5");
  ASSERT_EQ(result.status, kBatchIterationLimit) << result.stderr_;
  // 13 cycles of DELT 1/128.
  const std::string probes = read_file(dir / "out" / "PROBES.csv");
  EXPECT_EQ(probes.find("1e+10"), std::string::npos);
  EXPECT_NE(probes.rfind("\n0.1015625,0.5,0.5,"), std::string::npos) << probes;
  const std::string pvd = read_file(dir / "out" / "FIELDS.pvd");
  EXPECT_NE(pvd.find("timestep=\"0.1015625\" part=\"0\" file=\"FIELDS_0002.vti\""),
            std::string::npos)
      << pvd;
  EXPECT_NE(read_file(dir / "out" / "FIELDS_0002.vti").find(">0.1015625</DataArray>"),
            std::string::npos);
}

// Where multigrid cannot meet EPSI (a tiny axisymmetric box with periodic
// sides), the setup's own iteration takes the cycle, and the run says so once.
TEST(BatchOutcome, CyclesThatMultigridHandsToTheSetupsIterationAreTold) {
  ScratchDir dir;
  const auto result = run_flowsim(dir.path(),
                                  "--batch FLOW --set IBAR=2 --set JBAR=2 --set CYL=C --set WL=4 "
                                  "--set WR=4 --pressure=multigrid --until .1");
  EXPECT_EQ(result.status, kBatchDone) << result.stderr_;
  EXPECT_TRUE(result.stderr_.ends_with(
      "flowsim: Multigrid stopped at its limit in cycle 1 (and 12 more): the setup's iteration "
      "took those cycles\n"))
      << result.stderr_;
}

// What the user typed comes back in the message as text the terminal shows,
// not as bytes it would act on.
TEST(BatchOutcome, MessagesShowBrokenCharactersAsTheirBytes) {
  ScratchDir dir;
  const auto result = run_flowsim(dir.path(), "--batch FLOW --set 'N\xff\x1b[2J'=1");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.stderr_,
            "flowsim: --set N\\xFF\\x1B[2J=1: no input variable is named N\\xFF\\x1B[2J\n");
}

// A log reader that went away takes the messages with it, not the run: the
// restart file is written and the status is that of the run.
TEST(BatchOutcome, AClosedStandardErrorDoesNotLoseTheRestartFile) {
  ScratchDir dir;
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);  // no reader from the start
  const pid_t pid = testing::spawn_flowsim(
      dir.path(), {"--batch", "FLOW", "--until", "2", "--restart-out", "R1.DAT"}, pipe_ends[1],
      pipe_ends[0]);
  ::close(pipe_ends[1]);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(testing::exit_status_of(pid), kBatchDone);
  EXPECT_EQ(file_line_count(dir / "R1.DAT"), 34 * 34);
}

// A stop signal that comes while a finished run writes its restart file
// stops nothing: the run reached its end time and says so.
TEST(BatchOutcome, ASignalWhileAFinishedRunWritesItsFilesIsNotAStop) {
  ScratchDir dir;
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // 802 x 802 records: the file takes a good part of a second to write.
  const pid_t pid = testing::spawn_flowsim(
      dir.path(),
      {"--batch", "FLOW", "--set", "IBAR=800", "--set", "JBAR=800", "--set", "DELX=.00125", "--set",
       "DELY=.00125", "--set", "DELT=1E-4", "--set", "PLTDT=1E-4", "--pressure=multigrid",
       "--until", "1E-4", "--restart-out", "R.DAT"},
      pipe_ends[1], pipe_ends[0]);
  ::close(pipe_ends[1]);
  ASSERT_GT(pid, 0);
  // The summary line comes when the run has ended, just before the write.
  std::string told;
  char block[4096];
  while (told.find(" cycles, TIME ") == std::string::npos) {
    const ssize_t n = ::read(pipe_ends[0], block, sizeof block);
    if (n <= 0)
      break;
    told.append(block, static_cast<std::size_t>(n));
  }
  ::kill(pid, SIGTERM);
  for (ssize_t n; (n = ::read(pipe_ends[0], block, sizeof block)) > 0;)
    told.append(block, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  EXPECT_EQ(testing::exit_status_of(pid), kBatchDone) << told;
  EXPECT_EQ(told.find("stopped by"), std::string::npos) << told;
  EXPECT_EQ(file_line_count(dir / "R.DAT"), 802L * 802L);
}

}  // namespace
}  // namespace flowsim
