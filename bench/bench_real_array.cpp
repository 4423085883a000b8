// The array as built, on the 181 x 181 array of bench_view.cpp (32 761
// elements, half-wavelength grid, a cosine-on-a-pedestal taper), timed as a
// user runs each command: the scan with an element pattern from a file (13
// steered patterns, each with its directivity, beamwidths and sidelobes), a
// cut of the array steered through 3-bit phase shifters with its
// quantisation lobes (four harmonics, each found on the sphere), and the
// cross-polar u-v map of short dipoles; and the reading of an element
// pattern of a 1-degree grid (181 thetas by 361 phis) from .ffd text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_arrays.hpp"
#include "bench/bench_directory.hpp"
#include "interchange/interchange.hpp"

namespace fs = std::filesystem;

namespace {

void run(benchmark::State& state, const std::string& args) {
  const fs::path dir = kaldo::bench::benchDirectory("real-array");
  const fs::path planar = kaldo::bench::planarGrid181(dir), out = dir / "out.txt";
  const std::string cmd = std::string("cd '") + dir.string() + "' && '" + KALDO_VIEW_BINARY + "' " + args + " '" +
                          planar.string() + "' > '" + out.string() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("kaldo-view failed");
}

void BM_ScanWithAPatternFile181(benchmark::State& state) {
  run(state, std::string("scan --theta 0:60:10 --phi 0,90 --element '") + KALDO_BENCH_EXAMPLES + "/centre.ffd'");
}
void BM_SteppedPhasesAndTheirLobes181(benchmark::State& state) {
  run(state, "pattern --phi 0 --steer 20,0 --phase-bits 3 --step 0.05 --range -30,30");
}
void BM_CrossPolarMap181(benchmark::State& state) {
  run(state, "map -o map.svg --element dipole:x --pol y --part cross");
}

// A patch-like field polarised along x, with a tenth of y in quadrature,
// cos(theta) in the front and nothing behind, on a 1-degree grid as .ffd text.
std::string ffdText() {
  constexpr double PI = 3.141592653589793;
  std::string t = "0 180 181\n0 360 361\n";
  char row[128];
  for (int i = 0; i <= 180; ++i)
    for (int j = 0; j <= 360; ++j) {
      const double th = i * PI / 180, ph = j * PI / 180, c = std::max(0.0, std::cos(th));
      std::snprintf(row, sizeof row, "%.9g %.9g %.9g %.9g\n", c * std::cos(ph), 0.1 * c * std::sin(ph),
                    -c * std::sin(ph), 0.1 * c * std::cos(ph));
      t += row;
    }
  return t;
}

void BM_ReadFfdPattern1Degree(benchmark::State& state) {
  const std::string text = ffdText();
  for (auto _ : state)
    benchmark::DoNotOptimize(kaldo::interchange::parseElementPattern(text, "patch.ffd", kaldo::interchange::PatternFormat::Ffd, 10));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_ReadFfdPattern1Degree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWithAPatternFile181)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SteppedPhasesAndTheirLobes181)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CrossPolarMap181)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
