// kaldo-view tolerance on the 181 x 181 array of bench_view.cpp (32 761
// elements, half-wavelength grid, a cosine-on-a-pedestal taper), timed as a
// user runs it: 100 trials of amplitude and phase errors on two cuts at 0.05
// degree steps (14 400 directions, the trials one matrix product of 101 x 32 761
// weights by 32 761 x 14 400 phase factors), without and with the trials'
// directivity (the same product on the 116 505 directions of the sphere).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_arrays.hpp"
#include "bench/bench_directory.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;

namespace {

fs::path planar() { return kaldo::bench::planarGrid181(kaldo::bench::benchDirectory("tolerance")); }

void run(benchmark::State& state, const std::string& args) {
  const fs::path out = kaldo::bench::benchDirectory("tolerance") / "out.txt";
  const std::string cmd = std::string("'") + KALDO_VIEW_BINARY + "' tolerance '" + planar().string() +
                          "' --trials 100 --amp-sigma 0.5 --phase-sigma 5 --phi 0,90 --step 0.05 --range -2,2 " + args +
                          " > '" + out.string() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("kaldo-view failed");
}

// The target: under 3 s on the development machine.
void BM_ToleranceTwoCuts181(benchmark::State& state) { run(state, "--no-directivity"); }
void BM_ToleranceTwoCutsAndDirectivity181(benchmark::State& state) { run(state, ""); }

}  // namespace

BENCHMARK(BM_ToleranceTwoCuts181)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ToleranceTwoCutsAndDirectivity181)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
