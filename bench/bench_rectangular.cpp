// Timing of the rectangular and square-grid generators at the largest sizes an
// element file holds (181 x 181 = 32761 elements), as whole runs of kaldo from
// the directive to the merged file, and of the longest axes the designer makes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "generators/rectangular.hpp"
#include "session/context.hpp"
#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;

// One whole run: new file, the directive and its answers, merge, exit.
void wholeRun(benchmark::State& state, const std::string& directive) {
  const std::string keyboard = "0\nb.kel\n1\nyes\n1\n" + directive + "ex\n0\nex\nno\n";
  for (auto _ : state) {
    state.PauseTiming();
    fs::path dir = kaldo::testing::freshDirectory("bench-rect");
    std::istringstream kb(keyboard);
    std::ostringstream con, err;
    state.ResumeTiming();
    const int status = kaldo::runKaldo(kb, con, err, dir);
    state.PauseTiming();
    if (status != 0) state.SkipWithError(err.str().c_str());
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}

void BM_SquareGrid181Amplitude(benchmark::State& state) {
  wholeRun(state, "ad,sq,32761\n0 0\n0.5 0.5\n30\nno\n");
}
BENCHMARK(BM_SquareGrid181Amplitude)->Unit(benchmark::kMillisecond);

void BM_SquareGrid181Thinning(benchmark::State& state) {
  wholeRun(state, "ad,sq,32761\n0 0\n0.5 0.5\n30\nyes\n1\nyes\n");
}
BENCHMARK(BM_SquareGrid181Thinning)->Unit(benchmark::kMillisecond);

// Both axes uniformly spaced with the area-sampled 30 dB, n-bar 5 Taylor taper.
void BM_Rectangular181TaylorArea(benchmark::State& state) {
  wholeRun(state, "ad,re,32761\n0 0\n181\n0.5 0.5\n1\n2\n30\n5\n0\n1\n2\n30\n5\n0\n");
}
BENCHMARK(BM_Rectangular181TaylorArea)->Unit(benchmark::kMillisecond);

// One axis of 16384 elements through the designer.
void axis(benchmark::State& state, const std::string& answers) {
  const int n = kaldo::kMaxAxisElements;
  std::vector<float> a(n), phi(n), xi(n);
  for (auto _ : state) {
    std::istringstream kb(answers);
    std::ostringstream con;
    kaldo::Ctx c(kb, con, fs::temp_directory_path());
    if (!kaldo::designLinearAxis(c, n, a, phi, xi)) state.SkipWithError("axis refused");
    benchmark::DoNotOptimize(a.data());
  }
}

void BM_ChebyshevAxis16384(benchmark::State& state) { axis(state, "1\n7\n30\n0\n"); }
BENCHMARK(BM_ChebyshevAxis16384)->Unit(benchmark::kMillisecond);

void BM_ZeroSampledTaylorAxis16384(benchmark::State& state) { axis(state, "1\n4\n30\n5\n0\n"); }
BENCHMARK(BM_ZeroSampledTaylorAxis16384)->Unit(benchmark::kMillisecond);

}  // namespace
