// The pattern engine alone, in process, on the 181 x 181 array of
// bench_view.cpp (32 761 elements half a wavelength apart, a
// cosine-on-a-pedestal taper): the same three tasks without the start of a
// process, the reading of the file and the writing of the picture.  The
// prepared array is made outside the timing.
//   BM_EngineMap256            the 256 x 256 u-v map of the front hemisphere,
//                              steered to (20, 30), with its grating lobes
//   BM_EngineTwoCuts           the phi 0 and phi 90 cuts at 0.05 degree with
//                              every lobe's figures
//   BM_EngineDirectivity       the directivity (isotropic elements: the pair
//                              sum over the lattice's lags, the peak refined)
//   BM_EngineDirectivityCos    the same with cos^1.5 elements (the sphere's rule)
// Each on the threads the argument gives.
#include <benchmark/benchmark.h>

#include "bench/bench_arrays.hpp"
#include "pattern/pattern.hpp"

namespace pt = kaldo::pattern;

namespace {

constexpr double PI = 3.141592653589793;

const pt::Vec3d STEER = pt::directionOf(20 * PI / 180, 30 * PI / 180);

pt::PreparedArray planar(bool cos15, bool steered) {
  return pt::prepareArray(kaldo::bench::planarGrid181Elements(), cos15 ? pt::ElementPattern{false, 1.5} : pt::ElementPattern{},
                          steered ? &STEER : nullptr);
}

void BM_EngineMap256(benchmark::State& state) {
  const pt::PreparedArray a = planar(false, true);
  for (auto _ : state) benchmark::DoNotOptimize(pt::computeSkyMap(a, 256, &STEER, static_cast<int>(state.range(0))));
}

void BM_EngineTwoCuts(benchmark::State& state) {
  const pt::PreparedArray a = planar(false, false);
  for (auto _ : state)
    for (double phi : {0.0, 90.0})
      benchmark::DoNotOptimize(pt::analyseCut(a, {false, phi}, 0.05, static_cast<int>(state.range(0))));
}

void BM_EngineDirectivity(benchmark::State& state) {
  const pt::PreparedArray a = planar(false, false);
  for (auto _ : state)
    benchmark::DoNotOptimize(pt::directivity(a, {}, static_cast<int>(state.range(0)), pt::DIRECTIVITY_BUDGET));
}

void BM_EngineDirectivityCos(benchmark::State& state) {
  const pt::PreparedArray a = planar(true, false);
  for (auto _ : state)
    benchmark::DoNotOptimize(pt::directivity(a, {}, static_cast<int>(state.range(0)), pt::DIRECTIVITY_BUDGET));
}

}  // namespace

BENCHMARK(BM_EngineMap256)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineTwoCuts)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineDirectivity)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineDirectivityCos)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
