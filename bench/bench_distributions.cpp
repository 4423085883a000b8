// Timing of the distribution routines at the sizes the generators allow.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

#include "distributions/bayliss.hpp"
#include "distributions/chebyshev.hpp"

namespace {

double chebyshevX0(int order, double sll) {
    return std::cosh(std::acosh(std::pow(10.0, sll / 20.0)) / order);
}

// All weights of a 181 x 181 square grid, row by row, as the square-grid
// generator takes them.
void BM_SquareGridRows181(benchmark::State& state) {
    const int n = 181;
    const double x0 = chebyshevX0(n - 1, 30.0);
    std::vector<float> row(n);
    for (auto _ : state) {
        const kaldo::ChebSquareGrid grid(n, x0);
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) {
            grid.row(i, row);
            for (float w : row) sum += w;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SquareGridRows181)->Unit(benchmark::kMillisecond);

// The same grid one element at a time through the precomputed grid object.
void BM_SquareGridElements181(benchmark::State& state) {
    const int n = 181;
    const double x0 = chebyshevX0(n - 1, 30.0);
    for (auto _ : state) {
        const kaldo::ChebSquareGrid grid(n, x0);
        double sum = 0.0;
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) sum += grid.weight(i, j);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SquareGridElements181)->Unit(benchmark::kMillisecond);

// Linear Dolph-Chebyshev weights of the largest axis, 16384 elements.
void BM_ChebyshevLinearWeights16384(benchmark::State& state) {
    const int n = 16384;
    const double r = std::pow(10.0, 30.0 / 20.0);
    const double x0 = chebyshevX0(n - 1, 30.0);
    std::vector<double> a(n / 2);
    for (auto _ : state) {
        kaldo::chebyshevLinearWeights(n, r, x0, a);
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_ChebyshevLinearWeights16384)->Unit(benchmark::kMillisecond);

// Polynomial coefficients from 16384 roots on the unit circle (spread first).
void BM_PolynomialFromRoots16384(benchmark::State& state) {
    const int k = 16384;
    std::vector<std::complex<double>> z;
    for (int j = 0; j < k; ++j) z.push_back(std::polar(1.0, 6.283185307179586 * (j + 0.5) / k));
    kaldo::spreadRoots(z);
    std::vector<std::complex<double>> c(k + 1);
    for (auto _ : state) {
        kaldo::polynomialFromRoots(z, k, c);
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_PolynomialFromRoots16384)->Unit(benchmark::kMillisecond);

}  // namespace
