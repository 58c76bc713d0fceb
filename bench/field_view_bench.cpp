// Benchmarks of the field view: one whole picture (colour map, streamlines,
// colour bar, captions) of a square region of n x n cells holding two
// counter-rotating eddies, at the picture sizes of a window and a full
// screen; and its parts on their own at 1600 x 1000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "display/field_view.hpp"
#include "display/streamlines.hpp"
#include "platform/font.hpp"
#include "solver/derived_fields.hpp"
#include "solver/state.hpp"
#include "support/problem.hpp"

namespace {

using namespace flowsim;

// A unit square with the stream function sin(pi x) sin(2 pi y): two eddies
// one above the other, turning opposite ways. U and V are the differences of
// the stream function across each face, so every cell is free of divergence.
SimulationState two_eddies(int n) {
  SimulationState s = testing::Problem::unit_square(n).time_step(0.001F).relaxation(1.8F).state();
  const double h = 1.0 / n, pi = std::numbers::pi;
  auto psi = [&](double x, double y) { return std::sin(pi * x) * std::sin(2 * pi * y); };
  for (int J = 1; J <= n + 2; ++J) {
    for (int I = 1; I <= n + 2; ++I) {
      const double x = (I - 1) * h, y = (J - 1) * h;  // top-right corner of cell (I,J)
      s.U(I, J) = static_cast<Real>((psi(x, y) - psi(x, y - h)) / h);
      s.V(I, J) = static_cast<Real>(-(psi(x, y) - psi(x - h, y)) / h);
      s.P(I, J) = static_cast<Real>(psi(x - h / 2, y - h / 2));
    }
  }
  return s;
}

void whole_picture(benchmark::State& st, Quantity q) {
  const int n = static_cast<int>(st.range(0));
  const SimulationState s = two_eddies(n);
  const Font font = Font::load_default();
  FieldViewSettings settings;
  settings.quantity = q;
  Image image{static_cast<int>(st.range(1)), static_cast<int>(st.range(2)), {}};
  for (auto _ : st) {
    draw_field_view(s, settings, font, image);
    benchmark::DoNotOptimize(image.rgb.data());
  }
}

void streamlines_only(benchmark::State& st) {
  const SimulationState s = two_eddies(static_cast<int>(st.range(0)));
  // The separation and step of a 1600 x 1000 picture: a region about 900
  // pixels square, lines 32 pixels apart, steps of 4 pixels.
  const StreamlineOptions options{32.0F / 900, 4.0F / 900};
  for (auto _ : st)
    benchmark::DoNotOptimize(evenly_spaced_streamlines(s, options).size());
}

void derived_field_only(benchmark::State& st) {
  const SimulationState s = two_eddies(static_cast<int>(st.range(0)));
  for (auto _ : st)
    benchmark::DoNotOptimize(derive_field(s, Quantity::kVorticity).values.data());
}

BENCHMARK_CAPTURE(whole_picture, speed, Quantity::kSpeed)
    ->Args({512, 1600, 1000})
    ->Args({512, 1280, 800})
    ->Args({32, 1600, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(whole_picture, vorticity, Quantity::kVorticity)
    ->Args({512, 1600, 1000})
    ->Args({32, 1600, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(streamlines_only)->Arg(512)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(derived_field_only)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
