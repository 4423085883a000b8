// The pattern summary of "pa" on the largest array an element file holds:
// 32767 elements, a 151 x 217 half-wavelength grid with a cosine-on-a-pedestal
// taper.  Target: well under a second.
//
// Figures on the development machine (15 hardware threads, shared: load
// average 15 to 20), wall-clock time:
//                                    engine's planar-grid sums   before them
//   BM_PatternSummary32767           0.2 to 0.34 s               2.4 s
//   BM_PatternSummary32767Iso        0.05 to 0.08 s              2.1 s
//   BM_PatternSummary32767Conformal  1.4 s                       1.2 s
//   BM_PaDirective32767              0.2 to 0.36 s
// Of the conformal array's 1.4 s, the directivity (124 000 directions on the
// sphere) takes about 1 s and the map of the front hemisphere 0.46 s.
//
//   BM_PatternSummary32767      the summary's figures (cuts, directivity, main
//                               beam, grating lobes), cos**1.5 elements
//   BM_PatternSummary32767Iso   the same, isotropic elements
//   BM_PatternSummary32767Conformal  the grid wrapped round a third of a
//                               cylinder, every element pointing outwards
//   BM_PaDirective32767         "pa" typed at " kaldo: ", the file read and the
//                               lines shown included
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <vector>

#include "bench/bench_directory.hpp"
#include "store/units.hpp"
#include "main/kaldo.hpp"
#include "main/pattern_summary.hpp"
#include "pattern/pattern.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

constexpr double PI = 3.141592653589793;
constexpr int NX = 151, NY = 217;  // 32767 elements

std::vector<kaldo::Record> largestArray() {
  std::vector<kaldo::Record> el;
  for (int j = 0; j < NY; ++j)
    for (int i = 0; i < NX; ++i) {
      kaldo::Record r;
      const double u = (i - (NX - 1) / 2.0) / ((NX - 1) / 2.0), v = (j - (NY - 1) / 2.0) / ((NY - 1) / 2.0);
      r.X = static_cast<float>(i * PI);
      r.Y = static_cast<float>(j * PI);
      r.Are = static_cast<float>((0.3 + 0.7 * std::cos(0.5 * PI * u)) * (0.3 + 0.7 * std::cos(0.5 * PI * v)));
      r.M = kaldo::identity3();
      el.push_back(r);
    }
  return el;
}

// The grid's columns round a third of a cylinder about Z (half a wavelength
// apart along the arc), its rows along Z, each element pointing outwards.
std::vector<kaldo::Record> conformalArray() {
  std::vector<kaldo::Record> el = largestArray();
  const double radius = NX * PI / (2 * PI / 3);  // the arc of the columns is a third of the circle
  for (kaldo::Record& r : el) {
    const double a = r.X / radius - PI / 3, z = r.Y;
    r.X = static_cast<float>(radius * std::cos(a));
    r.Y = static_cast<float>(radius * std::sin(a));
    r.Z = static_cast<float>(z);
    // Row 3 of M is the pointing direction: (cos a, sin a, 0).
    r.M = kaldo::orientationOf(static_cast<float>(a), static_cast<float>(PI / 2), 0.0f);
  }
  return el;
}

void summary(benchmark::State& state, bool isotropic, bool conformal = false) {
  const std::vector<kaldo::Record> el = conformal ? conformalArray() : largestArray();
  kaldo::PatternRequest r;
  r.element.isotropic = isotropic;
  r.element.q = 1.5;
  const int threads = kaldo::pattern::defaultThreads();
  for (auto _ : state) {
    kaldo::PatternSummary s = kaldo::summarisePattern(el, r, threads);
    benchmark::DoNotOptimize(s.directivity.dbi);
  }
}

void BM_PatternSummary32767(benchmark::State& state) { summary(state, false); }
BENCHMARK(BM_PatternSummary32767)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PatternSummary32767Iso(benchmark::State& state) { summary(state, true); }
BENCHMARK(BM_PatternSummary32767Iso)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PatternSummary32767Conformal(benchmark::State& state) { summary(state, false, true); }
BENCHMARK(BM_PatternSummary32767Conformal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PaDirective32767(benchmark::State& state) {
  const std::filesystem::path dir = kaldo::bench::benchDirectory("pa");
  kaldo::testing::writeElements(dir / "big.kel", largestArray());
  for (auto _ : state) {
    std::istringstream kb("0\nbig.kel\n1\nn\npa\n2\n1.5\nn\nn\nex\nn\n");
    std::ostringstream con, err;
    benchmark::DoNotOptimize(kaldo::runKaldo(kb, con, err, dir));
  }
}
BENCHMARK(BM_PaDirective32767)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
