// How long kaldo takes to refuse work without bound: whole runs whose one
// directive asks for far more than an element file holds, and a keyboard line
// that never ends.  Each must stop in a time set by the element limit (or the
// line bound), not by the number typed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench_directory.hpp"
#include "main/kaldo.hpp"

namespace {

namespace fs = std::filesystem;

using kaldo::bench::benchDirectory;

// A new file at 1 GHz, the directive and its answers, then ex.
void refusal(benchmark::State& state, const std::string& tag, const std::string& directive) {
  const fs::path dir = benchDirectory(tag);
  for (auto _ : state) {
    fs::remove(dir / "g.kel");
    std::istringstream kb("0\ng.kel\n1\ny\n1\n" + directive + "ex\nn\n");
    std::ostringstream con, err;
    if (kaldo::runKaldo(kb, con, err, dir) != 0 || con.str().find("no elements added") == std::string::npos)
      state.SkipWithError("the directive was not refused");
  }
  fs::remove_all(dir);
}

// Lays out 32767 elements, then stops at the 32768th.
void BM_RingOf999999999Refused(benchmark::State& state) {
  refusal(state, "ring", "ad,ci,999999999\n0 0\n10\n0\n");
}
// Tries the most positions a layout may try (360 x 32767) and keeps none.
void BM_EmptyConeSectorRefused(benchmark::State& state) {
  refusal(state, "cone", "ad,co,1\n0 0\n33\n0\n0.0001\n0\n17112\n0 0.00001\nn\n");
}
// Refused from the subdivision alone.
void BM_IcosahedronSubdivided20000Refused(benchmark::State& state) {
  refusal(state, "ico", "ad,ic,1\n0 0\n2\n2\n10\n20000\n180\n0 0\n0\n");
}
// Refused before its weights (4 GB) are allocated.
void BM_SquareGridOf999999999Refused(benchmark::State& state) {
  refusal(state, "square", "ad,sq,999999999\n0 0\n1 2\n20\nno\n");
}

// A keyboard line of 1 MiB without a line end: read up to the bound, then fatal.
void BM_EndlessLineRefused(benchmark::State& state) {
  const fs::path dir = benchDirectory("line");
  const std::string endless(1 << 20, '0');
  for (auto _ : state) {
    std::istringstream kb(endless);
    std::ostringstream con, err;
    if (kaldo::runKaldo(kb, con, err, dir) == 0) state.SkipWithError("the line was read");
  }
  fs::remove_all(dir);
}

BENCHMARK(BM_RingOf999999999Refused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptyConeSectorRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcosahedronSubdivided20000Refused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SquareGridOf999999999Refused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndlessLineRefused)->Unit(benchmark::kMillisecond);

}  // namespace
