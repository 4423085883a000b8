/*
 * Turns a sidelobe level and nbar into an odd aperture distribution and its samples, and
 * separately expands a polynomial from its roots. baylissPatternZeros fills ZN, which
 * baylissCoefficients turns into sine weights. Before sampling, the parameter block must hold
 * these weights from P[2] on and nbar in P[1]; baylissPointSamples then overwrites P[0] for each
 * point. spreadRoots, when used, has to run before polynomialFromRoots, which takes the roots in
 * the order given.
 */
#include "distributions/bayliss.hpp"

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <cstddef>

namespace kaldo {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.283185f;

std::size_t usize(int n) { return static_cast<std::size_t>(n); }

// The published Bayliss fits, constant term first.
constexpr std::array<float, 5> kFitA = {0.3038753f, 0.05042922f, -0.00027989f, 0.00000343f,
                                        -0.00000002f};
constexpr std::array<std::array<float, 5>, 4> kFitXi = {{
    {0.9858302f, 0.0333885f, 0.00014064f, -0.0000019f, 0.00000001f},
    {2.0033748f, 0.01141548f, 0.0004159f, -0.00000373f, 0.00000001f},
    {3.0063632f, 0.00683394f, 0.00029281f, -0.00000161f, 0.0f},
    {4.0051842f, 0.00501795f, 0.00021735f, -0.00000088f, 0.0f},
}};

// Horner's rule: c0 + x (c1 + x (c2 + ...)), over the first `terms` coefficients.
float horner(const std::array<float, 5>& c, int terms, float x) {
    float v = c[usize(terms - 1)];
    for (int i = terms - 2; i >= 0; --i) v = c[usize(i)] + x * v;
    return v;
}

}  // namespace

bool baylissPatternZeros(float SLL, int nbar, std::span<float> ZN) {
    // nbar < 1 is tested first because usize would turn a negative count into a huge one.
    if (nbar < 1 || ZN.size() < usize(nbar - 1)) return false;
    const float xi = std::fabs(SLL);
    const float a = horner(kFitA, 5, xi);
    const float a2 = a * a;
    const float nb = static_cast<float>(nbar);
    const float scale = nb + 0.5f;
    const float ref = a2 + nb * nb;
    const int fitted = std::min(nbar - 1, 4);
    for (int n = 1; n <= fitted; ++n) {
        const float xin = horner(kFitXi[usize(n - 1)], n <= 2 ? 5 : 4, xi);
        ZN[usize(n - 1)] = scale * std::sqrt(xin * xin / ref);
    }
    // Zeros past the fourth have no fit and use this formula. At n = nbar it would give exactly
    // nbar + 0.5, so the moved zeros run on into the unmoved nulls.
    for (int n = 5; n <= nbar - 1; ++n) {
        const float fn = static_cast<float>(n);
        ZN[usize(n - 1)] = scale * std::sqrt((a2 + fn * fn) / ref);
    }
    return true;
}

bool baylissCoefficients(int nbar, std::span<const float> ZN, std::span<float> B) {
    if (nbar < 1 || ZN.size() < usize(nbar - 1) || B.size() < usize(nbar)) return false;
    for (int m = 0; m <= nbar - 1; ++m) {
        const float hm = static_cast<float>(m) + 0.5f;
        const float q = hm * hm;
        float num = q;
        for (int n = 1; n <= nbar - 1; ++n) {
            const float z = ZN[usize(n - 1)];
            num = num * (1.0f - q / (z * z));
        }
        if (m % 2 != 0) num = -num;
        float den = 2.0f;
        for (int n = 0; n <= nbar - 1; ++n) {
            // The factor for n = m would be 1 - 1 = 0 and spoil the division below. With nbar = 1
            // both products are empty and B[0] = 0.25 / 2 = 0.125.
            if (n == m) continue;
            const float hn = static_cast<float>(n) + 0.5f;
            den = den * (1.0f - q / (hn * hn));
        }
        B[usize(m)] = num / den;
    }
    return true;
}

float baylissDistribution(float* P) {
    const float x = P[0];
    const int nbar = blockNbar(P[1]);
    if (std::fabs(x) > 0.5f) return 0.0f;
    float g = 0.0f;
    // Weight m sits at P[m + 1], so the limit of 34 from blockNbar ends at P[35], the last
    // element.
    for (int m = 1; m <= nbar; ++m) {
        g += P[m + 1] * std::sin(kTwoPi * (static_cast<float>(m) - 0.5f) * x);
    }
    return g;
}

bool baylissPointSamples(int N, TaylorBlock& P, std::span<const float> X, std::span<float> A,
           std::span<float> PH) {
    if (N < 0 || X.size() < usize(N) || A.size() < usize(N) || PH.size() < usize(N)) {
        return false;
    }
    for (int i = 1; i <= N; ++i) {
        const auto k = usize(i - 1);
        P[0] = X[k];
        // A holds magnitudes, so the sign goes into the phase, chosen by index and not by X. With
        // N = 5, elements 1 and 2 gain pi and the centre one does not. PH is added to, so a second
        // call adds pi again.
        if (i <= N / 2) PH[k] = PH[k] + kPi;
        A[k] = std::fabs(baylissDistribution(P.data()));
    }
    return true;
}

bool polynomialFromRoots(std::span<const std::complex<double>> Z, int K,
           std::span<std::complex<double>> C) {
    if (K < 0 || Z.size() < usize(K) || C.size() < usize(K) + 1) return false;
    if (K == 0) {
        C[0] = 1.0;
        return true;
    }
    // The coefficients are kept as separate real and imaginary parts and the
    // complex products written out (ac - bd, ad + bc): the values of the complex
    // operator for finite numbers, in a loop the compiler keeps in registers.
    const std::size_t n = usize(K) + 1;
    std::vector<double> re(n, 0.0);
    std::vector<double> im(n, 0.0);
    re[0] = -Z[0].real();
    im[0] = -Z[0].imag();
    re[1] = 1.0;
    for (std::size_t j = 2; j <= usize(K); ++j) {
        const double zr = Z[j - 1].real();
        const double zi = Z[j - 1].imag();
        re[j] = 1.0;
        // Multiplies the product so far by (w - Z[j - 1]) in place. k runs downwards because each
        // step needs the old coefficient below it. Roots 1 and 2 take re from {-1, 1} to {2, -3,
        // 1}.
        for (std::size_t k = j; k >= 2; --k) {
            const double cr = re[k - 1];
            const double ci = im[k - 1];
            re[k - 1] = re[k - 2] - (zr * cr - zi * ci);
            im[k - 1] = im[k - 2] - (zr * ci + zi * cr);
        }
        const double cr = re[0];
        const double ci = im[0];
        re[0] = -(zr * cr - zi * ci);
        im[0] = -(zr * ci + zi * cr);
    }
    for (std::size_t k = 0; k < n; ++k) C[k] = {re[k], im[k]};
    return true;
}

}  // namespace kaldo

namespace kaldo {

void spreadRoots(std::span<std::complex<double>> Z) {
    std::vector<std::complex<double>> sorted(Z.begin(), Z.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::complex<double>& a, const std::complex<double>& b) {
                         return std::arg(a) < std::arg(b);
                     });
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < sorted.size()) ++bits;
    std::size_t out = 0;
    // Reversing the bits of i gives positions far apart in the sorted list; those past its end are
    // skipped, so each root is used once. Five roots need three bits and come out in the order 0,
    // 4, 2, 1, 3.
    for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
        std::size_t r = 0;
        for (unsigned b = 0; b < bits; ++b) {
            if ((i >> b) & 1u) r |= std::size_t{1} << (bits - 1 - b);
        }
        if (r < sorted.size()) Z[out++] = sorted[r];
    }
}

}  // namespace kaldo
