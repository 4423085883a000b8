// Whole-file passes over a 32767-element element file: the reopen, the listing
// and the re-encoding of a frequency change, and a bare pass of record reads
// and writes for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "main/kaldo.hpp"
#include "store/element_file.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo;

constexpr int BIG = 32767;

fs::path bigFile() {
  static fs::path dir = [] {
    fs::path d = kaldo::testing::freshDirectory("bench-store");
    RecordFile f;
    f.open(ELEMENT_FILE, "big.kel", d / "big.kel", OpenMode::New);
    f.write(1, encodeHeader(BIG, 1.0f));
    Record r;
    r.M = identity3();
    for (int i = 1; i <= BIG; ++i) {
      r.X = static_cast<float>(i % 181) * 0.3f;
      r.Y = static_cast<float>(i / 181) * 0.3f;
      r.Are = 1.0f / static_cast<float>(1 + i % 7);
      r.Aim = 0.25f;
      f.write(i + 1, r);
    }
    return d;
  }();
  return dir;
}

void runDialogue(benchmark::State& state, const std::string& keyboard) {
  fs::path dir = bigFile();
  for (auto _ : state) {
    std::istringstream kb(keyboard);
    std::ostringstream con, err;
    int status = runKaldo(kb, con, err, dir);
    if (status != 0) state.SkipWithError("the dialogue failed");
    benchmark::DoNotOptimize(con.str().size());
  }
  state.SetItemsProcessed(state.iterations() * BIG);
}

void BM_Reopen(benchmark::State& state) { runDialogue(state, "0\nbig.kel\n1\nn\nex\nn\n"); }
BENCHMARK(BM_Reopen)->Unit(benchmark::kMillisecond);

// Two frequency changes (1 -> 2 -> 1 GHz) per iteration, so that the file ends
// as it began.
void BM_ChangeFrequencyTwice(benchmark::State& state) {
  runDialogue(state, "0\nbig.kel\n1\nn\nch,fr\n2\nch,fr\n1\nex\nn\n");
}
BENCHMARK(BM_ChangeFrequencyTwice)->Unit(benchmark::kMillisecond);

void BM_ListFileOnConsole(benchmark::State& state) { runDialogue(state, "0\nbig.kel\n1\nn\nli,fi\nex\nn\n"); }
BENCHMARK(BM_ListFileOnConsole)->Unit(benchmark::kMillisecond);

void BM_ListFileOnListing(benchmark::State& state) { runDialogue(state, "0\nbig.kel\n1\nn\nli,fi,pr\nex\nn\n"); }
BENCHMARK(BM_ListFileOnListing)->Unit(benchmark::kMillisecond);

// Read and rewrite every record once: the floor for any whole-file command.
void BM_RecordPass(benchmark::State& state) {
  fs::path dir = bigFile();
  RecordFile f;
  f.open(ELEMENT_FILE, "big.kel", dir / "big.kel", OpenMode::Old);
  Record r;
  for (auto _ : state) {
    for (int i = 1; i <= BIG; ++i) {
      f.read(i + 1, r);
      f.write(i + 1, r);
    }
  }
  state.SetItemsProcessed(state.iterations() * BIG);
}
BENCHMARK(BM_RecordPass)->Unit(benchmark::kMillisecond);

}  // namespace
