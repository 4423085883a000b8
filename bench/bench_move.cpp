// A 32767-element ring batch through the move commands and the merge, and the
// BSC decks of a 32767-element file, as whole dialogues; a bare pass of record
// reads and writes over a batch for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "main/kaldo.hpp"
#include "store/element_file.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo;

constexpr int BIG = 32767;

const std::string BATCH = "ad,ci," + std::to_string(BIG) + "\n0 0\n10\n0\n";

// A new file, one ring batch with the given move commands, merged, then ex.
std::string ringDialogue(const std::string& moves) {
  return "0\nring.kel\n1\nyes\n1\n" + BATCH + moves + "ex\n0\nex\nno\n";
}

void runRing(benchmark::State& state, const std::string& keyboard) {
  fs::path dir = kaldo::testing::freshDirectory("bench-move");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(dir / "ring.kel");
    state.ResumeTiming();
    std::istringstream kb(keyboard);
    std::ostringstream con, err;
    if (runKaldo(kb, con, err, dir) != 0) state.SkipWithError("the dialogue failed");
  }
  state.SetItemsProcessed(state.iterations() * BIG);
  fs::remove_all(dir);
}

// Generation and merge only: one pass that writes the batch, one that reads it
// and writes the element file.
void BM_RingGenerateAndMerge(benchmark::State& state) { runRing(state, ringDialogue("")); }
BENCHMARK(BM_RingGenerateAndMerge)->Unit(benchmark::kMillisecond);

// The same with three more passes over the batch: ro,pl (axes turned too), ti
// and tr,ge.
void BM_RingThroughRotateTiltTranslate(benchmark::State& state) {
  runRing(state, ringDialogue("ro,pl\n30\nyes\nti\n20\ntr,ge\n1 2 3\n"));
}
BENCHMARK(BM_RingThroughRotateTiltTranslate)->Unit(benchmark::kMillisecond);

// ro,ax adds one pass with a matrix product per element.
void BM_RingThroughAxisRotation(benchmark::State& state) {
  runRing(state, ringDialogue("ro,ax\nyes\n0 0 1\n1 0 1\n90\nyes\n"));
}
BENCHMARK(BM_RingThroughAxisRotation)->Unit(benchmark::kMillisecond);

// Read and rewrite every record of a 32767-element batch once: the floor for
// any move command.
void BM_BatchRecordPass(benchmark::State& state) {
  fs::path dir = kaldo::testing::freshDirectory("bench-move-pass");
  RecordFile f;
  f.open(KALDO_TTP, "kaldo.ttp", dir / "kaldo.ttp", OpenMode::Unknown);
  Record r;
  r.M = identity3();
  for (int i = 1; i <= BIG; ++i) f.write(i + 1, r);
  for (auto _ : state) {
    for (int i = 1; i <= BIG; ++i) {
      f.read(i + 1, r);
      r.X = r.X + 1.0f;
      f.write(i + 1, r);
    }
  }
  state.SetItemsProcessed(state.iterations() * BIG);
  f.close(false);
  fs::remove_all(dir);
}
BENCHMARK(BM_BatchRecordPass)->Unit(benchmark::kMillisecond);

// A 32767-element element file for the exports, made once.
fs::path exportDirectory() {
  static fs::path dir = [] {
    fs::path d = kaldo::testing::freshDirectory("bench-bsc");
    std::istringstream kb(ringDialogue("ti\n20\n"));
    std::ostringstream con, err;
    runKaldo(kb, con, err, d);
    return d;
  }();
  return dir;
}

void runExport(benchmark::State& state, const std::string& answers) {
  fs::path dir = exportDirectory();
  if (!fs::exists(dir / "ring.kel")) {
    state.SkipWithError("no element file to export");
    return;
  }
  const std::string keyboard = "0\nring.kel\n1\nno\n" + answers + "ex\nno\n";
  for (auto _ : state) {
    std::istringstream kb(keyboard);
    std::ostringstream con, err;
    if (runKaldo(kb, con, err, dir) != 0) state.SkipWithError("the dialogue failed");
  }
  state.SetItemsProcessed(state.iterations() * BIG);
}

// Receivers, version 3: 7 lines per element.
void BM_BscReceiversV3(benchmark::State& state) {
  runExport(state, "li,fi,ri\nrecv.bsc\nant.adf\n10 20 30\n3 2 3\n1 2 3\n3\n1\n");
}
BENCHMARK(BM_BscReceiversV3)->Unit(benchmark::kMillisecond);

// Sources, version 4, step count 5 and contour 2: 12 lines per element.
void BM_BscSourcesV4(benchmark::State& state) {
  runExport(state, "li,fi,si\nsrc.bsc\nant.paf\n10 20 30\n3 2 3\n1 2 3\n4\n-10 5 5\n0 90 2\n2\n");
}
BENCHMARK(BM_BscSourcesV4)->Unit(benchmark::kMillisecond);

// Opening the file and ex alone, to subtract from the exports.
void BM_ReopenOnly(benchmark::State& state) { runExport(state, ""); }
BENCHMARK(BM_ReopenOnly)->Unit(benchmark::kMillisecond);

}  // namespace
