// Move commands over big batches: symmetric density thinning of a 181 x 181
// grid ("ta"), and quantisation, normalisation, spiral mode and twist ("qa",
// "no", "mo", "tw") of 32767 elements.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "generators/generators.hpp"
#include "amplitude/amplitude.hpp"
#include "session/context.hpp"
#include "numeric/random.hpp"
#include "store/element_file.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo;

constexpr int BIG = 32767;
constexpr int SIDE = 181;

// A working file of n elements: a grid of `side` columns, spacing 0.5 inch,
// centred on the origin, with excitations spread over about 30 dB.
void writeBatch(const fs::path& path, int n, int side) {
  RecordFile f;
  f.open(KALDO_TTP, "kaldo.ttp", path, OpenMode::Unknown);
  Record r;
  r.M = identity3();
  const float h = static_cast<float>(side - 1) / 2.0f;
  for (int i = 0; i < n; ++i) {
    r.X = (static_cast<float>(i % side) - h) * 0.5f;
    r.Y = (static_cast<float>(i / side) - h) * 0.5f;
    r.Are = 1.0f / static_cast<float>(1 + i % 31);
    r.Aim = 0.125f;
    f.write(i + 2, r);
  }
  f.close(true);
}

// One command's call on the working file of dir, answers from the keyboard.
struct Call {
  std::istringstream kb;
  std::ostringstream con;
  std::unique_ptr<Ctx> c;
  Call(const fs::path& dir, const std::string& keyboard, int count) : kb(keyboard) {
    c = std::make_unique<Ctx>(kb, con, dir);
    int seed = -1;
    uniformDeviate(c->ran, seed);
    c->io.openListing(dir / "kaldo.out");
    c->files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    c->run.count = count;
  }
};

void BM_SymmetricThinning181(benchmark::State& state) {
  const fs::path dir = kaldo::testing::freshDirectory("bench-thin");
  const int n = SIDE * SIDE;
  writeBatch(dir / "grid.ttp", n, SIDE);
  int kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(dir / "grid.ttp", dir / "kaldo.ttp", fs::copy_options::overwrite_existing);
    Call call(dir, "30\n5\n45 45 0\nyes\nyes\n1\nyes\n", n);
    state.ResumeTiming();
    sampleCircularTaylor(*call.c, 0, call.c->run.count, KALDO_TTP, 1);
    kept = call.c->run.count;
  }
  state.counters["kept"] = kept;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SymmetricThinning181)->Unit(benchmark::kMillisecond);

// A command that leaves count alone, repeated on the same 32767 elements.
template <class F>
void onBigBatch(benchmark::State& state, const std::string& tag, const std::string& keyboard, F command) {
  const fs::path dir = kaldo::testing::freshDirectory(tag);
  writeBatch(dir / "kaldo.ttp", BIG, SIDE);
  for (auto _ : state) {
    Call call(dir, keyboard, BIG);
    command(*call.c);
    benchmark::DoNotOptimize(call.c->run.count);
  }
  state.SetItemsProcessed(state.iterations() * BIG);
}

void BM_Quantize(benchmark::State& state) {
  onBigBatch(state, "bench-qa", "1\n16\n-30 0\n", [](Ctx& c) { quantiseAmplitudes(c, 0, c.run.count, KALDO_TTP); });
}
BENCHMARK(BM_Quantize)->Unit(benchmark::kMillisecond);

void BM_Normalize(benchmark::State& state) {
  onBigBatch(state, "bench-no", "", [](Ctx& c) { normalisePower(c, 0, c.run.count, KALDO_TTP); });
}
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);

void BM_SpiralMode(benchmark::State& state) {
  onBigBatch(state, "bench-mo", "2\n", [](Ctx& c) { imposeSpiralMode(c, 0, c.run.count, KALDO_TTP); });
}
BENCHMARK(BM_SpiralMode)->Unit(benchmark::kMillisecond);

void BM_Twist(benchmark::State& state) {
  onBigBatch(state, "bench-tw", "15\n1 -2\n", [](Ctx& c) { twistBatch(c, 0, c.run.count, KALDO_TTP, 1); });
}
BENCHMARK(BM_Twist)->Unit(benchmark::kMillisecond);

}  // namespace
