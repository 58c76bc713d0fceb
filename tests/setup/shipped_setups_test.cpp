// Every shipped setup file loads, passes the checks of the setup, and runs to
// its end time with the real solver steps without the pressure iteration
// reaching its limit (which would set TIME to 1E10), plotting at every plot
// interval. CYLINDER is run with the multigrid method its README entry names,
// and only to its second plot: its 8 seconds of vortex street take some
// 33 000 cycles, too many for every test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "setup/setup_file.hpp"
#include "setup/setup_fixtures.hpp"
#include "setup/value_lines.hpp"
#include "solver/boundary_conditions.hpp"
#include "solver/multigrid_pressure.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver/state.hpp"
#include "solver/tentative_velocity.hpp"

namespace flowsim {
namespace {

std::filesystem::path data_dir() {
  return testing::source_dir() / "data";
}

std::vector<std::string> shipped_files() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir())) {
    if (entry.path().extension() == ".DAT")
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct RunSummary {
  int cycles = 0;
  int plots = 0;        // plots after the first one, made when TIME equalled PLT
  int most_sweeps = 0;  // the largest ITER of a cycle
  bool limit_reached = false;
};

// The start of a run and its cycles, in the order the driver runs them.
RunSummary run_to_end(SimulationState& s, bool multigrid) {
  MultigridPressure method(1);
  derived_constant_pass(s);
  for (int J = 2; J <= loop_last(s.JLAST); ++J) {
    for (int I = 2; I <= loop_last(s.ILAST); ++I) {
      s.U(I, J) = s.UI;
      s.V(I, J) = s.VI;
    }
  }
  boundary_conditions(s);
  s.PLT = static_cast<Real>(Wide{s.PLT} + s.PLTDT);  // the first plot
  time_level_copy(s);
  RunSummary r;
  for (;;) {
    s.TIME = static_cast<Real>(Wide{s.TIME} + s.DELT);
    s.CYCLE = wrap_increment(s.CYCLE);
    s.ITER = 0;
    s.NOCONV = 1;
    tentative_velocity_step(s);
    boundary_conditions(s);
    if (multigrid)
      method.solve(s);
    else
      pressure_iteration(s);
    ++r.cycles;
    r.most_sweeps = std::max<int>(r.most_sweeps, s.ITER);
    if (s.TIME == kTimeAtLimit) {
      r.limit_reached = true;
      return r;
    }
    if (s.TIME == s.PLT) {
      s.PLT = static_cast<Real>(Wide{s.PLT} + s.PLTDT);
      ++r.plots;
    }
    if (s.TIME >= s.TWFIN)
      return r;
    time_level_copy(s);
  }
}

TEST(ShippedSetups, EveryFileLoadsPassesTheChecksAndRunsToItsEndTime) {
  const std::vector<std::string> names = shipped_files();
  ASSERT_GE(names.size(), 4u);
  ASSERT_NE(std::find(names.begin(), names.end(), "FLOW.DAT"), names.end());
  testing::WorkingFolder folder(data_dir());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    SetupTables t;
    ASSERT_EQ(load_setup_file(name, t).kind, LoadResult::kLoaded);
    EXPECT_EQ(format_setup_file(t), testing::read_file(name)) << "not in the saved form";
    SimulationState s;
    apply_value_lines(t, s);
    EXPECT_TRUE(unusable_values(t, s).empty());
    const bool cylinder = name == "CYLINDER.DAT";
    if (cylinder)
      s.TWFIN = static_cast<Real>(2 * Wide{s.PLTDT});
    const RunSummary r = run_to_end(s, cylinder);
    EXPECT_FALSE(r.limit_reached) << "pressure iteration at its limit in cycle " << r.cycles;
    EXPECT_EQ(s.TIME, s.TWFIN);
    // A field gone to NaN passes every divergence test, so look at it.
    bool finite = true;
    for (int J = 1; J <= loop_last(s.JLAST) + 1; ++J)
      for (int I = 1; I <= loop_last(s.ILAST) + 1; ++I)
        finite = finite && std::isfinite(s.U(I, J)) && std::isfinite(s.V(I, J)) &&
                 std::isfinite(s.P(I, J));
    EXPECT_TRUE(finite) << "the fields are not finite at the end";
    EXPECT_EQ(r.plots, static_cast<int>(std::lround(s.TWFIN / s.PLTDT)));
    // The largest sweep count of a cycle, for the record: 299 is the limit.
    ::testing::Test::RecordProperty(name, r.most_sweeps);
  }
}

}  // namespace
}  // namespace flowsim
