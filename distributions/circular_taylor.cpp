/*
 * Builds a radial sum distribution as a constant plus a series of J0 terms and evaluates it at a
 * radius. circularTaylorZeros fills U, circularTaylorCoefficients turns U into A, and
 * circularTaylorDistribution sums the series. All three need the same MU, since A is tied to those
 * roots. besselJ supplies the J0 values and calls reciprocalGamma only in its power series and for
 * a nonzero order.
 */
#include "distributions/circular_taylor.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kaldo {

namespace {

constexpr float kPi = 3.1415927f;

std::size_t usize(int n) { return static_cast<std::size_t>(n); }

bool nbarFits(int nbar, std::span<const float> MU) {
    return nbar >= 1 && usize(nbar) <= MU.size();
}

}  // namespace

bool circularTaylorZeros(float SLL, int nbar, std::span<float> U, std::span<const float> MU) {
    if (!nbarFits(nbar, MU) || U.size() < usize(nbar)) return false;
    const float r = std::pow(10.0f, SLL / 20.0f);
    // This is acosh(r) / pi, so 20 dB gives r = 10 and a of about 0.953. A negative SLL makes r
    // less than 1 and the square root NaN.
    const float a = std::log(r + std::sqrt(r * r - 1.0f)) / kPi;
    const float a2 = a * a;
    const float mubar = MU[usize(nbar - 1)];
    const float last = static_cast<float>(nbar) - 0.5f;
    for (int n = 1; n <= nbar - 1; ++n) {
        const float h = static_cast<float>(n) - 0.5f;
        U[usize(n - 1)] = mubar * std::sqrt((a2 + h * h) / (a2 + last * last));
    }
    // The formula in the loop equals mubar at n = nbar, so the moved zeros join the roots in MU
    // here.
    U[usize(nbar - 1)] = mubar;
    return true;
}

bool circularTaylorCoefficients(int nbar, std::span<const float> U, std::span<float> A, std::span<const float> MU) {
    if (!nbarFits(nbar, MU) || U.size() < usize(nbar - 1) || A.size() < usize(nbar)) {
        return false;
    }
    A[0] = 1.0f;
    for (int m = 2; m <= nbar; ++m) {
        const float mum = MU[usize(m - 2)];
        const float mum2 = mum * mum;
        float num = 1.0f;
        float den = 1.0f;
        for (int n = 1; n <= nbar - 1; ++n) {
            const float un = U[usize(n - 1)];
            num = num * (1.0f - mum2 / (un * un));
            // Leaving out n = m - 1 avoids a factor of 1 - 1 = 0 in the divisor.
            if (n != m - 1) {
                const float mun = MU[usize(n - 1)];
                den = den * (1.0f - mum2 / (mun * mun));
            }
        }
        const float f = -num / den;
        A[usize(m - 1)] = f / besselJ(kPi * mum, 0.0f);
    }
    float s = 0.0f;
    // J0(0) = 1, so the plain sum of A is g(0).
    for (int m = 0; m < nbar; ++m) s += A[usize(m)];
    for (int m = 0; m < nbar; ++m) A[usize(m)] = A[usize(m)] / s;
    return true;
}

void circularTaylorDistribution(int nbar, std::span<const float> A, float RHO, float& G, std::span<const float> MU) {
    // A(m) goes with MU(m - 1), so nbar terms need only nbar - 1 roots, hence the + 1.
    nbar = std::min({nbar, static_cast<int>(A.size()), static_cast<int>(MU.size()) + 1});
    if (std::fabs(RHO) > 1.0f || nbar < 1) {
        G = 0.0f;
        return;
    }
    float g = A[0];
    for (int m = 2; m <= nbar; ++m) {
        g += A[usize(m - 1)] * besselJ(kPi * MU[usize(m - 2)] * RHO, 0.0f);
    }
    G = g;
}

float besselJ(float X, float NU) {
    if (X <= 6.0f) {
        // Power series, five terms per pass until a pass changes nothing.
        const float h = X / 2.0f;
        const float h2 = h * h;
        // The first term is h^NU / Gamma(NU + 1), and the loop derives each later term from the
        // one before. For X = 2 and NU = 0 the terms 1, -1, 1/4, -1/36 lead towards 0.2239.
        float t = (NU == 0.0f) ? 1.0f : std::pow(h, NU) * reciprocalGamma(NU + 1.0f);
        float s = t;
        int k = 1;
        for (int pass = 0; pass < 20; ++pass) {
            const float before = s;
            for (int i = 0; i < 5; ++i) {
                const float fk = static_cast<float>(k);
                t = -t * h2 / ((fk + NU) * fk);
                k = k + 1;
                s = s + t;
            }
            if (s == before) break;
        }
        return s;
    }

    // Hankel's asymptotic expansion.
    const float m = 4.0f * NU * NU;
    const float z = 8.0f * X;
    const float z2 = z * z;
    // p and q are nested series built from the innermost, highest term outwards, so the order of
    // these lines matters. NU = 0.5 gives m = 1, hence p = 1 and q = 0, which leaves sqrt(2 / (pi
    // X)) sin X.
    float p = 1.0f - (m - 289.0f) * (m - 361.0f) / (90.0f * z2);
    p = 1.0f - (m - 169.0f) * (m - 225.0f) / (56.0f * z2) * p;
    p = 1.0f - (m - 81.0f) * (m - 121.0f) / (30.0f * z2) * p;
    p = 1.0f - (m - 25.0f) * (m - 49.0f) / (12.0f * z2) * p;
    p = 1.0f - (m - 1.0f) * (m - 9.0f) / (2.0f * z2) * p;
    float q = 1.0f - (m - 225.0f) * (m - 289.0f) / (72.0f * z2);
    q = 1.0f - (m - 121.0f) * (m - 169.0f) / (42.0f * z2) * q;
    q = 1.0f - (m - 49.0f) * (m - 81.0f) / (20.0f * z2) * q;
    q = 1.0f - (m - 9.0f) * (m - 25.0f) / (6.0f * z2) * q;
    q = (m - 1.0f) / z * q;
    const float chi = X - (NU / 2.0f + 0.25f) * 3.141593f;
    return std::sqrt(2.0f / (kPi * X)) * (p * std::cos(chi) - q * std::sin(chi));
}

namespace {

// Abramowitz and Stegun 6.1.34: 1/Gamma(z) = sum_{k=1..19} c(k) z^k, c(1) first.
constexpr std::array<float, 19> kRecipGamma = {
    1.0000000000000000f,  0.5772156649015329f,  -0.6558780715202538f, -0.0420026350340952f,
    0.1665386113822915f,  -0.0421977345555443f, -0.0096219715278770f, 0.0072189432466630f,
    -0.0011651675918591f, -0.0002152416741149f, 0.0001280502823882f,  -0.0000201348547807f,
    -0.0000012504934821f, 0.0000011330272320f,  -0.0000002056338417f, 0.0000000061160950f,
    0.0000000050020075f,  -0.0000000011812746f, 0.0000000001043427f,
};

}  // namespace

float reciprocalGamma(float X) {
    // The negated test makes a NaN argument return 0 too.
    if (!(std::fabs(X) < 33.0f)) return 0.0f;
    // Bring the argument into (0, 1] with Gamma(x + 1) = x Gamma(x):
    // 1/Gamma(x) = factor / Gamma(z) / divisor.
    float z = X;
    float factor = 1.0f;
    float divisor = 1.0f;
    // X = 4 ends with z = 1 and divisor = 3 * 2 * 1 = 6, giving 1/6.
    while (z > 1.0f) {
        z = z - 1.0f;
        divisor = divisor * z;
    }
    // For zero and negative integers z passes through 0, which makes factor, and so the result, 0.
    while (z <= 0.0f) {
        factor = factor * z;
        z = z + 1.0f;
    }
    float s = kRecipGamma[18];
    for (int k = 17; k >= 0; --k) s = s * z + kRecipGamma[usize(k)];
    // The series starts at z^1, so Horner's rule needs this last multiplication.
    s = s * z;
    return s * factor / divisor;
}

}  // namespace kaldo
