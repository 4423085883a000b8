// kaldo-view on a 181 x 181 array (32 761 elements, half-wavelength grid) and
// on a conformal array of the same count, timed as a user runs it (the whole
// program, file read included).
//
// Figures on the development machine (15 hardware threads), wall-clock time,
// the machine shared (load average about 60):
//   BM_PlanarTwoCuts              91 ms
//   BM_PlanarDirectivity         130 ms   (the pair sum over the lattice's lags)
//   BM_PlanarDirectivityCos      329 ms   (the sphere's rule)
//   BM_ConformalTwoCuts          1.6 s
//   BM_ConformalDirectivity      1.6 s
//   BM_PlanarMap                  86 ms   (256 x 256, 15 threads)
// The directivity runs include one cut.  The sphere is sampled as finely as
// |F|^2 needs to be integrated exactly (to far below 0.05 dB).  The engine
// alone, without the process and the file: bench_pattern_engine.cpp.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_arrays.hpp"
#include "bench/bench_directory.hpp"
#include "store/record.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::testing::writeElements;

namespace {

constexpr double PI = 3.141592653589793;
constexpr int SIDE = 181;

fs::path benchDir() { return kaldo::bench::benchDirectory("view"); }

// The flat grid in the X-Y plane, with a cosine-on-a-pedestal taper both ways.
fs::path planar() { return kaldo::bench::planarGrid181(benchDir()); }

// 181 columns round a third of a cylinder about Z, 181 rows high, every element
// pointing outwards.
fs::path conformal() {
  const fs::path p = benchDir() / "conformal.kel";
  if (fs::exists(p)) return p;
  std::vector<kaldo::Record> el;
  const double radius = SIDE * PI / (2 * PI / 3);
  for (int j = 0; j < SIDE; ++j)
    for (int i = 0; i < SIDE; ++i) {
      const double a = (i - 90) * PI / radius;
      kaldo::Record r;
      r.X = static_cast<float>(radius * std::cos(a));
      r.Y = static_cast<float>(radius * std::sin(a));
      r.Z = static_cast<float>((j - 90) * PI);
      r.Are = 1;
      r.e1 = static_cast<float>(a);
      r.e2 = 1.5707963f;
      r.M = kaldo::orientationOf(r.e1, r.e2, 0);
      el.push_back(r);
    }
  writeElements(p, el);
  return p;
}

void run(benchmark::State& state, const fs::path& file, const std::string& args) {
  const std::string cmd = std::string("'") + KALDO_VIEW_BINARY + "' pattern '" + file.string() + "' --json " + args +
                          " > '" + (benchDir() / "out.json").string() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("kaldo-view failed");
}

// Two cuts at 0.1 degree steps, with every lobe's figures.
void BM_PlanarTwoCuts(benchmark::State& state) { run(state, planar(), "--phi 0,90 --step 0.1 --no-directivity"); }
// One cut and the directivity, isotropic and cos elements.
void BM_PlanarDirectivity(benchmark::State& state) { run(state, planar(), "--phi 0"); }
void BM_PlanarDirectivityCos(benchmark::State& state) { run(state, planar(), "--phi 0 --element cos:1.5"); }
void BM_ConformalTwoCuts(benchmark::State& state) {
  run(state, conformal(), "--phi 0,90 --step 0.1 --element cos:1.5 --steer 90,10 --no-directivity");
}
void BM_ConformalDirectivity(benchmark::State& state) {
  run(state, conformal(), "--phi 0 --element cos:1.5 --steer 90,10");
}

// The u-v map at 256 x 256 pixels on 15 threads, steered so that the main beam
// is off the grid's axes.
void BM_PlanarMap(benchmark::State& state) {
  const std::string cmd = std::string("'") + KALDO_VIEW_BINARY + "' map '" + planar().string() +
                          "' --size 256 --threads 15 --steer 20,30 -o '" + (benchDir() / "map.svg").string() + "' > '" +
                          (benchDir() / "map.txt").string() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("kaldo-view failed");
}

}  // namespace

BENCHMARK(BM_PlanarMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlanarTwoCuts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlanarDirectivity)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PlanarDirectivityCos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_ConformalTwoCuts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ConformalDirectivity)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
