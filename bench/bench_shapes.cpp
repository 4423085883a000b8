// Large icosahedron and cone layouts: about 30000 elements each, written to the
// scratch element file record by record.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "bench/bench_directory.hpp"
#include "generators/generators.hpp"
#include "session/context.hpp"
#include "main/kaldo.hpp"

namespace {

namespace fs = std::filesystem;

using kaldo::bench::benchDirectory;

enum class Shape { Icosahedron, Cone };

// Subdivision 32 over the whole sphere: 20 (32^2 + 31 * 30 / 2) = 29780 elements.
const char* ICOSAHEDRON = "10\n2\n1\n32\n180\n30 45\n0\n";
// 85 rings from radius 20 in. at 30 degrees, spacing 1 in., with the feed taper.
const char* CONE = "20\n30\n1\n0\n85\n0 360\nyes\n30\n";

void runGenerator(benchmark::State& state, Shape shape) {
  fs::path dir = benchDirectory(shape == Shape::Icosahedron ? "ico" : "cone");
  int made = 0;
  for (auto _ : state) {
    std::istringstream kb(shape == Shape::Icosahedron ? ICOSAHEDRON : CONE);
    std::ostringstream con;
    kaldo::Ctx c(kb, con, dir);
    c.files.open(kaldo::KALDO_TTP, "kaldo.ttp", kaldo::OpenMode::Unknown);
    kaldo::Record tmpl;
    tmpl.M = kaldo::identity3();
    int count = 1, done = 0;
    float radius = 0;
    if (shape == Shape::Icosahedron)
      kaldo::icosahedronArray(c, 0, count, tmpl, 0, 0, done, kaldo::KALDO_TTP, 1, radius);
    else
      kaldo::coneArray(c, 0, count, tmpl, 0, 0, done, kaldo::KALDO_TTP, 1);
    if (done != 1) state.SkipWithError("the layout was refused");
    made = count;
    c.files.close(kaldo::KALDO_TTP, false);
  }
  state.counters["elements"] = made;
  state.SetItemsProcessed(state.iterations() * made);
  fs::remove_all(dir);
}

void BM_IcosahedronLayout(benchmark::State& state) { runGenerator(state, Shape::Icosahedron); }
void BM_ConeLayout(benchmark::State& state) { runGenerator(state, Shape::Cone); }

// The icosahedron directive of a whole run: layout, move loop and merge into a
// new element file.
void BM_IcosahedronDirectiveMerged(benchmark::State& state) {
  fs::path dir = benchDirectory("ico-run");
  const std::string keys = std::string("0\nico.kel\n1\nyes\n1.0\nad,ic,1\n0 0\n") + ICOSAHEDRON + "ex\n0\nex\nno\n";
  for (auto _ : state) {
    fs::remove(dir / "ico.kel");
    std::istringstream kb(keys);
    std::ostringstream con, err;
    if (kaldo::runKaldo(kb, con, err, dir) != 0) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(state.iterations() * 29780);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_IcosahedronLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConeLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcosahedronDirectiveMerged)->Unit(benchmark::kMillisecond);
