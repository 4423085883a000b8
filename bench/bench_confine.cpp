// ci and po on a batch of 32767 elements: the copy to the scratch file, one
// trial and the packing of about four elements in five.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "confine/confine.hpp"
#include "session/context.hpp"
#include "store/element_file.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo;

constexpr int BIG = 32767;

// A directory holding "batch.ttp", a 181 x 181 grid (less its last 194
// elements) of spacing 0.3 inches centred on the origin, and a 36-vertex polygon
// of radius 1.
fs::path benchDir() {
  static fs::path dir = [] {
    fs::path d = kaldo::testing::freshDirectory("bench-confine");
    RecordFile f;
    f.open(KALDO_TTP, "batch.ttp", d / "batch.ttp", OpenMode::New);
    Record r;
    r.M = identity3();
    r.Are = 1.0f;
    for (int i = 0; i < BIG; ++i) {
      r.X = static_cast<float>(i % 181 - 90) * 0.3f;
      r.Y = static_cast<float>(i / 181 - 90) * 0.3f;
      f.write(i + 2, r);
    }
    f.close(true);
    std::string poly = "36\n";
    for (int i = 0; i < 36; ++i) {
      double a = i * 10.0 * 3.14159265358979 / 180.0;
      poly += std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + "\n";
    }
    kaldo::testing::writeFile(d / "poly36.txt", poly);
    return d;
  }();
  return dir;
}

void runCommand(benchmark::State& state, void (*cmd)(Ctx&, int, int&, int, int), const std::string& answers) {
  fs::path dir = benchDir();
  long kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(dir / "batch.ttp", dir / "kaldo.ttp", fs::copy_options::overwrite_existing);
    std::istringstream kb(answers);
    std::ostringstream con;
    Ctx c(kb, con, dir);
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Old);
    int count = BIG;
    state.ResumeTiming();
    cmd(c, 0, count, KALDO_TTP, 1);
    kept = count;
  }
  state.counters["kept"] = static_cast<double>(kept);
  state.SetItemsProcessed(state.iterations() * BIG);
}

void BM_ConfineCircle(benchmark::State& state) { runCommand(state, confineToEllipse, "24 24 0\ny\n"); }
BENCHMARK(BM_ConfineCircle)->Unit(benchmark::kMillisecond);

void BM_ConfinePolygon36(benchmark::State& state) { runCommand(state, confineToPolygon, "poly36.txt\n24\ny\n"); }
BENCHMARK(BM_ConfinePolygon36)->Unit(benchmark::kMillisecond);

}  // namespace
