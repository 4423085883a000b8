// The ring-filled array on the Taylor law with the plot of its construction,
// as a whole dialogue; and the dashed drawing of the plot layer alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "session/context.hpp"
#include "main/kaldo.hpp"
#include "plot/plot.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo;

// 40 rings to 20 in. on a 30 dB, n-bar 6 law (some 2500 elements), with the plot.
void BM_RingFilledTaylorWithPlot(benchmark::State& state) {
  fs::path dir = kaldo::testing::freshDirectory("bench-plot");
  const std::string keyboard =
      "0\nring.kel\n1\nyes\n3\nad,ri,1\n0 0\n0 20\n0\n40\n0.5\n4\n2\n30\n6\nno\nyes\n"
      "0 20 2\n0 0.6 0.1\nring.plt\nRadius (in.)\nIntegral\nyes\nTaylor 30 dB\nno\n2 1\n1\nyes\nlaw\nrings\n"
      "ex\n0\nex\nno\n";
  for (auto _ : state) {
    fs::remove(dir / "ring.kel");
    std::istringstream kb(keyboard);
    std::ostringstream con, err;
    int rc = runKaldo(kb, con, err, dir);
    if (rc != 0) state.SkipWithError("the dialogue failed");
    benchmark::DoNotOptimize(rc);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_RingFilledTaylorWithPlot)->Unit(benchmark::kMillisecond);

// Dashed lines of 0.05-inch steps over a 7.5 by 5 inch page.
void BM_DashedLines(benchmark::State& state) {
  fs::path dir = kaldo::testing::freshDirectory("bench-dash");
  std::istringstream kb;
  std::ostringstream con;
  Ctx c(kb, con, dir);
  for (auto _ : state) {
    state.PauseTiming();
    openPlotFile(c, 2, "dash.plt");  // a fresh file each time, so it stays small
    state.ResumeTiming();
    for (int i = 0; i < 20; ++i) {
      float y = 1.2f + 0.25f * static_cast<float>(i);
      drawDashedTo(c.plot, -1, 1.5f, y, 3);
      drawDashedTo(c.plot, 1, 9.0f, y, 3);
    }
  }
  c.plot.file.close();
  fs::remove_all(dir);
}
BENCHMARK(BM_DashedLines);

}  // namespace
