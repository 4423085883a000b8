// kaldo-view's interchange and pictures in-process, on the largest element
// file (32 767 elements, every word made by arithmetic): its table exported,
// the table imported back from CSV and from JSON, and the PNG of the largest map.
//
// Figures on the development machine (one thread, shared, load average about 10):
//   BM_ExportTable               ~1.0 s     (6.5 MB of CSV, most values of 17 digits)
//   BM_ImportTable/0 (csv)       ~0.51 s    (cutting the text into rows of cells: about a third)
//   BM_ImportTable/1 (json)      ~0.57 s    (reading the text with simdjson into rows: about a third)
//   BM_EncodeMapPng              ~0.26 s    (2048 x 2048, libpng)
// The shares are callgrind's (valgrind --tool=callgrind, inclusive): the rest
// of an import is turning the cells into words.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "render/png.hpp"
#include "store/record.hpp"
#include "store/units.hpp"

namespace {

using kaldo::interchange::ElementSet;

// Positions in phase radians over a few hundred wavelengths, excitations and
// turns of arbitrary words: the table has 17-digit values where typed ones fail.
ElementSet largestSet() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> pos(-2000, 2000), ang(-3.1, 3.1), amp(0.01, 3);
  ElementSet set;
  set.name = "largest.kel";
  set.freq = 9.375f;
  set.count = kaldo::MAX_ELEMENTS;
  set.records = set.count + 1L;
  for (int i = 0; i < set.count; ++i) {
    kaldo::Record r;
    r.X = static_cast<float>(pos(rng));
    r.Y = static_cast<float>(pos(rng));
    r.Z = static_cast<float>(pos(rng) * 1e-2);
    const double a = amp(rng), p = ang(rng);
    r.Are = static_cast<float>(a * std::cos(p));
    r.Aim = static_cast<float>(a * std::sin(p));
    r.e1 = static_cast<float>(ang(rng));
    r.e2 = static_cast<float>(std::fabs(ang(rng)));
    r.e3 = static_cast<float>(ang(rng));
    r.M = kaldo::orientationOf(r.e1, r.e2, r.e3);
    set.elements.push_back(r);
  }
  return set;
}

void BM_ExportTable(benchmark::State& state) {
  const ElementSet set = largestSet();
  for (auto _ : state) benchmark::DoNotOptimize(kaldo::interchange::exportTable(set, kaldo::interchange::Unit::Centimetre, false));
}

void BM_ImportTable(benchmark::State& state) {
  const bool json = state.range(0) != 0;
  const ElementSet set = largestSet();
  const auto unit = kaldo::interchange::Unit::Centimetre;
  const std::string table = kaldo::interchange::exportTable(set, unit, json);
  const auto length = kaldo::interchange::lengthConversion(set, unit);
  for (auto _ : state)
    benchmark::DoNotOptimize(kaldo::interchange::elementTableOf(json ? "t.json" : "t.csv", table, length));
  state.SetLabel(json ? "json" : "csv");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * table.size()));
}

void BM_EncodeMapPng(benchmark::State& state) {
  // A map-like picture: smooth levels in a disc, white outside.
  const int n = 2048;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(n) * n * 3, 255);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double u = 2.0 * i / n - 1, v = 2.0 * j / n - 1;
      if (u * u + v * v > 1) continue;
      const double level = std::fabs(std::sin(40 * u) * std::sin(40 * v)) / (1 + 1600 * u * u * v * v);
      const auto q = static_cast<std::uint8_t>(255 * level);
      const std::size_t k = (static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)) * 3;
      rgb[k] = q;
      rgb[k + 1] = static_cast<std::uint8_t>(255 - q);
      rgb[k + 2] = static_cast<std::uint8_t>(q / 2);
    }
  for (auto _ : state) benchmark::DoNotOptimize(kaldo::render::encodePng(n, n, rgb));
}

}  // namespace

BENCHMARK(BM_ExportTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EncodeMapPng)->Unit(benchmark::kMillisecond)->Iterations(3);
