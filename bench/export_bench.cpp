// Benchmarks of the export: one VTK image-data file and one CSV file of a
// cavity's fields at 128 x 128 and 1024 x 1024 cells, each beside the
// writing of the same number of bytes through the same safe writer (a
// temporary file, flushed to the disk and renamed into place). The gap
// between the two is what the export adds beyond what its file size costs:
// deriving the centre values and, for the CSV, turning them into text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "export/csv_file.hpp"
#include "export/vti_file.hpp"
#include "platform/files.hpp"
#include "solver/state.hpp"
#include "support/problem.hpp"

namespace {

using namespace flowsim;

// A unit square of n x n cells holding a smooth swirl, so that the numbers
// take their usual lengths in the CSV text.
const SimulationState& swirl(int n) {
  static std::map<int, SimulationState> cache;
  auto it = cache.find(n);
  if (it != cache.end())
    return it->second;
  SimulationState s = testing::Problem::unit_square(n).time_step(0.001F).relaxation(1.8F).state();
  for (int J = 0; J <= s.U.jdim(); ++J) {
    for (int I = 0; I <= s.U.idim(); ++I) {
      const double x = (I - 1.5) / n, y = (J - 1.5) / n;
      s.U(I, J) = static_cast<Real>(std::sin(M_PI * x) * std::cos(M_PI * y));
      s.V(I, J) = static_cast<Real>(-std::cos(M_PI * x) * std::sin(M_PI * y));
      s.P(I, J) = static_cast<Real>(0.25 * (std::cos(2 * M_PI * x) + std::cos(2 * M_PI * y)));
    }
  }
  s.TIME = 1.5F;
  s.CYCLE = 1500;
  return cache.emplace(n, std::move(s)).first->second;
}

// A scratch folder, removed with its files when the benchmarks end.
struct ScratchFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("flowsim-export-bench-" + std::to_string(::getpid()));
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::filesystem::path& folder() {
  static const ScratchFolder scratch;
  return scratch.path;
}

std::uintmax_t size_of(const char* name) {
  return std::filesystem::file_size(folder() / name);
}

void export_vti(benchmark::State& state) {
  const SimulationState& s = swirl(static_cast<int>(state.range(0)));
  for (auto _ : state)
    write_vti(s, folder(), "F.vti");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size_of("F.vti")));
  state.counters["MB"] = static_cast<double>(size_of("F.vti")) / 1e6;
}

void export_csv(benchmark::State& state) {
  const SimulationState& s = swirl(static_cast<int>(state.range(0)));
  for (auto _ : state)
    write_csv(s, folder(), "F.csv");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size_of("F.csv")));
  state.counters["MB"] = static_cast<double>(size_of("F.csv")) / 1e6;
}

// The floor: as many bytes as the file of the benchmark before it, written
// in pieces of 256 kB through the safe writer.
void same_bytes(benchmark::State& state, const char* like) {
  const SimulationState& s = swirl(static_cast<int>(state.range(0)));
  if (std::string(like) == "F.vti")
    write_vti(s, folder(), like);
  else
    write_csv(s, folder(), like);
  const std::uintmax_t total = size_of(like);
  const std::string piece(1 << 18, 'x');
  for (auto _ : state) {
    SafeFileWriter out(folder(), "B.bin");
    for (std::uintmax_t left = total; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, piece.size()));
      out.write(std::string_view(piece.data(), n));
      left -= n;
    }
    out.commit();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

BENCHMARK(export_vti)
    ->Name("export/vti")
    ->Arg(128)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(same_bytes, vti, "F.vti")
    ->Name("export/same bytes as vti")
    ->Arg(128)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(export_csv)
    ->Name("export/csv")
    ->Arg(128)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(same_bytes, csv, "F.csv")
    ->Name("export/same bytes as csv")
    ->Arg(128)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
