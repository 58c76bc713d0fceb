// Benchmarks of the solver: each step of a cycle, one point sweep, one line
// sweep and one whole cycle on a lid-driven cavity of 32, 124, 256 and 512
// cells square, the plain loops and the fast steps side by side in one run;
// then whole runs of the shipped cavity (32 x 32 cells, 1280 cycles): the
// solver alone with either set of steps, and the real program driven by a key
// script through its headless front end.
//
// After the usual lines a table compares the two: nanoseconds per cell of the
// grid for one call, the speedup, and the cycles per second of the cycle and
// the runs. A second table sets the multigrid pressure method beside the
// point iteration: the first cycle from rest and a developed cycle of the
// cavity from 64 to 2048 cells square (multigrid cycles or point sweeps, and
// nanoseconds per cell of the whole cycle), the time per cell and cycle of
// whole runs, and the first cycle of a long channel with a pressure end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "solver/boundary_conditions.hpp"
#include "solver/fast_solver.hpp"
#include "solver/multigrid_pressure.hpp"
#include "solver/pressure_iteration.hpp"
#include "solver/state.hpp"
#include "solver/tentative_velocity.hpp"

namespace {

using namespace flowsim;

// One set of the solver's steps.
struct Steps {
  const char* name;
  void (*tentative)(SimulationState&);
  void (*boundary)(SimulationState&);
  void (*pressure)(SimulationState&);
  void (*copy)(SimulationState&);
  void (*row_pass)(SimulationState&, const LineFactors&);
  void (*column_pass)(SimulationState&, const LineFactors&);
};
const Steps kPlain{
    "plain",         tentative_velocity_step, boundary_conditions, pressure_iteration,
    time_level_copy, line_row_pass,           line_column_pass};
const Steps kFast{"fast",
                  fast::tentative_velocity_step,
                  fast::boundary_conditions,
                  fast::pressure_iteration,
                  fast::time_level_copy,
                  fast::line_row_pass,
                  fast::line_column_pass};

// The shipped cavity scaled to n x n cells: unit square, lid speed 1, NU =
// 0.01, point iteration with OMG = 1.8 and EPSI = 0.001. DELT is a quarter
// cell crossing at the lid speed, smaller where the viscous limit asks it.
SimulationState cavity(int n) {
  SimulationState s;
  s.IBAR = s.JBAR = static_cast<Real>(n);
  s.DELX = s.DELY = static_cast<Real>(1.0 / n);
  s.NU = 0.01F;
  s.DELT = static_cast<Real>(std::min(0.25 / n, 1.0 / (5.0 * s.NU * n * n)));
  s.TWFIN = 10;
  s.EPSI = 1e-3F;
  s.OMG = 1.8F;
  s.ALPHA = 0.5F;
  s.WL = s.WR = s.WT = s.WB = 2;
  s.UTB = 1;
  s.PRTDT = 100;
  derived_constant_pass(s);
  boundary_conditions(s);
  time_level_copy(s);
  return s;
}

void run_cycle(SimulationState& s, const Steps& k) {
  s.TIME = static_cast<Real>(Wide{s.TIME} + s.DELT);
  s.CYCLE = wrap_increment(s.CYCLE);
  s.ITER = 0;
  s.NOCONV = 1;
  k.tentative(s);
  k.boundary(s);
  k.pressure(s);
  k.copy(s);
}

// The cavity after its first cycles (the fast steps give the plain steps'
// fields, so either may develop it). From cycle 2 on every cycle of the
// 32 x 32 cavity converges; the larger ones need longer than these cycles.
const SimulationState& developed_cavity(int n) {
  static std::map<int, SimulationState> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    SimulationState s = cavity(n);
    for (int cycle = 0; cycle < 10; ++cycle)
      run_cycle(s, kFast);
    it = cache.emplace(n, std::move(s)).first;
  }
  return it->second;
}

double cells(int n) {
  return static_cast<double>(n) * n;
}

// The counters of a benchmark on an n x n grid: time per cell of one call (in
// seconds, so 1.5n is 1.5 ns), and for a cycle also cycles per second.
void count(benchmark::State& st, int n, bool cycle = false) {
  using benchmark::Counter;
  st.counters["per_cell"] =
      Counter(cells(n), Counter::kIsIterationInvariantRate | Counter::kInvert);
  if (cycle)
    st.counters["cycles/s"] = Counter(1, Counter::kIsIterationInvariantRate);
}

void tentative_step(benchmark::State& st, const Steps* k, int n) {
  SimulationState s = developed_cavity(n);
  for (auto _ : st) {
    k->tentative(s);
    benchmark::ClobberMemory();
  }
  count(st, n);
}

void boundary_pass(benchmark::State& st, const Steps* k, int n) {
  SimulationState s = developed_cavity(n);
  s.ITER = 3;
  s.NOCONV = 1;
  for (auto _ : st) {
    k->boundary(s);
    benchmark::ClobberMemory();
  }
  count(st, n);
}

// One sweep as the iteration makes it: the fast sweep on the layout that the
// iteration keeps for the whole call.
void point_sweep_only(benchmark::State& st, const Steps* k, int n) {
  SimulationState s = developed_cavity(n);
  if (k == &kPlain) {
    for (auto _ : st) {
      s.NOCONV = 0;
      point_sweep(s);
      benchmark::ClobberMemory();
    }
  } else {
    fast::SweepFields fields(s);
    for (auto _ : st) {
      s.NOCONV = 0;
      fields.sweep(s, fast::widest_lanes());
      benchmark::ClobberMemory();
    }
  }
  count(st, n);
}

// The moves of U, V and P into the sweep layout and back, made once per
// call of the point iteration.
void layout_moves(benchmark::State& st, const Steps*, int n) {
  SimulationState s = developed_cavity(n);
  for (auto _ : st) {
    fast::SweepFields fields(s);
    fields.store(s);
    benchmark::ClobberMemory();
  }
  count(st, n);
}

void line_sweep(benchmark::State& st, const Steps* k, int n) {
  SimulationState s = developed_cavity(n);
  s.OMG = 0;
  const LineFactors f = line_factors(s);
  for (auto _ : st) {
    s.NOCONV = 0;
    k->row_pass(s, f);
    k->column_pass(s, f);
    benchmark::ClobberMemory();
  }
  count(st, n);
}

// One whole cycle, every time from the same developed field.
void whole_cycle(benchmark::State& st, const Steps* k, int n) {
  const SimulationState& start = developed_cavity(n);
  SimulationState s = start;
  for (auto _ : st) {
    st.PauseTiming();
    s = start;
    st.ResumeTiming();
    run_cycle(s, *k);
    benchmark::ClobberMemory();
  }
  st.counters["sweeps"] = s.ITER;
  count(st, n, true);
}

// The shipped cavity from rest to its end time, solver only.
void flow_run(benchmark::State& st, const Steps* k, int) {
  int cycles = 0;
  for (auto _ : st) {
    SimulationState s = cavity(32);
    s.DELT = 0.0078125F;
    cycles = 0;
    while (s.TIME < s.TWFIN) {
      run_cycle(s, *k);
      ++cycles;
    }
  }
  st.counters["cycles"] = cycles;
}

// The real program on the shipped cavity: title, default setup, run to the
// end time with its plots, End.
void headless_program(benchmark::State& st, const Steps*, int) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "flowsim-bench";
  fs::create_directories(dir);
  std::ofstream(dir / "keys.txt")
      << "<Space><Enter><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><PgDn><Enter>IIE";
  const std::string command = "cd '" + dir.string() +
                              "' && '" FLOWSIM_BINARY
                              "' --headless --keys keys.txt >/dev/null 2>&1";
  for (auto _ : st) {
    if (std::system(command.c_str()) != 0) {
      st.SkipWithError("the program did not end with status 0");
      break;
    }
  }
  fs::remove_all(dir);
}

// The multigrid method beside the point iteration: the cycle as the program
// runs it (fast tentative step and boundary pass, then the pressure method)
// on the cavity of n x n cells. The counter "cycles" is ITER: multigrid
// cycles, or point sweeps (300: the limit, not converged).
void cycle_with(SimulationState& s, MultigridPressure* multigrid) {
  s.TIME = static_cast<Real>(Wide{s.TIME} + s.DELT);
  s.CYCLE = wrap_increment(s.CYCLE);
  s.ITER = 0;
  s.NOCONV = 1;
  fast::tentative_velocity_step(s);
  fast::boundary_conditions(s);
  if (multigrid != nullptr)
    multigrid->solve(s);
  else
    fast::pressure_iteration(s);
  fast::time_level_copy(s);
}

// The cavity developed by the multigrid method, which starts every size: 400
// cycles (about 0.5 time units at 128 x 128), fewer on the grids where a cycle
// takes long (100 at 512, 40 at 1024, 20 at 2048).
const SimulationState& developed_by_multigrid(int n) {
  static std::map<int, SimulationState> cache;
  auto it = cache.find(n);
  if (it == cache.end()) {
    SimulationState s = cavity(n);
    MultigridPressure multigrid;
    const int cycles = n <= 256 ? 400 : (n <= 512 ? 100 : (n <= 1024 ? 40 : 20));
    for (int cycle = 0; cycle < cycles; ++cycle)
      cycle_with(s, &multigrid);
    it = cache.emplace(n, std::move(s)).first;
  }
  return it->second;
}

void method_cycle(benchmark::State& st, bool multigrid, int n, bool impulsive) {
  const SimulationState start = impulsive ? cavity(n) : developed_by_multigrid(n);
  SimulationState s = start;
  MultigridPressure method;
  for (auto _ : st) {
    st.PauseTiming();
    s = start;
    st.ResumeTiming();
    cycle_with(s, multigrid ? &method : nullptr);
    benchmark::ClobberMemory();
  }
  st.counters["cycles"] = s.ITER;
  count(st, n, true);
}
void first_cycle(benchmark::State& st, bool multigrid, int n) {
  method_cycle(st, multigrid, n, true);
}
void developed_cycle(benchmark::State& st, bool multigrid, int n) {
  method_cycle(st, multigrid, n, false);
}

// A whole run from rest: 200 cycles, time per cell and cycle.
void multigrid_run(benchmark::State& st, bool, int n) {
  constexpr int kCycles = 200;
  for (auto _ : st) {
    SimulationState s = cavity(n);
    MultigridPressure method;
    for (int cycle = 0; cycle < kCycles; ++cycle)
      cycle_with(s, &method);
    benchmark::DoNotOptimize(s.U(2, 2));
  }
  using benchmark::Counter;
  st.counters["per_cell_cycle"] =
      Counter(cells(n) * kCycles, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// A channel 2.2 long and 0.41 wide with n x (41 n / 220) cells (the shipped
// cylinder's channel without the cylinder), a no-slip left side that stops
// the start flow UI = 1 and a pressure side on the right: the first cycle
// from rest, whose slowest error the held pressures at the far end remove.
// 440 and 1760 columns halve to odd counts, with a narrower last coarse
// column right at the pressure side.
int channel_rows(int n) {
  return n * 41 / 220;
}
void channel_first_cycle(benchmark::State& st, bool, int n) {
  SimulationState start;
  start.IBAR = static_cast<Real>(n);
  start.JBAR = static_cast<Real>(channel_rows(n));
  start.DELX = start.DELY = static_cast<Real>(2.2 / n);
  start.UI = 1;
  start.NU = 0.001F;
  start.DELT = static_cast<Real>(0.25 * 2.2 / n);
  start.TWFIN = 10;
  start.EPSI = 1e-3F;
  start.WL = start.WT = start.WB = 2;
  start.WR = 5;
  start.PRTDT = 100;
  derived_constant_pass(start);
  for (int J = 2; J <= loop_last(start.JLAST); ++J)
    for (int I = 2; I <= loop_last(start.ILAST); ++I)
      start.U(I, J) = start.UI;
  boundary_conditions(start);
  time_level_copy(start);
  SimulationState s = start;
  MultigridPressure method;
  for (auto _ : st) {
    st.PauseTiming();
    s = start;
    st.ResumeTiming();
    cycle_with(s, &method);
    benchmark::ClobberMemory();
  }
  st.counters["cycles"] = s.ITER;
  st.counters["per_cell"] = benchmark::Counter(
      static_cast<double>(n) * channel_rows(n),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
const int kChannelColumns[] = {440, 1760};

// Collects the results for the comparison table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double ns = 0;      // real time of one call
    double cycles = 0;  // the counter "cycles", where the benchmark has it
  };
  std::map<std::string, Result> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      Result& r = results[run.run_name.function_name];
      r.ns = run.GetAdjustedRealTime() * to_ns(run.time_unit);
      if (const auto c = run.counters.find("cycles"); c != run.counters.end())
        r.cycles = c->second.value;
    }
  }

 private:
  static double to_ns(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1;
      case benchmark::kMicrosecond:
        return 1e3;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kSecond:
        return 1e9;
    }
    return 1;
  }
};

struct Operation {
  const char* name;
  void (*run)(benchmark::State&, const Steps*, int);
  bool per_cycle;  // report cycles per second
};
const Operation kKernels[] = {
    {"tentative step", tentative_step, false}, {"boundary pass", boundary_pass, false},
    {"point sweep", point_sweep_only, false},  {"line sweep", line_sweep, false},
    {"whole cycle", whole_cycle, true},
};
const int kSizes[] = {32, 124, 256, 512};
const int kMultigridSizes[] = {64, 128, 256, 512, 1024, 2048};
// The point iteration beside it on the sizes where one of its cycles takes
// well under a second.
const int kPointSizes[] = {64, 128, 256};

std::string key(const char* op, const char* impl, int n) {
  return std::string(op) + "/" + impl + "/" + std::to_string(n);
}

void print_table(const TableReporter& r) {
  const auto find = [&](const std::string& k) {
    const auto it = r.results.find(k);
    return it == r.results.end() ? 0.0 : it->second.ns;
  };
  std::printf("\n%-16s %5s %12s %12s %8s %14s\n", "operation", "cells", "plain ns/cell",
              "fast ns/cell", "speedup", "fast cycles/s");
  for (const Operation& op : kKernels) {
    for (const int n : kSizes) {
      const double plain = find(key(op.name, "plain", n)), fast = find(key(op.name, "fast", n));
      if (plain == 0 || fast == 0)
        continue;
      std::printf("%-16s %5d^2 %12.2f %12.2f %7.1fx", op.name, n, plain / cells(n), fast / cells(n),
                  plain / fast);
      if (op.per_cycle)
        std::printf(" %14.0f", 1e9 / fast);
      std::printf("\n");
    }
  }
  for (const int n : kSizes) {
    const double moves = find(key("layout moves", "fast", n));
    if (moves > 0)
      std::printf("%-16s %5d^2 %12s %12.2f   (once per point iteration)\n", "layout moves", n, "",
                  moves / cells(n));
  }
  const double plain_run = find(key("cavity run", "plain", 32));
  const double fast_run = find(key("cavity run", "fast", 32));
  if (plain_run > 0 && fast_run > 0)
    std::printf("%-16s %5d^2 %10.1f ms %10.1f ms %7.1fx  (1280 cycles, solver only)\n",
                "cavity run", 32, plain_run / 1e6, fast_run / 1e6, plain_run / fast_run);
  const auto found = [&](const std::string& k) {
    const auto it = r.results.find(k);
    return it == r.results.end() ? TableReporter::Result{} : it->second;
  };
  std::printf("\n%-16s %6s %10s %12s %10s %12s %14s\n", "cycle", "cells", "mg cycles", "mg ns/cell",
              "sweeps", "point ns/cell", "mg ns/cell-cycle");
  for (const char* op : {"first cycle", "developed cycle"}) {
    for (const int n : kMultigridSizes) {
      const auto mg = found(key(op, "multigrid", n)), point = found(key(op, "point", n));
      const auto run = found(key("multigrid run", "multigrid", n));
      if (mg.ns == 0)
        continue;
      std::printf("%-16s %5d^2 %10.0f %12.2f", op, n, mg.cycles, mg.ns / cells(n));
      if (point.ns > 0)
        std::printf(" %10.0f %12.2f", point.cycles, point.ns / cells(n));
      else
        std::printf(" %10s %12s", "", "");
      if (run.ns > 0 && op[0] == 'd')
        std::printf(" %14.2f", run.ns / (cells(n) * 200));
      std::printf("\n");
    }
  }
  for (const int n : kChannelColumns) {
    const auto mg = found(key("channel first cycle", "multigrid", n));
    if (mg.ns > 0)
      std::printf("%-16s %4dx%-4d %7.0f %12.2f   (pressure side on the right)\n", "channel first",
                  n, channel_rows(n), mg.cycles,
                  mg.ns / (static_cast<double>(n) * channel_rows(n)));
  }
  const double program = find(key("headless program", "fast", 32));
  if (program > 0)
    std::printf("%-16s %5d^2 %12s %10.1f ms %8s  (1280 cycles with its plots)\n",
                "headless program", 32, "", program / 1e6, "");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (const Operation& op : kKernels) {
    for (const int n : kSizes) {
      for (const Steps* k : {&kPlain, &kFast}) {
        auto* b = benchmark::RegisterBenchmark(key(op.name, k->name, n).c_str(), op.run, k, n);
        b->Unit(benchmark::kMicrosecond)->UseRealTime();
        if (n >= 256 && op.per_cycle)
          b->Iterations(k == &kPlain ? 2 : 10);
      }
    }
  }
  for (const int n : kSizes)
    benchmark::RegisterBenchmark(key("layout moves", "fast", n).c_str(), layout_moves, &kFast, n)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  for (const Steps* k : {&kPlain, &kFast})
    benchmark::RegisterBenchmark(key("cavity run", k->name, 32).c_str(), flow_run, k, 32)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(k == &kPlain ? 2 : 10);
  benchmark::RegisterBenchmark(key("headless program", "fast", 32).c_str(), headless_program,
                               &kFast, 32)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(5);

  for (const int n : kMultigridSizes) {
    using Cycle = void (*)(benchmark::State&, bool, int);
    const std::pair<const char*, Cycle> cycles[] = {{"first cycle", first_cycle},
                                                    {"developed cycle", developed_cycle}};
    for (const auto& [op, run] : cycles) {
      auto* b = benchmark::RegisterBenchmark(key(op, "multigrid", n).c_str(), run, true, n);
      b->Unit(benchmark::kMillisecond)->UseRealTime();
      if (n >= 1024)
        b->Iterations(3);
      if (std::find(std::begin(kPointSizes), std::end(kPointSizes), n) != std::end(kPointSizes))
        benchmark::RegisterBenchmark(key(op, "point", n).c_str(), run, false, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(n >= 256 ? 2 : 20);
    }
    if (n <= 256)
      benchmark::RegisterBenchmark(key("multigrid run", "multigrid", n).c_str(), multigrid_run,
                                   true, n)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(n >= 256 ? 1 : 3);
  }

  for (const int n : kChannelColumns)
    benchmark::RegisterBenchmark(key("channel first cycle", "multigrid", n).c_str(),
                                 channel_first_cycle, true, n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(n >= 1760 ? 3 : 10);

  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_table(reporter);
  benchmark::Shutdown();
  return 0;
}
