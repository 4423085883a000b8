// kaldo-view report on the largest array an element file holds: 32767
// elements on a cylinder, each pointing its own way (as in
// Report.TheLargestArrayFitsInAMail), with the default options: the whole
// program, file read and page written; the page's size is the counter bytes.
// And the largest distance between two elements (info's aperture) on that
// cylinder and on a sphere, where no pair can be left out.  And the time
// headless chromium takes to draw the manual's worked example's report and the
// cylinder's, from asking for the page to every plot drawn, in a browser
// already started (bench/report_drawn.mjs; skipped without node, chromium or
// playwright-core).
//
// Figures on the development machine (15 hardware threads, shared: load
// average 12 to 40), wall-clock time:
//   BM_ReportCylinder32767        2.2 to 3.0 s, 8.7 MB (14 s of CPU)
//   BM_LargestDistanceCylinder    about 5 ms  (every pair, as before: 0.9 s of CPU)
//   BM_LargestDistanceSphere      0.12 s
//   BM_ReportDrawnTaylor          5.9 s   (load average 12; 6 to 11 s at 25 to 40)
//   BM_ReportDrawnCylinder32767   7.9 s   (14 s at 40)
// chromium here draws WebGL without a graphics card: of the worked example's
// time, plotly.js takes about 1.3 s to start, the 3-D view of the elements
// about 1.5 s and the radiation pattern's surface about 2.6 s; the cuts and
// the maps take under half a second, and the page's own script under 0.1 s.
// Of the report's CPU time, nine tenths is the sum of the field over 263 000
// directions of the maps (u-v maps of two hemispheres, 256 x 256 each, and an
// azimuth/elevation map of 513 x 257) and the directivity's sphere: 32767
// terms in each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The cylinder's file in the benchmarks' directory.
fs::path cylinderFile(const fs::path& dir) {
  const fs::path file = dir / "cylinder.kel";
  if (!fs::exists(file)) kaldo::testing::writeElements(file, cylinder());
  return file;
}

void BM_ReportCylinder32767(benchmark::State& state) {
  const fs::path dir = kaldo::bench::benchDirectory("report");
  const fs::path file = cylinderFile(dir);
  const fs::path page = dir / "cylinder.html";
  const std::string cmd = std::string("'") + KALDO_VIEW_BINARY + "' report '" + file.string() + "' -o '" +
                          page.string() + "' > '" + (dir / "report.txt").string() + "'";
  for (auto _ : state) {
    fs::remove(page);
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("kaldo-view report failed (built without plotly.js?)");
  }
  if (fs::exists(page)) state.counters["bytes"] = static_cast<double>(fs::file_size(page));
}

// The time to draw `page` in headless chromium, once per iteration.
void drawn(benchmark::State& state, const fs::path& dir, const fs::path& page) {
  if (!fs::exists(page)) {
    state.SkipWithError("the report could not be written (kaldo-view built without plotly.js?)");
    return;
  }
  const std::string node = KALDO_NODE;
  if (node.empty() || node.find("NOTFOUND") != std::string::npos) {
    state.SkipWithError("node is not installed");
    return;
  }
  const fs::path times = dir / "drawn.txt";
  const std::string cmd = "'" + node + "' '" + KALDO_SOURCE_DIR + "/bench/report_drawn.mjs' '" + page.string() +
                          "' > '" + times.string() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("chromium did not draw the report (no chromium or playwright-core?)");
      return;
    }
    double ms = 0;
    std::ifstream(times) >> ms;
    state.SetIterationTime(ms / 1000);
  }
}

// The worked example typed at kaldo, then its report as the manual writes it.
void BM_ReportDrawnTaylor(benchmark::State& state) {
  const fs::path dir = kaldo::bench::benchDirectory("report");
  const fs::path page = dir / "taylor-report.html";
  if (!fs::exists(page)) {
    kaldo::testing::runProgram(KALDO_BINARY, dir, {},
                               fs::path(KALDO_SOURCE_DIR) / "tests" / "browser" / "taylor-keyboard.txt");
    kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir,
                               {"report", "taylor.kel", "--unit", "cm", "--phi", "0,45,90", "-o", page.string()});
  }
  drawn(state, dir, page);
}

void BM_ReportDrawnCylinder32767(benchmark::State& state) {
  const fs::path dir = kaldo::bench::benchDirectory("report");
  const fs::path page = dir / "cylinder-drawn.html";
  if (!fs::exists(page))
    kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, {"report", cylinderFile(dir).string(), "-o", page.string()});
  drawn(state, dir, page);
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
BENCHMARK(BM_ReportDrawnTaylor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReportDrawnCylinder32767)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
