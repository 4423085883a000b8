// A 32767-element flat batch through each projection and the space feed, and a
// bare pass of record reads and writes over the same batch for comparison.
// Each command checks every element before writing any, so it costs two
// passes over the batch.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "session/context.hpp"
#include "store/element_file.hpp"
#include "tests/dialogue_harness.hpp"
#include "transforms/transforms.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo;

constexpr int BIG = 32767;

using Command = void (*)(Ctx&, int, int&, int, int);

void writeBatch(Ctx& c) {
  Record r;
  r.M = identity3();
  r.Are = 1.0f;
  c.files.write(KALDO_TTP, 1, Record{});
  for (int i = 1; i <= BIG; ++i) {
    r.X = static_cast<float>(i % 181) * 0.1f - 9.0f;
    r.Y = static_cast<float>(i / 181) * 0.1f - 9.0f;
    c.files.write(KALDO_TTP, i + 1, r);
  }
}

void runCommand(benchmark::State& state, Command cmd, const std::string& answers) {
  fs::path dir = kaldo::testing::freshDirectory("bench-projections");
  for (auto _ : state) {
    state.PauseTiming();
    {
      std::istringstream kb(answers);
      std::ostringstream con;
      Ctx c(kb, con, dir);
      c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
      writeBatch(c);
      int count = BIG;
      state.ResumeTiming();
      cmd(c, 0, count, KALDO_TTP, 1);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * BIG);
  fs::remove_all(dir);
}

void BM_Cone(benchmark::State& s) { runCommand(s, projectOntoCone, "y\n40\n10\n0\n30 45\n"); }
void BM_CylindricalHelix(benchmark::State& s) { runCommand(s, projectOntoHelix, "40\n20\n90\n0\n0\n30 45\n0\n"); }
void BM_EllipticalHelix(benchmark::State& s) { runCommand(s, projectOntoEllipticalHelix, "40 25\n30\n20\n90\n0\n0\n30 45\n0\n"); }
void BM_Bullet(benchmark::State& s) { runCommand(s, projectOntoBullet, "20 80\n12\n68\n88\n2\n"); }
void BM_SpaceFeed(benchmark::State& s) { runCommand(s, weightBySpaceFeed, "40 10\n60 3\n0 0 -30\n0 0\n0.5\n"); }

// One pass of reads and writes: the floor for a command over the batch.
void BM_ReadWritePass(benchmark::State& state) {
  fs::path dir = kaldo::testing::freshDirectory("bench-projections");
  {
    std::istringstream none;
    std::ostringstream con;
    Ctx c(none, con, dir);
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    writeBatch(c);
    Record r;
    for (auto _ : state) {
      for (int k = 1; k <= BIG; ++k) {
        c.files.read(KALDO_TTP, k + 1, r);
        r.Z = r.Z + 1.0f;
        c.files.write(KALDO_TTP, k + 1, r);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * BIG);
  fs::remove_all(dir);
}

BENCHMARK(BM_Cone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CylindricalHelix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EllipticalHelix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bullet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpaceFeed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWritePass)->Unit(benchmark::kMillisecond);

}  // namespace
