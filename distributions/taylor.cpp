/*
 * Builds an even aperture distribution as a cosine series and samples it at points or over cells.
 * taylorPatternZeros fills ZN and taylorCoefficients turns it into F. The sampling routines read
 * the coefficients from the parameter block, with nbar in P[1], and use P[0] as the running
 * position, so one block cannot serve two evaluations at once. taylorIntegral works from F
 * directly and needs no block.
 */
#include "distributions/taylor.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "numeric/gauss_legendre.hpp"

namespace kaldo {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * kPi;

std::size_t usize(int n) { return static_cast<std::size_t>(n); }

}  // namespace

bool taylorPatternZeros(float SLL, int nbar, std::span<float> ZN) {
    if (nbar < 1 || ZN.size() < usize(nbar - 1)) return false;
    const float r = std::pow(10.0f, SLL / 20.0f);
    const float a = std::log(r + std::sqrt(r * r - 1.0f)) / kPi;
    const float a2 = a * a;
    const float nb = static_cast<float>(nbar);
    const float last = nb - 0.5f;
    for (int n = 1; n <= nbar - 1; ++n) {
        const float h = static_cast<float>(n) - 0.5f;
        // At n = nbar this would give exactly nbar, so the moved zeros meet the unmoved integer
        // nulls there.
        ZN[usize(n - 1)] = nb * std::sqrt((a2 + h * h) / (a2 + last * last));
    }
    return true;
}

bool taylorCoefficients(int nbar, std::span<const float> ZN, std::span<float> F) {
    if (nbar < 1 || ZN.size() < usize(nbar - 1) || F.size() < usize(nbar)) return false;
    F[0] = 1.0f;
    for (int m = 1; m <= nbar - 1; ++m) {
        const float m2 = static_cast<float>(m * m);
        float num = 1.0f;
        float den = 1.0f;
        for (int n = 1; n <= nbar - 1; ++n) {
            const float z = ZN[usize(n - 1)];
            num = num * (1.0f - m2 / (z * z));
            if (n != m) {
                const float n2 = static_cast<float>(n * n);
                den = den * (1.0f - m2 / n2);
            }
        }
        if (m % 2 != 0) num = -num;
        den = -den;
        // For 20 dB and nbar = 2, ZN(1) is about 1.211 and F(2) = 1 - 1 / 1.467 = 0.318; dividing
        // by the sum 1.318 below leaves about 0.759 and 0.241.
        F[usize(m)] = num / den;
    }
    float s = 0.0f;
    for (int i = 0; i < nbar; ++i) s += F[usize(i)];
    for (int i = 0; i < nbar; ++i) F[usize(i)] = F[usize(i)] / s;
    return true;
}

float taylorDistribution(float* P) {
    const float x = P[0];
    const int nbar = blockNbar(P[1]);
    if (std::fabs(x) > 0.5f) return 0.0f;
    float g = P[2];
    for (int m = 2; m <= nbar; ++m) {
        g += P[m + 1] * std::cos(kTwoPi * static_cast<float>(m - 1) * x);
    }
    return g;
}

float taylorIntegral(int nbar, std::span<const float> F, float X) {
    if (X < -0.5f) return 0.0f;
    nbar = std::min(nbar, static_cast<int>(F.size()));
    if (nbar < 1) return 0.0f;
    const float x = std::min(X, 0.5f);
    // Integrates term by term. The sines vanish at the lower limit -0.5, so only the constant term
    // needs the + 0.5. At X = 0.5 they vanish again and the result is F[0].
    float s = (x + 0.5f) * F[0];
    for (int m = 2; m <= nbar; ++m) {
        const float w = kTwoPi * static_cast<float>(m - 1);
        s += F[usize(m - 1)] * std::sin(w * x) / w;
    }
    return s;
}

bool taylorPointSamples(int N, TaylorBlock& P, std::span<const float> X, std::span<float> A) {
    if (N < 0 || X.size() < usize(N) || A.size() < usize(N)) return false;
    for (int i = 0; i < N; ++i) {
        P[0] = X[usize(i)];
        A[usize(i)] = taylorDistribution(P.data());
    }
    return true;
}

bool taylorAreaSamples(int N, TaylorBlock& P, std::span<const float> X, std::span<float> A) {
    if (N < 1 || X.size() < usize(N) || A.size() < usize(N)) return false;
    float half = 0.0f;
    // The cosine series is even, so half the aperture is integrated and doubled.
    gaussLegendreIntegral(0.0f, 0.5f, P.data(), taylorDistribution, 8, half);
    const float whole = 2.0f * half;
    float lower = -0.5f;
    for (int i = 0; i < N; ++i) {
        // Each cell starts where the last one ended, so the cells cover the aperture without gaps.
        // X = {-0.25, 0.25} gives cells -0.5 to 0 and 0 to 0.5, each with half the total.
        const float upper = (i + 1 < N) ? (X[usize(i)] + X[usize(i + 1)]) / 2.0f : 0.5f;
        float cell = 0.0f;
        gaussLegendreIntegral(lower, upper, P.data(), taylorDistribution, 8, cell);
        A[usize(i)] = cell / whole;
        lower = upper;
    }
    return true;
}

}  // namespace kaldo
