// The force file and the bodies' numbers: what FORCES.csv holds for two
// bodies, no file without bodies, and the numbers read from a synthetic
// record.
#include "driver/force_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/series_rows.hpp"
#include "support/problem.hpp"
#include "support/test_support.hpp"

namespace flowsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A channel 2 long and 1 high with a uniform inflow of 2 on the left and
// two bodies: a column of two cells (body 1, met first from the bottom) and
// a block of two cells to its right (body 2); a pressure that falls along
// the channel and a shear flow, so that both parts of each force are there.
SimulationState two_bodies() {
  return testing::Problem(8, 4)
      .cells(0.25F, 0.25F)
      .viscosity(0.1F)
      .sides(6, 3, 2, 2)
      .wall_velocities(2, 0, 0, 0)
      .obstacles({"........", "..#.....", "..#..##.", "........"})
      .flow([](double, double y) { return 2 * y; }, [](double x, double) { return 0.5 * x; },
            [](double x, double y) { return 3 - x + 0.5 * y; });
}

using testing::series_rows;

TEST(ForceFile, OneLinePerBodyAndCycleFromTheStartOfTheRun) {
  testing::ScratchDir dir;
  SimulationState s = two_bodies();
  const BodyMap map = find_bodies(s);
  ASSERT_EQ(map.bodies.size(), 2u);
  const ForceReference reference = force_reference(s, map);
  const std::vector<BodyForce> forces = body_forces(s, map);

  RunHistory history;
  ForceRecorder recorder;
  recorder.file = true;
  recorder.folder = dir.path();
  recorder.start(s, &history);
  s.TIME = 0.125F;
  recorder.record(s, s.TIME);
  recorder.flush();
  const std::string text = testing::read_file(force_file_path(dir.path(), 1));
  EXPECT_EQ(text.substr(0, 22), "TIME,BODY,FX,FY,CD,CL\n");
  const auto rows = series_rows(text);
  ASSERT_EQ(rows.size(), 4u);  // the start and one cycle, two bodies each
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t body = k % 2;
    const ForceCoefficients c = force_coefficients(forces[body], reference.U, reference.L[body]);
    // Nine digits give back the single-precision values exactly.
    EXPECT_EQ(rows[k], (std::vector<double>{k < 2 ? 0 : 0.125, body + 1.0, forces[body].FX,
                                            forces[body].FY, c.CD, c.CL}))
        << k;
  }
  EXPECT_NE(forces[0].FX, 0);
  EXPECT_NE(forces[1].FY, 0);
  // The coefficients went into the history as well, a series per body each.
  ASSERT_EQ(history.series.size(), 4u);
  EXPECT_EQ(history.series[2].label, "CD 2");
  EXPECT_EQ(history.series[3].label, "CL 2");
  EXPECT_EQ(history.series[3].group, "forces");
  const Real CL2 = force_coefficients(forces[1], reference.U, reference.L[1]).CL;
  EXPECT_EQ(history.series[3].value, (std::vector<Real>{CL2, CL2}));

  // The next run of the session writes a file of its own; one without
  // bodies writes none, and says so when the forces were asked for.
  recorder.start(s, &history);
  recorder.flush();
  EXPECT_EQ(testing::read_file(force_file_path(dir.path(), 1)), text);
  EXPECT_TRUE(std::filesystem::exists(force_file_path(dir.path(), 2)));
  EXPECT_EQ(recorder.note(), "");
  ForceRecorder asked;
  asked.file = asked.asked = true;
  asked.folder = dir.path() / "none";
  std::filesystem::create_directory(asked.folder);
  SimulationState empty = testing::Problem(8, 4).cells(0.25F, 0.25F).state();
  asked.start(empty, &history);
  asked.record(empty, 0.125F);
  asked.flush();
  EXPECT_TRUE(std::filesystem::is_empty(asked.folder));
  EXPECT_EQ(asked.note(), "--forces: the region has no bodies, so no FORCES.csv is written");
}

// A lift swinging at frequency 4 on a drag of twice that frequency: the
// Strouhal number is f L / U with the body's references, and the numbers
// are those of the swing; a drag that has settled makes the flow steady.
TEST(ForceFile, TheNumbersOfABodyComeFromItsSeries) {
  SimulationState s = two_bodies();
  RunHistory history;
  ForceRecorder recorder;
  recorder.set_U = 2.0F;
  recorder.set_L = 0.5F;
  recorder.start(s, &history);
  const double f = 4;
  for (TimeSeries& series : history.series) {
    series.time.clear();
    series.value.clear();
  }
  for (int k = 0; k <= 4096; ++k) {
    const double t = k / 512.0;
    history.series[0].add(static_cast<Real>(t),
                          static_cast<Real>(1.5 + 0.1 * std::sin(4 * kPi * f * t)));
    history.series[1].add(static_cast<Real>(t), static_cast<Real>(std::sin(2 * kPi * f * t)));
    history.series[2].add(static_cast<Real>(t), static_cast<Real>(2.25 + std::exp(-2 * t)));
    history.series[3].add(static_cast<Real>(t), 0.125F);
  }
  const std::vector<BodyNumbers> numbers = recorder.numbers(s);
  ASSERT_EQ(numbers.size(), 2u);
  ASSERT_TRUE(numbers[0].St);
  EXPECT_NEAR(*numbers[0].St, f * 0.5 / 2, 1E-4);
  EXPECT_NEAR(numbers[0].CD.mean, 1.5, 1E-4);
  EXPECT_NEAR(numbers[0].CD.amplitude, 0.1, 1E-4);
  EXPECT_NEAR(numbers[0].CL.max, 1, 1E-4);
  EXPECT_FALSE(numbers[0].steady);
  EXPECT_FALSE(numbers[1].St);
  EXPECT_TRUE(numbers[1].steady);
  EXPECT_EQ(numbers[1].CL_final, 0.125F);
}

TEST(ForceFile, TheLineOfABodyShowsWhatItsSwingJustifies) {
  BodyNumbers swinging;
  swinging.body = 1;
  swinging.periods = Periods{1, 2, 3};
  swinging.CD = {3.2051234, 0.0323456, 3.17, 3.24};
  swinging.CL = {0.0000123, 0.98765, -0.98, 0.99};
  swinging.St = 0.301234;
  EXPECT_EQ(body_numbers_line(swinging), "Body 1: CD 3.205 +- .03235, CL 0 +- .9877, St .3012");
  BodyNumbers steady;
  steady.body = 2;
  steady.steady = true;
  steady.CD_final = 5.6201F;
  steady.CL_final = 0.010712F;
  steady.recirculation = 0.08451F;
  EXPECT_EQ(body_numbers_line(steady), "Body 2: CD 5.62, CL .01071, recirculation .08451 (steady)");
  steady.recirculation.reset();
  EXPECT_EQ(body_numbers_line(steady),
            "Body 2: CD 5.62, CL .01071, recirculation beyond the region (steady)");
  steady.steady = false;
  EXPECT_EQ(body_numbers_line(steady), "Body 2: CD 5.62, CL .01071 (no whole periods yet)");
}

}  // namespace
}  // namespace flowsim
