// kaldo-view report on the largest array an element file holds: 32767
// elements on a cylinder, each pointing its own way (as in
// Report.TheLargestArrayFitsInAMail), with the default options: the whole
// program, file read and page written; the page's size is the counter bytes.
// And the largest distance between two elements (info's aperture) on that
// cylinder and on a sphere, where no pair can be left out.
//
// Figures on the development machine (15 hardware threads, shared: load
// average 25 to 40), wall-clock time:
//   BM_ReportCylinder32767        2.7 to 4.4 s, 9.3 MB
//   BM_LargestDistanceCylinder    about 4 ms  (every pair: 0.9 s of CPU)
//   BM_LargestDistanceSphere      0.08 to 0.15 s
// Of the report's CPU time, nine tenths is the sum of the field over 263 000
// directions of the maps (u-v maps of two hemispheres, 256 x 256 each, and an
// azimuth/elevation map of 513 x 257) and the directivity's sphere: 32767
// terms in each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_directory.hpp"
#include "pattern/pattern.hpp"
#include "store/record.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;

namespace {

constexpr double PI = 3.141592653589793;

// 151 columns round the cylinder half a wavelength apart, 217 rows, each
// element pointing outwards; the amplitude tapers along the rows.
std::vector<kaldo::Record> cylinder() {
  std::vector<kaldo::Record> el;
  const int columns = 151, rows = 217;
  const double radius = columns * PI / (2 * PI);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const double a = 2 * PI * c / columns;
      kaldo::Record e;
      e.X = static_cast<float>(radius * std::cos(a));
      e.Y = static_cast<float>(radius * std::sin(a));
      e.Z = static_cast<float>((r - (rows - 1) / 2.0) * PI);
      e.Are = static_cast<float>(1.0 - 0.5 * std::fabs(r - 108.0) / 108.0);
      e.e1 = static_cast<float>(a);
      e.e2 = static_cast<float>(PI / 2);
      e.M = kaldo::orientationOf(e.e1, e.e2, 0.0f);
      el.push_back(e);
    }
  return el;
}

// 32767 points nearly evenly over a sphere of radius 100 wavelengths.
std::vector<kaldo::Record> sphere() {
  std::vector<kaldo::Record> el;
  const int n = kaldo::MAX_ELEMENTS;
  for (int i = 0; i < n; ++i) {
    const double z = 1 - (2 * i + 1.0) / n, rho = std::sqrt(1 - z * z), a = i * PI * (3 - std::sqrt(5.0));
    kaldo::Record e;
    e.X = static_cast<float>(200 * PI * rho * std::cos(a));
    e.Y = static_cast<float>(200 * PI * rho * std::sin(a));
    e.Z = static_cast<float>(200 * PI * z);
    el.push_back(e);
  }
  return el;
}

void BM_ReportCylinder32767(benchmark::State& state) {
  const fs::path dir = kaldo::bench::benchDirectory("report");
  const fs::path file = dir / "cylinder.kel";
  if (!fs::exists(file)) kaldo::testing::writeElements(file, cylinder());
  const fs::path page = dir / "cylinder.html";
  const std::string cmd = std::string("'") + KALDO_VIEW_BINARY + "' report '" + file.string() + "' -o '" +
                          page.string() + "' > '" + (dir / "report.txt").string() + "'";
  for (auto _ : state) {
    fs::remove(page);
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("kaldo-view report failed (built without plotly.js?)");
  }
  if (fs::exists(page)) state.counters["bytes"] = static_cast<double>(fs::file_size(page));
}

void BM_LargestDistanceCylinder(benchmark::State& state) {
  const std::vector<kaldo::Record> el = cylinder();
  for (auto _ : state) benchmark::DoNotOptimize(kaldo::pattern::largestDistance(el));
}

void BM_LargestDistanceSphere(benchmark::State& state) {
  const std::vector<kaldo::Record> el = sphere();
  for (auto _ : state) benchmark::DoNotOptimize(kaldo::pattern::largestDistance(el));
}

}  // namespace

BENCHMARK(BM_ReportCylinder32767)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LargestDistanceCylinder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestDistanceSphere)->Unit(benchmark::kMillisecond)->UseRealTime();
