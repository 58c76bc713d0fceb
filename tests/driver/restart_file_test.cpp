#include "driver/restart_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/errors.hpp"
#include "driver/driver_fixture.hpp"
#include "setup/setup_fixtures.hpp"
#include "solver/boundary_conditions.hpp"
#include "solver/solver_cases.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

using testing::DriverFixture;

TEST(RestartRecord, IsTheNumberFormOfEachItemWithNothingBetween) {
  EXPECT_EQ(restart_record(1, 2, 0, 0, 0), " 1  2  0  0  0 \r\n");
  EXPECT_EQ(restart_record(1, 2, 1.5f, -2, 0), " 1  2  1.5 -2  0 \r\n");
}

class RestartFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(f.dir().path());
    derived_constant_pass(f.sim());
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  void fill() {
    SimulationState& s = f.sim();
    for (int J = 1; J <= 4; ++J)
      for (int I = 1; I <= 4; ++I) {
        s.U(I, J) = static_cast<Real>(I * 0.1234567 - J);
        s.V(I, J) = static_cast<Real>(-J * 1.0e-9 / I);
        s.P(I, J) = static_cast<Real>(I * J * 12345.67);
      }
  }

  DriverFixture f;
  std::filesystem::path old_;
};

TEST_F(RestartFile, CoversEveryCellFromSubscript1ToLastPlusOneInIOuterOrder) {
  fill();
  write_restart(f.sim());
  const std::string bytes = testing::read_file(kRestartFile);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 16);
  EXPECT_EQ(bytes.substr(0, 6), " 1  1 ");
  EXPECT_NE(bytes.find("\r\n 1  2 "), std::string::npos);
  EXPECT_NE(bytes.find("\r\n 2  1 "), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

TEST_F(RestartFile, SaveThenReadRestoresTheFieldsToTheDigitsWritten) {
  fill();
  const SimulationState saved = f.sim();
  write_restart(f.sim());
  derived_constant_pass(f.sim());  // fresh zero arrays
  const auto result = read_restart(f.sim());
  EXPECT_EQ(result.records, 16);
  for (int J = 1; J <= 4; ++J)
    for (int I = 1; I <= 4; ++I) {
      EXPECT_FLOAT_EQ(f.sim().U(I, J), saved.U(I, J));
      EXPECT_FLOAT_EQ(f.sim().V(I, J), saved.V(I, J));
      EXPECT_FLOAT_EQ(f.sim().P(I, J), saved.P(I, J));
    }
}

TEST_F(RestartFile, RecordsArePlacedByTheirOwnSubscriptsAndCellsOutsideAreSkipped) {
  testing::write_file(kRestartFile,
                      " 3  2  1  2  3 \r\n 2.5  1.5  7  8  9 \r\n 3  2  4  5  6 \r\n"
                      " 6  6  1  1  1 \r\n 9  1  1  1  1 \r\n");
  const auto result = read_restart(f.sim());
  EXPECT_EQ(result.records, 5);
  EXPECT_EQ(result.skipped, 2);      // (6, 6) and (9, 1) lie beyond IDIM = JDIM = 5
  EXPECT_EQ(f.sim().U(3, 2), 4.0f);  // the later record for (3, 2) stands
  EXPECT_EQ(f.sim().P(2, 2), 9.0f);  // 2.5 and 1.5 round to 2 and 2
  EXPECT_EQ(f.sim().V(1, 1), 0.0f);  // cells not named keep their values
}

TEST_F(RestartFile, ADamagedOrMissingFileLeavesTheFieldsExactlyAsTheyWere) {
  fill();
  const SimulationState before = f.sim();
  const struct {
    const char* bytes;  // nullptr: no file
    ErrorCode code;
  } cases[] = {{nullptr, ErrorCode::kFileNotFound},
               {" 2  2  5  5  5 \r\n 3  3  1 ", ErrorCode::kInputPastEnd},
               {" 2  2  5  5  5 \r\n 3  3  x  1  1 \r\n", ErrorCode::kTypeMismatch}};
  for (const auto& c : cases) {
    std::filesystem::remove(kRestartFile);
    if (c.bytes)
      testing::write_file(kRestartFile, c.bytes);
    try {
      read_restart(f.sim());
      ADD_FAILURE() << "no error";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.code(), c.code);
    }
    EXPECT_EQ(f.sim().U, before.U);
    EXPECT_EQ(f.sim().V, before.V);
    EXPECT_EQ(f.sim().P, before.P);
  }
}

TEST_F(RestartFile, AnEmptyFileReadsAsNoRecords) {
  testing::write_file(kRestartFile, "");
  EXPECT_EQ(read_restart(f.sim()).records, 0);
}

TEST_F(RestartFile, TheGetAnswerReportsAFailureAndAsksAgain) {
  f.machine().screen.set_text_mode(40);
  f.machine().screen.locate(4, 1);
  EXPECT_FALSE(read_restart_with_report(f.program()));
  EXPECT_EQ(f.machine().screen.row_text(4).substr(0, 14), "File not found");
  testing::write_file(kRestartFile, " 9  9  1  1  1 \r\n");
  f.machine().screen.locate(5, 1);
  EXPECT_TRUE(read_restart_with_report(f.program()));
  EXPECT_EQ(f.machine().screen.row_text(5).substr(0, 35), "1 records skipped, for 7 x 7 cells ");
}

}  // namespace
}  // namespace flowsim

namespace flowsim {
namespace {

// A channel of 6 x 4 cells with a solid block of 2 x 2 in its middle, some
// cycles into its run.
SimulationState channel_with_block() {
  // OMG 0: the line iteration.
  SimulationState s = testing::Problem(6, 4)
                          .cells(0.25F, 0.25F)
                          .viscosity(0.1F)
                          .time_step(0.0625F)
                          .tolerance(1E-4F)
                          .relaxation(0)
                          .sides(6, 5, 2, 2)
                          .with([](InputParameters& in) { in.VLB = 1; })
                          .intervals(0, 100)
                          .obstacles({"......", "..##..", "..##..", "......"})
                          .state();
  testing::start_run(s);
  for (int n = 0; n < 5; ++n)
    testing::run_cycle(s);
  return s;
}

TEST(RestartFileWithSolidCells, SolidCellsAreWrittenAtRestAndTheBoundaryPassMakesThemAgain) {
  testing::WorkingFolder folder;
  SimulationState s = channel_with_block();
  ASSERT_TRUE(s.is_solid(4, 3) && s.is_solid(5, 4));
  write_restart(s);
  SimulationState back = s;
  derived_constant_pass(back);
  read_restart(back);
  for (int J = 1; J <= 6; ++J) {
    for (int I = 1; I <= 8; ++I) {
      if (!s.is_solid(I, J))
        continue;
      EXPECT_EQ(back.U(I, J), 0) << I << "," << J;
      EXPECT_EQ(back.V(I, J), 0) << I << "," << J;
      EXPECT_EQ(back.P(I, J), 0) << I << "," << J;
    }
  }
  // The boundary pass gives the solid cells their mirrored values again, from
  // the fluid values as the file holds them.
  SimulationState rounded = back;
  boundary_conditions(back);
  for (int J = 2; J <= 5; ++J) {
    for (int I = 2; I <= 7; ++I) {
      if (s.is_solid(I, J)) {
        EXPECT_NEAR(back.U(I, J), s.U(I, J), 1E-6) << I << "," << J;
        EXPECT_NEAR(back.V(I, J), s.V(I, J), 1E-6) << I << "," << J;
      } else {
        EXPECT_EQ(back.U(I, J), rounded.U(I, J)) << I << "," << J;
      }
    }
  }
}

}  // namespace
}  // namespace flowsim
