// Tests of the aperture distributions: linear Taylor, Bayliss difference,
// Dolph-Chebyshev (linear and square grid) and circular Taylor, checked against
// published figures and against the radiation patterns they are designed for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "distributions/bayliss.hpp"
#include "distributions/chebyshev.hpp"
#include "distributions/circular_taylor.hpp"
#include "distributions/taylor.hpp"

namespace kaldo {
namespace {

constexpr double kPi = std::numbers::pi;

// Composite Simpson rule over n equal panels. n must be even and positive, so that the weights run
// 1, 4, 2, ..., 4, 1; an odd n would end on a weight of 2 and spoil the result. With n = 4 the sum
// is (f0 + 4 f1 + 2 f2 + 4 f3 + f4) h / 3.
double simpson(const std::function<double(double)>& f, double a, double b, int n) {
    const double h = (b - a) / n;
    double s = f(a) + f(b);
    for (int i = 1; i < n; ++i) s += (i % 2 != 0 ? 4.0 : 2.0) * f(a + i * h);
    return s * h / 3.0;
}

// Local maxima of |f| on [lo, hi] (interior maxima of a sampled scan, refined by
// golden-section search), in increasing order of the argument.  A maximum at hi
// is included when f is symmetric about hi (the caller says so).
std::vector<double> peaks(const std::function<double(double)>& f, double lo, double hi,
                          int samples, bool symmetric_at_hi) {
    // The scan only brackets the maxima, so the samples must be dense enough to give each lobe a
    // few points; two maxima closer than a step come out as one or are missed. The loop starts at
    // 1, so a maximum at lo is not reported.
    std::vector<double> a(samples + 1);
    const double step = (hi - lo) / samples;
    for (int i = 0; i <= samples; ++i) a[i] = std::fabs(f(lo + i * step));
    std::vector<double> out;
    for (int i = 1; i <= samples; ++i) {
        const bool last = (i == samples);
        if (last && !symmetric_at_hi) break;
        // At hi the missing right neighbour is the mirror image of the left one, which is what the
        // symmetry about hi guarantees.
        const double right = last ? a[i - 1] : a[i + 1];
        // Strict on the left and not on the right, so a flat top counts once: samples 1, 3, 3, 2
        // report the first 3 and skip the second.
        if (!(a[i] > a[i - 1] && a[i] >= right)) continue;
        double l = lo + (i - 1) * step;
        double r = last ? hi : lo + (i + 1) * step;
        const double g = (std::sqrt(5.0) - 1.0) / 2.0;
        // Each pass keeps 0.618 of the bracket, so 60 passes shrink it by about 3e-13. This relies
        // on |f| having a single maximum between l and r. For a maximum at hi, l closes in on hi
        // while r stays put.
        for (int it = 0; it < 60; ++it) {
            const double m1 = r - g * (r - l);
            const double m2 = l + g * (r - l);
            if (std::fabs(f(m1)) < std::fabs(f(m2))) {
                l = m1;
            } else {
                r = m2;
            }
        }
        out.push_back(std::fabs(f(0.5 * (l + r))));
    }
    return out;
}

// For amplitude ratios, not powers: 0.1 gives -20 dB.
double db(double ratio) { return 20.0 * std::log10(ratio); }

// ================================================================= linear Taylor

struct TaylorSetup {
    // P is the block the distribution functions read: P[0] is the position x, P[1] is nbar stored
    // as a float, and the coefficients start at P[2]. zn holds the nbar - 1 moved pattern zeros
    // the coefficients are computed from.
    TaylorBlock P{};
    std::vector<float> zn;
};

// The order matters: the zeros come first because the coefficients are built from them, and nbar
// goes into P[1] last so that the block is ready for g_at. An nbar of 1 leaves zn empty. A refusal
// is recorded as a test failure, but the setup is still returned.
TaylorSetup taylor(float sll, int nbar) {
    TaylorSetup t;
    t.zn.assign(static_cast<std::size_t>(std::max(nbar - 1, 0)), 0.0f);
    EXPECT_TRUE(taylorPatternZeros(sll, nbar, t.zn));
    EXPECT_TRUE(taylorCoefficients(nbar, t.zn, blockCoefficients(t.P)));
    t.P[1] = static_cast<float>(nbar);
    return t;
}

// Writes x into the block before evaluating, so P cannot be const and holds the last x afterwards.
// Bayliss blocks share the layout and must be passed with baylissDistribution, or they are summed
// as Taylor ones.
float g_at(TaylorBlock& P, float x, float (*f)(float*) = taylorDistribution) {
    P[0] = x;
    return f(P.data());
}

TEST(Taylor, PublishedThirtyDbNbarFiveFigures) {
    TaylorSetup t = taylor(30.0f, 5);
    const float zn[] = {1.5049f, 2.1303f, 3.0142f, 3.9882f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(t.zn[i], zn[i], 6e-5f) << i;
    // These are the terms of F0 + F1 cos(2 pi x) + F2 cos(4 pi x) + ... At x = 0.25 the odd
    // cosines vanish, leaving 0.64300 + 0.019586 + 0.0012669 = 0.6638; at 0.5 the signs alternate,
    // giving 0.2494. Both are checked below.
    const float f[] = {0.64300f, 0.37357f, -0.019586f, 0.0017523f, 0.0012669f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(t.P[2 + i], f[i], 6e-6f) << i;
    EXPECT_NEAR(g_at(t.P, 0.25f), 0.6638f, 6e-5f);
    EXPECT_NEAR(g_at(t.P, 0.5f), 0.2494f, 6e-5f);
    EXPECT_NEAR(g_at(t.P, -0.5f), 0.2494f, 6e-5f);
    // The aperture includes its edges: 0.5 itself still has the edge value, while the very next
    // float is outside and gives exactly zero.
    EXPECT_EQ(g_at(t.P, std::nextafter(0.5f, 1.0f)), 0.0f);
    EXPECT_EQ(g_at(t.P, -0.5000001f), 0.0f);
}

// At x = 0 every cosine is 1, so the coefficients must add up to 1 whatever the design. The list
// ends at nbar 34, the largest the block can hold.
TEST(Taylor, CentreValueIsOneForEveryDesign) {
    const std::pair<float, int> designs[] = {{20, 2}, {25, 4}, {30, 5}, {40, 8}, {45, 20}, {35, 34}};
    for (auto [sll, nbar] : designs) {
        TaylorSetup t = taylor(sll, nbar);
        EXPECT_NEAR(g_at(t.P, 0.0f), 1.0f, 2e-6f) << sll << " dB, nbar " << nbar;
    }
}

// With nbar 1 there are no zeros to move and a single coefficient of 1 remains, so the result is
// exactly 1 up to and including both edges.
TEST(Taylor, NbarOneIsUniform) {
    TaylorSetup t = taylor(30.0f, 1);
    EXPECT_EQ(t.P[2], 1.0f);
    for (float x : {-0.5f, -0.2f, 0.0f, 0.37f, 0.5f}) EXPECT_EQ(g_at(t.P, x), 1.0f) << x;
}

TEST(Taylor, ZeroDbMovesZerosToUniformSpacing) {
    const int nbar = 6;
    std::vector<float> zn(nbar - 1);
    ASSERT_TRUE(taylorPatternZeros(0.0f, nbar, zn));
    for (int n = 1; n < nbar; ++n) {
        // At 0 dB the spacing parameter A is zero, and the zeros fall at sigma (n - 0.5) with
        // sigma = nbar / (nbar - 0.5). For nbar 6 they run from 6 * 0.5 / 5.5 = 0.545 to 6 * 4.5 /
        // 5.5 = 4.909.
        EXPECT_NEAR(zn[n - 1], nbar * (n - 0.5) / (nbar - 0.5), 1e-5) << n;
    }
}

TEST(Taylor, PatternHasItsNullsAtTheZerosAndSidelobesAtTheDesignLevel) {
    // Far-field pattern of the line source, E(u) = integral of g(x) cos(2 pi u x),
    // with u in units of the uniform null spacing.
    const std::pair<float, int> designs[] = {{30, 5}, {40, 8}, {25, 4}};
    for (auto [sll, nbar] : designs) {
        TaylorSetup t = taylor(sll, nbar);
        // The taper is even, so the sine part of the transform is zero and the cosine alone
        // suffices.
        auto E = [&](double u) {
            return simpson([&](double x) { return g_at(t.P, static_cast<float>(x)) *
                                                  std::cos(2.0 * kPi * u * x); },
                           -0.5, 0.5, 1000);
        };
        const double e0 = E(0.0);
        for (float z : t.zn) EXPECT_NEAR(E(z) / e0, 0.0, 1e-6) << sll << " zero " << z;
        // Only the first nbar - 1 nulls are moved; from nbar on they stay at the integers, so for
        // nbar 5 the ones at 5, 6 and 7 are tried.
        for (int k = nbar; k < nbar + 3; ++k) {
            EXPECT_NEAR(E(k) / e0, 0.0, 1e-6) << sll << " unchanged zero " << k;
        }
        // Starting at the first null leaves the main beam out of the search.
        const std::vector<double> sl = peaks(E, t.zn[0], nbar + 4.0, 400, false);
        ASSERT_FALSE(sl.empty());
        const double highest = db(*std::max_element(sl.begin(), sl.end()) / e0);
        // The highest lobe may exceed the design level by 0.05 dB and fall short of it by 0.5 dB:
        // a 30 dB design passes between -30.5 and -29.95 dB.
        EXPECT_LE(highest, -sll + 0.05) << sll;
        EXPECT_GE(highest, -sll - 0.5) << sll;
    }
}

// The classical Taylor line-source taper, from Taylor's closed-form coefficients
// with factorials, normalised to 1 at the centre.
double classical_taylor(double sll, int nbar, double x) {
    // r is the voltage ratio of main beam to sidelobe. For 30 dB it is 31.62, which makes a =
    // 1.320 and, with nbar 5, sigma2 = 25 / (1.742 + 20.25) = 1.137. The first zero is then
    // sqrt(1.137 * (1.742 + 0.25)) = 1.505, as in the published figures above.
    const double r = std::pow(10.0, sll / 20.0);
    const double a = std::acosh(r) / kPi;
    const double sigma2 = nbar * nbar / (a * a + (nbar - 0.5) * (nbar - 0.5));
    auto g = [&](double xx) {
        double s = 1.0;
        for (int m = 1; m < nbar; ++m) {
            // tgamma(k) is (k - 1)!, so this is (nbar - 1)!^2 / ((nbar - 1 + m)! (nbar - 1 - m)!).
            // For nbar 5 and m = 1 it is 24 * 24 / (120 * 6) = 0.8. m stays below nbar, which
            // keeps the last argument at 1 or more.
            double f = std::tgamma(nbar) * std::tgamma(nbar) /
                       (std::tgamma(nbar + m) * std::tgamma(nbar - m));
            for (int n = 1; n < nbar; ++n) {
                f *= 1.0 - m * m / (sigma2 * (a * a + (n - 0.5) * (n - 0.5)));
            }
            s += 2.0 * f * std::cos(2.0 * kPi * m * xx);
        }
        return s;
    };
    // The series has a constant term of 1, so its centre value is not 1 until it is divided out.
    return g(x) / g(0.0);
}

TEST(Taylor, PointSamplesReproduceTheClassicalTaper) {
    const std::vector<float> X = {-0.5f, -0.41f, -0.25f, -0.03f, 0.0f, 0.125f, 0.333f, 0.5f};
    const std::pair<float, int> designs[] = {{30, 5}, {25, 3}, {40, 10}, {35, 34}};
    for (auto [sll, nbar] : designs) {
        TaylorSetup t = taylor(sll, nbar);
        // A sample the routine failed to write would still be -1. The positions are unevenly
        // spaced and include both edges, since a point sample depends on its own x alone.
        std::vector<float> A(X.size(), -1.0f);
        ASSERT_TRUE(taylorPointSamples(static_cast<int>(X.size()), t.P, X, A));
        for (std::size_t i = 0; i < X.size(); ++i) {
            EXPECT_NEAR(A[i], classical_taylor(sll, nbar, X[i]), 2e-5)
                << sll << " dB, nbar " << nbar << ", x " << X[i];
        }
    }
}

TEST(Taylor, RunningIntegralMatchesQuadratureOfTheDistribution) {
    TaylorSetup t = taylor(30.0f, 5);
    // F views the five coefficients inside t.P. The quadrature below rewrites only P[0], through
    // g_at, so the view keeps its values.
    std::span<const float> F = std::span<const float>(t.P).subspan(2, 5);
    auto integral = [&](double x) {
        return simpson([&](double s) { return g_at(t.P, static_cast<float>(s)); }, -0.5, x, 1000);
    };
    EXPECT_NEAR(taylorIntegral(5, F, -0.5f), 0.0f, 1e-7f);  // sin(k pi) in single precision
    // Left of the aperture nothing has been accumulated yet, so the result is exactly zero.
    EXPECT_EQ(taylorIntegral(5, F, -0.9f), 0.0f);
    for (float x : {-0.31f, 0.0f, 0.2f, 0.5f}) {
        EXPECT_NEAR(taylorIntegral(5, F, x), integral(x), 2e-6) << x;
    }
    // Past the right edge the integral stays at its full value. That value is F[0], about 0.643,
    // because each cosine integrates to zero over the whole aperture.
    EXPECT_EQ(taylorIntegral(5, F, 0.8f), taylorIntegral(5, F, 0.5f));
}

TEST(Taylor, AreaSamplesAreTheCellSharesOfTheIntegral) {
    struct Case {
        float sll;
        int nbar;
        std::vector<float> X;
    };
    const Case cases[] = {
        {30.0f, 1, {-0.375f, -0.125f, 0.125f, 0.375f}},
        {30.0f, 5, {-0.45f, -0.3f, -0.1f, 0.05f, 0.2f, 0.42f}},
        {40.0f, 8, {-0.4f, 0.0f, 0.4f}},
    };
    // Each element owns the stretch of aperture up to the midpoints with its neighbours, and the
    // end elements reach to the edges, so X must be in increasing order. In the six-element case
    // cell 0 runs from -0.5 to -0.375 and cell 1 from -0.375 to -0.2. Dividing by the whole
    // integral makes the shares add up to 1.
    for (const Case& c : cases) {
        TaylorSetup t = taylor(c.sll, c.nbar);
        const int n = static_cast<int>(c.X.size());
        std::vector<float> A(c.X.size());
        ASSERT_TRUE(taylorAreaSamples(n, t.P, c.X, A));
        std::span<const float> F = std::span<const float>(t.P).subspan(2, c.nbar);
        const float whole = taylorIntegral(c.nbar, F, 0.5f);
        float sum = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float lo = i == 0 ? -0.5f : (c.X[i - 1] + c.X[i]) / 2.0f;
            const float hi = i == n - 1 ? 0.5f : (c.X[i] + c.X[i + 1]) / 2.0f;
            EXPECT_NEAR(A[i], (taylorIntegral(c.nbar, F, hi) - taylorIntegral(c.nbar, F, lo)) / whole, 2e-6f)
                << c.nbar << " cell " << i;
            sum += A[i];
        }
        EXPECT_NEAR(sum, 1.0f, 2e-6f);
    }
    // Under a uniform taper a share is just the cell's width. The midpoints -0.25, 0 and 0.25 cut
    // the aperture into four equal quarters.
    TaylorSetup uniform = taylor(30.0f, 1);
    std::vector<float> A(4);
    ASSERT_TRUE(taylorAreaSamples(4, uniform.P, cases[0].X, A));
    for (float a : A) EXPECT_NEAR(a, 0.25f, 1e-6f);
}

// The zeros go into a caller's array of any length, but the coefficients must fit the 34 slots of
// the block. zn is long enough for either nbar, so it is the block that forces the refusal at 35.
// The fill of 7 shows that a refused call writes nothing.
TEST(Taylor, NbarBeyondTheBlockIsRefused) {
    std::vector<float> zn(40);
    ASSERT_TRUE(taylorPatternZeros(30.0f, 35, zn));  // the zeros alone have no fixed table
    TaylorBlock P{};
    P.fill(7.0f);
    EXPECT_FALSE(taylorCoefficients(35, zn, blockCoefficients(P)));
    for (float v : P) EXPECT_EQ(v, 7.0f);
    EXPECT_TRUE(taylorCoefficients(34, zn, blockCoefficients(P)));
    EXPECT_FALSE(taylorCoefficients(0, zn, blockCoefficients(P)));
    // nbar 5 needs four zeros, so three slots are too few both for writing them and for reading
    // them.
    std::vector<float> short_zn(3);
    EXPECT_FALSE(taylorPatternZeros(30.0f, 5, short_zn));
    EXPECT_FALSE(taylorCoefficients(5, short_zn, blockCoefficients(P)));
    // An n-bar above 34 in P(2) reads only the 34 slots of the block.
    P[0] = 0.1f;
    P[1] = 34.0f;
    const float g34 = taylorDistribution(P.data());
    P[1] = 1000.0f;
    // The two values are bit for bit the same because the count is cut to 34 before the sum;
    // otherwise the loop would run past the end of P.
    EXPECT_EQ(taylorDistribution(P.data()), g34);
}

// ================================================================= Bayliss

TaylorSetup bayliss(float sll, int nbar) {
    // The block layout is the same as for Taylor, so TaylorSetup is reused. The same order holds:
    // zeros, then coefficients, then nbar into P[1].
    TaylorSetup t;
    t.zn.assign(static_cast<std::size_t>(std::max(nbar - 1, 0)), 0.0f);
    EXPECT_TRUE(baylissPatternZeros(sll, nbar, t.zn));
    EXPECT_TRUE(baylissCoefficients(nbar, t.zn, blockCoefficients(t.P)));
    t.P[1] = static_cast<float>(nbar);
    return t;
}

TEST(Bayliss, ThirtyDbZeros) {
    // At 30 dB the fits give A = 1.64126 and xi = 2.07086, 2.62754, 3.43144,
    // 4.32758; from nbar = 6 on, zeros 5.. follow (nbar + 0.5) sqrt((A^2 + n^2) /
    // (A^2 + nbar^2)).
    struct Case {
        int nbar;
        std::vector<float> zn;
    };
    const Case cases[] = {
        {2, {2.00104f}},
        {5, {2.16433f, 2.74613f, 3.58631f, 4.52290f}},
        {6, {2.16393f, 2.74563f, 3.58566f, 4.52208f, 5.49900f}},
        {8, {2.15540f, 2.73480f, 3.57152f, 4.50424f, 5.47731f, 6.47436f, 7.48334f}},
    };
    // The fitted xi are scaled by (nbar + 0.5) / sqrt(A^2 + nbar^2) so that the moved zeros join
    // the fixed ones. For nbar 2 the factor is 2.5 / sqrt(2.6937 + 4) = 0.96628, and 0.96628 *
    // 2.07086 = 2.00104, the first case.
    for (const Case& c : cases) {
        std::vector<float> zn(c.zn.size());
        ASSERT_TRUE(baylissPatternZeros(-30.0f, c.nbar, zn));  // the sign of the level is ignored
        for (std::size_t i = 0; i < zn.size(); ++i) {
            EXPECT_NEAR(zn[i], c.zn[i], 2e-5f) << c.nbar << " zero " << i + 1;
        }
    }
}

// One sine term remains, with a coefficient of 0.125. The distribution is therefore not normalised
// to a peak of 1: at x = 0.5 it is 0.125.
TEST(Bayliss, NbarOneIsTheSineDistribution) {
    TaylorSetup t = bayliss(30.0f, 1);
    EXPECT_FLOAT_EQ(t.P[2], 0.125f);
    for (float x : {-0.5f, -0.1f, 0.3f, 0.5f}) {
        EXPECT_NEAR(g_at(t.P, x, baylissDistribution), 0.125f * std::sin(3.1415927f * x), 1e-7f) << x;
    }
}

TEST(Bayliss, DistributionIsOddAndZeroOutsideTheAperture) {
    TaylorSetup t = bayliss(30.0f, 5);
    EXPECT_EQ(g_at(t.P, 0.0f, baylissDistribution), 0.0f);
    for (float x : {0.1f, 0.27f, 0.5f}) {
        // Exact equality is asked for: changing the sign of x may change only the sign of the
        // result, not its last bit. The edge at 0.5 counts as inside and is still positive.
        EXPECT_EQ(g_at(t.P, -x, baylissDistribution), -g_at(t.P, x, baylissDistribution)) << x;
        EXPECT_GT(g_at(t.P, x, baylissDistribution), 0.0f) << x;
    }
    EXPECT_EQ(g_at(t.P, 0.5000001f, baylissDistribution), 0.0f);
}

TEST(Bayliss, DifferencePatternHasItsNullsAtTheZerosAndSidelobesAtTheDesignLevel) {
    // D(u) = integral of g(x) sin(2 pi u x); the unchanged nulls sit at n + 0.5.
    // nbar = 8 also places zeros 5..7 by the formula beyond the four fitted ones.
    const std::pair<float, int> designs[] = {{30, 5}, {35, 8}, {25, 3}};
    for (auto [sll, nbar] : designs) {
        TaylorSetup t = bayliss(sll, nbar);
        // The distribution is odd, so only the sine part of the transform survives.
        auto D = [&](double u) {
            return simpson([&](double x) { return g_at(t.P, static_cast<float>(x), baylissDistribution) *
                                                  std::sin(2.0 * kPi * u * x); },
                           -0.5, 0.5, 1000);
        };
        // A difference pattern is zero at boresight, so the levels are measured against the peak
        // of its main lobe, which lies between 0 and the first null. Exactly one maximum must be
        // found there, or dmax would be the wrong reference.
        const std::vector<double> main = peaks(D, 0.0, t.zn[0], 100, false);
        ASSERT_EQ(main.size(), 1u);
        const double dmax = main[0];
        for (float z : t.zn) EXPECT_NEAR(D(z) / dmax, 0.0, 1e-6) << sll << " zero " << z;
        for (int k = nbar; k < nbar + 3; ++k) {
            EXPECT_NEAR(D(k + 0.5) / dmax, 0.0, 1e-6) << sll << " unchanged zero " << k;
        }
        const std::vector<double> sl = peaks(D, t.zn[0], nbar + 4.0, 400, false);
        ASSERT_FALSE(sl.empty());
        // A 30 dB design passes between -30.6 and -29.95 dB, a slightly wider band below the level
        // than for Taylor.
        const double highest = db(*std::max_element(sl.begin(), sl.end()) / dmax);
        EXPECT_LE(highest, -sll + 0.05) << sll;
        EXPECT_GE(highest, -sll - 0.6) << sll;
    }
}

// The distribution is negative on the left half, and an amplitude cannot carry that sign, so it
// moves into the phase as an added pi. The phase already present, 0.25 here, is kept. flipped
// counts the leading elements affected; in the five-element case the centre one is not among them
// and has amplitude zero.
TEST(Bayliss, PointSamplingFlipsTheNegativeHalf) {
    TaylorSetup t = bayliss(30.0f, 5);
    struct Case {
        std::vector<float> X;
        int flipped;
    };
    const Case cases[] = {
        {{-0.45f, -0.2f, -0.05f, 0.05f, 0.2f, 0.45f}, 3},
        {{-0.4f, -0.2f, 0.0f, 0.2f, 0.4f}, 2},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.X.size());
        std::vector<float> A(c.X.size()), PH(c.X.size(), 0.25f);
        ASSERT_TRUE(baylissPointSamples(n, t.P, c.X, A, PH));
        for (int i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(PH[i], i < c.flipped ? 0.25f + 3.1415927f : 0.25f) << n << " " << i;
            EXPECT_EQ(A[i], std::fabs(g_at(t.P, c.X[i], baylissDistribution))) << n << " " << i;
        }
        if (n % 2 != 0) {
            EXPECT_EQ(A[n / 2], 0.0f);
        }
    }
}

TEST(Bayliss, NbarBeyondTheBlockIsRefused) {
    std::vector<float> zn(40);
    ASSERT_TRUE(baylissPatternZeros(30.0f, 35, zn));
    TaylorBlock P{};
    P.fill(7.0f);
    // The same limit as for Taylor: 34 coefficients fit, 35 are refused and the block keeps its
    // fill of 7.
    EXPECT_FALSE(baylissCoefficients(35, zn, blockCoefficients(P)));
    for (float v : P) EXPECT_EQ(v, 7.0f);
    EXPECT_TRUE(baylissCoefficients(34, zn, blockCoefficients(P)));
}

// ================================================================= polynomialFromRoots

using cd = std::complex<double>;

// Coefficients are stored lowest power first, one more than there are roots, with the highest
// equal to 1. The roots 1, 2 and 3 give -6 + 11w - 6w^2 + w^3, a conjugate pair gives real
// coefficients, and no roots at all give the constant 1. The starting value of 9 + 9j exposes a
// coefficient that was never set.
TEST(PolynomialFromRoots, SmallCases) {
    const double psi = 0.7;
    struct Case {
        std::vector<cd> roots;
        std::vector<cd> coeffs;
    };
    const Case cases[] = {
        {{}, {1.0}},
        {{cd(2.0, -1.0)}, {cd(-2.0, 1.0), 1.0}},
        {{1.0, -1.0}, {-1.0, 0.0, 1.0}},
        {{std::polar(1.0, psi), std::polar(1.0, -psi)}, {1.0, -2.0 * std::cos(psi), 1.0}},
        {{1.0, 2.0, 3.0}, {-6.0, 11.0, -6.0, 1.0}},
    };
    for (const Case& c : cases) {
        const int k = static_cast<int>(c.roots.size());
        std::vector<cd> C(c.roots.size() + 1, cd(9.0, 9.0));
        ASSERT_TRUE(polynomialFromRoots(c.roots, k, C));
        for (std::size_t i = 0; i < C.size(); ++i) {
            EXPECT_NEAR(C[i].real(), c.coeffs[i].real(), 1e-14) << k << " " << i;
            EXPECT_NEAR(C[i].imag(), c.coeffs[i].imag(), 1e-14) << k << " " << i;
        }
    }
}

TEST(PolynomialFromRoots, UniformArrayNullsGiveEqualWeights) {
    // The nulls of an n-element uniform array are the n-th roots of unity other
    // than 1; the polynomial is 1 + w + ... + w^(n-1).
    const int n = 12;
    std::vector<cd> roots;
    // k starts at 1 to leave out the root w = 1, which amounts to dividing w^12 - 1 by w - 1. The
    // quotient has twelve coefficients, all equal to 1.
    for (int k = 1; k < n; ++k) roots.push_back(std::polar(1.0, 2.0 * kPi * k / n));
    std::vector<cd> C(n);
    ASSERT_TRUE(polynomialFromRoots(roots, n - 1, C));
    for (const cd& c : C) {
        EXPECT_NEAR(c.real(), 1.0, 1e-12);
        EXPECT_NEAR(c.imag(), 0.0, 1e-12);
    }
}

TEST(PolynomialFromRoots, SpreadRootsKeepLargeArraysAccurate) {
    // The nulls of a 2048-element uniform array taken outwards from boresight, in
    // conjugate pairs, then -1: spread first, the product is still the uniform
    // polynomial.
    const int n = 2048;
    std::vector<cd> roots;
    for (int j = 1; j <= (n - 1) / 2; ++j) {
        roots.push_back(std::polar(1.0, 2.0 * kPi * j / n));
        roots.push_back(std::polar(1.0, -2.0 * kPi * j / n));
    }
    roots.push_back(-1.0);
    // Multiplied in the order built above, neighbouring roots pile up near w = 1 and the partial
    // products grow large, binomial-like coefficients that must cancel later, at the cost of
    // accuracy. Spreading changes only the order: the 1023 pairs and the single -1 still make 2047
    // roots.
    spreadRoots(roots);
    ASSERT_EQ(roots.size(), static_cast<std::size_t>(n - 1));
    std::vector<cd> C(n);
    ASSERT_TRUE(polynomialFromRoots(roots, n - 1, C));
    for (const cd& c : C) EXPECT_NEAR(std::abs(c - 1.0), 0.0, 1e-8);
}

// Two roots need three coefficients, so an array of two is refused and left as it was. A count
// above the number of roots given, or a negative one, is refused as well.
TEST(PolynomialFromRoots, RefusesShortArrays) {
    std::vector<cd> roots = {1.0, 2.0};
    std::vector<cd> C(2, cd(5.0));
    EXPECT_FALSE(polynomialFromRoots(roots, 2, C));
    EXPECT_EQ(C[0], cd(5.0));
    EXPECT_FALSE(polynomialFromRoots(roots, 3, C));
    EXPECT_FALSE(polynomialFromRoots(roots, -1, C));
}

// ================================================================= Chebyshev

TEST(ChebyshevPolynomial, Values) {
    struct Case {
        int n;
        double x, t;
    };
    // The values cover both sides of |x| = 1, where the polynomial changes from oscillating to
    // growing, and negative x, where odd orders change sign. From T3 = 4x^3 - 3x, x = 2 gives 32 -
    // 6 = 26; from T4 = 8x^4 - 8x^2 + 1, x = -3 gives 648 - 72 + 1 = 577.
    const Case cases[] = {{3, 1.0, 1.0},   {4, 1.0, 1.0},   {3, -1.0, -1.0}, {4, -1.0, 1.0},
                          {3, 2.0, 26.0},  {3, -2.0, -26.0}, {4, 2.0, 97.0},  {4, -3.0, 577.0},
                          {2, 0.5, -0.5},  {5, 0.0, 0.0},   {0, 5.0, 1.0},   {7, 0.3, -0.8461632}};
    for (const Case& c : cases) {
        EXPECT_NEAR(chebyshevPolynomial(c.n, c.x), c.t, 1e-7 * std::max(1.0, std::fabs(c.t))) << c.n << " " << c.x;
    }
}

// Solves T_order(x0) = R for the voltage ratio R, so that the main beam stands R times above the
// unit ripple. For order 4 and 20 dB, acosh(10) / 4 = 0.7483 and x0 = 1.2933. The order is the
// element count less one and must be at least 1.
double x0_for(int order, double sll) {
    return std::cosh(std::acosh(std::pow(10.0, sll / 20.0)) / order);
}

// Only one half of the symmetric array is returned, from the centre outwards: five elements need
// three weights, and the last belongs to both end elements.
TEST(ChebyshevLinearWeights, PublishedFiveElementTwentyDbWeights) {
    std::vector<double> A(3);
    ASSERT_TRUE(chebyshevLinearWeights(5, 10.0, x0_for(4, 20.0), A));
    EXPECT_NEAR(A[0], 1.0, 1e-12);
    EXPECT_NEAR(A[1], 0.8326, 5e-5);
    EXPECT_NEAR(A[2], 0.5176, 5e-5);
}

// A pair shares one weight, which normalises to 1. For order 1, x0 is R itself. A single element
// has no order to derive x0 from, so 1.0 is passed directly.
TEST(ChebyshevLinearWeights, OneAndTwoElements) {
    std::vector<double> A(1, 0.0);
    ASSERT_TRUE(chebyshevLinearWeights(2, 10.0, x0_for(1, 20.0), A));
    EXPECT_DOUBLE_EQ(A[0], 1.0);
    A[0] = 0.0;
    ASSERT_TRUE(chebyshevLinearWeights(1, 10.0, 1.0, A));
    EXPECT_DOUBLE_EQ(A[0], 1.0);
    std::vector<double> short_a(2);
    EXPECT_FALSE(chebyshevLinearWeights(5, 10.0, x0_for(4, 20.0), short_a));
    EXPECT_FALSE(chebyshevLinearWeights(0, 10.0, 1.0, short_a));
}

TEST(ChebyshevLinearWeights, ArrayFactorHasEverySidelobeAtTheRequestedLevel) {
    const std::pair<int, double> designs[] = {{5, 20.0},  {6, 30.0},  {9, 25.0},
                                              {12, 40.0}, {17, 35.0}, {32, 30.0}};
    for (auto [n, sll] : designs) {
        const int mprime = (n + 1) / 2;
        std::vector<double> A(mprime);
        ASSERT_TRUE(chebyshevLinearWeights(n, std::pow(10.0, sll / 20.0), x0_for(n - 1, sll), A));
        EXPECT_NEAR(*std::max_element(A.begin(), A.end()), 1.0, 1e-12);
        // Symmetric pairs at +-(i - 0.5) (even n) or +-(i - 1) (odd n) spacings.
        auto af = [&, n = n](double psi) {
            double s = 0.0;
            for (int i = 1; i <= mprime; ++i) {
                const double pos = n % 2 == 0 ? i - 0.5 : i - 1.0;
                // The centre element of an odd array stands alone and counts once; every other
                // weight stands for two elements at plus and minus pos.
                s += (pos == 0.0 ? 1.0 : 2.0) * A[i - 1] * std::cos(pos * psi);
            }
            return s;
        };
        const double main = af(0.0);
        // |AF| is symmetric about psi = pi; the main lobe ends at the first null.
        const double first_null = 2.0 * std::acos(std::cos(kPi / (2.0 * (n - 1))) / x0_for(n - 1, sll));
        const std::vector<double> sl = peaks(af, first_null, kPi, 4000, true);
        // Between the first null and pi an array of n has (n - 1) / 2 lobes. When n is odd the
        // last one peaks at pi itself, which is why the search is told of the symmetry there: n =
        // 5 has one lobe inside and one at pi.
        EXPECT_EQ(static_cast<int>(sl.size()), (n - 1) / 2) << n;
        for (double s : sl) EXPECT_NEAR(db(s / main), -sll, 1e-3) << n << " elements, " << sll;
    }
}

// Weight i (0-based) of an N-element Dolph-Chebyshev array before normalisation,
// summed term by term over the pattern samples: the weights' defining formula,
// with the routine's pi (3.141592654), in O(N) per weight.
double directChebyshevWeight(int n, double r, double x0, int i) {
    constexpr double kRoutinePi = 3.141592654;
    const int m = n / 2;
    const double dn = n;
    // u is twice the element's distance from the centre divided by n: 0, 0.4, 0.8 for n = 5, and
    // 0.25, 0.75 for n = 4.
    const double u = n % 2 != 0 ? 2.0 * i / dn : (2.0 * (i + 1) - 1.0) / dn;
    double sum = 0.0;
    for (int k = 1; k <= m; ++k) {
        // Samples k and n - k contribute equally, so half of them are summed and doubled below.
        // For even n the middle sample has no partner, but there the odd-order polynomial is taken
        // at about zero, where it vanishes.
        sum += chebyshevPolynomial(n - 1, x0 * std::cos(k * kRoutinePi / dn)) * std::cos(kRoutinePi * u * k);
    }
    return (2.0 / dn) * (r + 2.0 * sum);
}

// The fast weights keep every single-precision value of the term-by-term sums,
// at the sizes where the two could part: the smallest arrays, odd and even
// counts, counts that are and are not powers of two, up to the longest axis, and
// sidelobe levels from 13 to 120 dB.  Large arrays are compared at a spread of
// indices (the direct sum costs O(N) per weight), always including both ends.
TEST(ChebyshevLinearWeights, TransformKeepsTheSinglePrecisionWeightsOfTheDirectSums) {
    const int sizes[] = {2, 3, 4, 5, 6, 7, 16, 17, 100, 101, 1000, 1001, 4096, 4097, 16383, 16384};
    const double levels[] = {13.0, 20.0, 30.0, 45.0, 60.0, 90.0, 120.0};
    for (int n : sizes) {
        for (double sll : levels) {
            const double r = std::pow(10.0, sll / 20.0);
            const double x0 = x0_for(n - 1, sll);
            const int mprime = (n + 1) / 2;
            std::vector<double> A(mprime);
            ASSERT_TRUE(chebyshevLinearWeights(n, r, x0, A));
            // Both sets are normalised by their largest weight, found among the
            // transform's weights.
            int largest = 0;
            for (int i = 1; i < mprime; ++i) {
                if (std::fabs(A[i]) > std::fabs(A[largest])) largest = i;
            }
            const double norm = std::fabs(directChebyshevWeight(n, r, x0, largest));
            // About forty indices for a long array: n = 16384 has 8192 weights and a step of 204.
            // Short arrays get a step of 1 and are compared in full. The last index is added by
            // hand because the step can jump over it.
            const int step = std::max(1, mprime / 40);
            std::vector<int> at;
            for (int i = 0; i < mprime; i += step) at.push_back(i);
            at.push_back(mprime - 1);
            for (int i : at) {
                const double expected = directChebyshevWeight(n, r, x0, i) / norm;
                // The tolerance is relative, so the small edge weights of a strong taper are held
                // to the same number of digits as the centre ones.
                EXPECT_NEAR(A[i], expected, 1e-9 * std::fabs(expected))
                    << n << " elements, " << sll << " dB, weight " << i;
                // Single precision: equal, or neighbours where the double values
                // straddle a rounding boundary.
                const float e = static_cast<float>(expected);
                const float g = static_cast<float>(A[i]);
                // Weights are at most 1 in size, so aiming nextafter at 2 and at -2 gives the next
                // float above and the next below.
                EXPECT_TRUE(g == e || g == std::nextafter(e, 2.0f) || g == std::nextafter(e, -2.0f))
                    << n << " elements, " << sll << " dB, weight " << i << ": " << g << " vs " << e;
            }
        }
    }
}

TEST(ChebyshevGridWeight, GridPatternIsTheChebyshevProductPattern) {
    // With the order N - 1 and x0 = cosh(acosh(R)/(N - 1)), the grid's array
    // factor is 4 T_{N-1}(x0 cos(psi_x/2) cos(psi_y/2)); in the principal plane
    // every sidelobe sits at 1/R of the main beam.
    const std::pair<int, double> designs[] = {{2, 20.0}, {3, 25.0}, {4, 30.0},
                                              {5, 20.0}, {8, 35.0}, {9, 30.0}};
    const std::pair<double, double> points[] = {{0.0, 0.0},   {0.4, 0.0},  {1.3, 0.2},
                                                {-2.1, 0.9},  {3.0, -2.6}, {kPi, kPi},
                                                {0.77, 1.91}, {-0.3, -0.05}};
    for (auto [n, sll] : designs) {
        const double r = std::pow(10.0, sll / 20.0);
        const double x0 = x0_for(n - 1, sll);
        const ChebSquareGrid grid(n, x0);
        auto af = [&, n = n](double px, double py) {
            double s = 0.0;
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) {
                    // Grid indices start at 1 and positions are counted from the centre: for n = 4
                    // they are -1.5, -0.5, 0.5 and 1.5. The weights are symmetric, so the sine
                    // parts cancel and the product of cosines is the whole array factor.
                    const double xi = i - (n + 1) / 2.0;
                    const double yj = j - (n + 1) / 2.0;
                    s += grid.weight(i, j) * std::cos(xi * px) * std::cos(yj * py);
                }
            }
            return s;
        };
        for (auto [px, py] : points) {
            const double expected = 4.0 * chebyshevPolynomial(n - 1, x0 * std::cos(px / 2) * std::cos(py / 2));
            // The weights are single precision, so the error allowed scales with the main beam,
            // 4R, and not with the value at the point, which may be zero.
            EXPECT_NEAR(af(px, py), expected, 1e-5 * 4.0 * r) << n << " at " << px << "," << py;
        }
        const double main = af(0.0, 0.0);
        EXPECT_NEAR(main, 4.0 * r, 1e-5 * 4.0 * r);
        // Two elements a side give a pattern of order 1, whose first null is already at pi. No
        // interval is left to search for sidelobes.
        if (n > 2) {
            const double first_null =
                2.0 * std::acos(std::cos(kPi / (2.0 * (n - 1))) / x0);
            const std::vector<double> sl =
                peaks([&](double p) { return af(p, 0.0); }, first_null, kPi, 2000, true);
            EXPECT_EQ(static_cast<int>(sl.size()), (n - 1) / 2) << n;
            for (double s : sl) EXPECT_NEAR(db(s / main), -sll, 1e-3) << n;
        }
    }
}

TEST(ChebyshevGridWeight, GridObjectGivesTheSameWeightsAsTheOneElementFormInAnyOrder) {
    for (int n : {1, 2, 6, 7}) {
        // A one-element grid would have order 0, which x0_for would divide by, so the order is
        // held at 1 or more.
        const double x0 = x0_for(std::max(n - 1, 1), 30.0);
        const ChebSquareGrid grid(n, x0);
        std::vector<float> row(n);
        // Rows from the last to the first, elements within a row from the last:
        // no weight depends on the element evaluated before it.
        for (int i = n; i >= 1; --i) {
            ASSERT_TRUE(grid.row(i, row));
            for (int j = n; j >= 1; --j) {
                const float w = chebyshevGridWeight(i, j, n, x0);
                EXPECT_EQ(grid.weight(i, j), w) << n << ": " << i << "," << j;
                EXPECT_EQ(row[j - 1], w) << n << ": " << i << "," << j;
                // Rows mirrored about the centre must agree to the last bit, not just closely.
                EXPECT_EQ(chebyshevGridWeight(n + 1 - i, j, n, x0), w) << n << ": " << i << "," << j;
            }
        }
    }
}

// A single element has weight 1 whatever x0 is. For one weight, an index outside 1..n gives zero,
// while a whole row reports refusal, both for a buffer shorter than n and for a row number past n.
TEST(ChebyshevGridWeight, SingleElementAndIndicesOutsideTheGrid) {
    EXPECT_EQ(chebyshevGridWeight(1, 1, 1, 3.0), 1.0f);
    EXPECT_EQ(chebyshevGridWeight(0, 1, 4, 1.2), 0.0f);
    EXPECT_EQ(chebyshevGridWeight(1, 5, 4, 1.2), 0.0f);
    const ChebSquareGrid grid(4, 1.2);
    std::vector<float> row(3);
    EXPECT_FALSE(grid.row(1, row));
    row.resize(4);
    EXPECT_FALSE(grid.row(5, row));
}

// ================================================================= circular Taylor

struct CircSetup {
    // u holds the pattern zeros and a the coefficients of one design. Both arrays have the size of
    // the largest nbar, so a smaller design uses only the front of them.
    std::array<float, kCircMaxNbar> u{};
    std::array<float, kCircMaxNbar> a{};
};

// The zeros must be computed before the coefficients that depend on them. Both steps and the
// evaluation take the same table of zeros of J1, stored as multiples of pi.
CircSetup circular(float sll, int nbar) {
    CircSetup c;
    EXPECT_TRUE(circularTaylorZeros(sll, nbar, c.u, kJ1Zeros));
    EXPECT_TRUE(circularTaylorCoefficients(nbar, c.u, c.a, kJ1Zeros));
    return c;
}

float g_circ(const CircSetup& c, int nbar, float rho) {
    // The result comes back through g; a value of -1 would mean that the routine never set it.
    float g = -1.0f;
    circularTaylorDistribution(nbar, c.a, rho, g, kJ1Zeros);
    return g;
}

TEST(CircularTaylor, NbarOneIsUniform) {
    CircSetup c = circular(30.0f, 1);
    EXPECT_EQ(c.a[0], 1.0f);
    // Unlike the linear design, u has nbar entries and not nbar - 1: the last is the table's own
    // zero, left where it was. With nbar 1 it is the only one.
    EXPECT_EQ(c.u[0], kJ1Zeros[0]);
    for (float rho : {0.0f, 0.4f, 1.0f}) EXPECT_EQ(g_circ(c, 1, rho), 1.0f) << rho;
    EXPECT_EQ(g_circ(c, 1, 1.0001f), 0.0f);
    EXPECT_EQ(g_circ(c, 1, -1.0001f), 0.0f);
}

TEST(CircularTaylor, CentreValueIsOneForEveryDesign) {
    const std::pair<float, int> designs[] = {{20, 2}, {25, 4}, {30, 5}, {40, 8}, {45, 12}, {30, 20}};
    for (auto [sll, nbar] : designs) {
        CircSetup c = circular(sll, nbar);
        EXPECT_NEAR(g_circ(c, nbar, 0.0f), 1.0f, 2e-6f) << sll << " dB, nbar " << nbar;
        // The scaling of the moved zeros is chosen so that number nbar lands on the table's zero.
        // This is compared exactly, up to the full nbar of 20.
        EXPECT_EQ(c.u[nbar - 1], kJ1Zeros[nbar - 1]);
        EXPECT_EQ(g_circ(c, nbar, 1.0001f), 0.0f);
    }
    EXPECT_EQ(circular(30.0f, 20).u[19], 20.2481194f);
}

TEST(CircularTaylor, PatternHasItsNullsAtTheZerosAndSidelobesAtTheDesignLevel) {
    // F(u) = integral over the disc of g(rho) J0(pi u rho) rho d rho.
    const std::pair<float, int> designs[] = {{30, 5}, {40, 8}};
    for (auto [sll, nbar] : designs) {
        CircSetup c = circular(sll, nbar);
        // The extra factor r is the area element of the disc; without it this would be a line
        // integral, with its nulls elsewhere.
        auto F = [&, nbar = nbar](double u) {
            return simpson([&](double r) { return g_circ(c, nbar, static_cast<float>(r)) *
                                                  std::cyl_bessel_j(0.0, kPi * u * r) * r; },
                           0.0, 1.0, 1000);
        };
        const double f0 = F(0.0);
        // The nbar - 1 moved zeros are tried here, and the next loop takes table entries beyond
        // number nbar, which the design leaves alone: for nbar 5, indices 5 and 6.
        for (int n = 0; n < nbar - 1; ++n) {
            EXPECT_NEAR(F(c.u[n]) / f0, 0.0, 2e-6) << sll << " zero " << c.u[n];
        }
        for (int n = nbar; n < nbar + 2; ++n) {
            EXPECT_NEAR(F(kJ1Zeros[n]) / f0, 0.0, 2e-6) << sll << " unchanged zero " << n;
        }
        const std::vector<double> sl = peaks(F, c.u[0], nbar + 3.0, 300, false);
        ASSERT_FALSE(sl.empty());
        const double highest = db(*std::max_element(sl.begin(), sl.end()) / f0);
        EXPECT_LE(highest, -sll + 0.05) << sll;
        EXPECT_GE(highest, -sll - 0.6) << sll;
    }
}

TEST(CircularTaylor, NbarBeyondTheTableIsRefused) {
    // The arrays have 25 slots, so an nbar of 21 would fit them and the refusal comes from the
    // limit on nbar. The fill of 7 shows that a refused call leaves both untouched. The last check
    // is the other way round: nbar 5 is allowed, but four slots are too few.
    std::array<float, 25> u{};
    u.fill(7.0f);
    std::array<float, 25> a{};
    a.fill(7.0f);
    EXPECT_FALSE(circularTaylorZeros(30.0f, 21, u, kJ1Zeros));
    EXPECT_FALSE(circularTaylorCoefficients(21, u, a, kJ1Zeros));
    EXPECT_FALSE(circularTaylorZeros(30.0f, 0, u, kJ1Zeros));
    for (float v : u) EXPECT_EQ(v, 7.0f);
    for (float v : a) EXPECT_EQ(v, 7.0f);
    std::array<float, 4> short_u{};
    EXPECT_FALSE(circularTaylorZeros(30.0f, 5, short_u, kJ1Zeros));
}

TEST(BesselJ, AgreesWithTheBesselFunction) {
    struct Case {
        float x, nu;
    };
    // The arguments lie on both sides of 6, where the method changes, and include a zero of J0 at
    // 2.404826. There the expected value is nearly nothing, hence an absolute tolerance.
    const Case cases[] = {{0.0f, 0.0f},  {0.5f, 0.0f},  {2.404826f, 0.0f}, {3.8317f, 0.0f},
                          {5.5f, 0.0f},  {6.0f, 0.0f},  {6.5f, 0.0f},      {10.0f, 0.0f},
                          {25.0f, 0.0f}, {63.0f, 0.0f}, {1.0f, 1.0f},      {4.0f, 1.0f},
                          {9.0f, 1.0f},  {30.0f, 2.0f}, {3.0f, 2.5f}};
    for (const Case& c : cases) {
        const double expected = std::cyl_bessel_j(static_cast<double>(c.nu), static_cast<double>(c.x));
        EXPECT_NEAR(besselJ(c.x, c.nu), expected, 3e-6) << "J_" << c.nu << "(" << c.x << ")";
    }
    EXPECT_EQ(besselJ(0.0f, 0.0f), 1.0f);
    // pi times the first table entry is 3.8317, the first zero of J1 and so the first minimum of
    // J0, where J0 is -0.4028.
    EXPECT_NEAR(besselJ(3.1415927f * kJ1Zeros[0], 0.0f), -0.4028f, 5e-5f);
}

TEST(BesselJ, SeriesAndAsymptoticBranchesMeetAtSix) {
    // The smallest float above 6 takes the other branch, while the true function hardly changes
    // over that gap, so the difference measures the mismatch between the two methods.
    const float above = std::nextafter(6.0f, 7.0f);
    for (float nu : {0.0f, 1.0f}) {
        EXPECT_NEAR(besselJ(6.0f, nu), besselJ(above, nu), 3e-6f) << nu;
    }
}

TEST(BesselJ, HalfOrderUsesTheReciprocalGamma) {
    // J_1/2(x) = sqrt(2/(pi x)) sin x, on both branches.
    for (float x : {0.3f, 1.0f, 4.0f, 8.0f, 20.0f}) {
        // At x = 1 this is 0.7979 * 0.8415 = 0.6714. The arguments 8 and 20 fall on the asymptotic
        // side.
        const double expected = std::sqrt(2.0 / (kPi * x)) * std::sin(static_cast<double>(x));
        EXPECT_NEAR(besselJ(x, 0.5f), expected, 2e-6) << x;
    }
}

TEST(ReciprocalGamma, ReciprocalGamma) {
    const double rpi = 1.0 / std::sqrt(kPi);
    struct Case {
        float x;
        double expected;
    };
    // Gamma(1/2) is sqrt(pi), and the recurrence gives the other half orders: Gamma(3/2) =
    // sqrt(pi) / 2 and Gamma(-1/2) = -2 sqrt(pi). At zero and the negative integers gamma has
    // poles, so its reciprocal is zero. At 33 the true value, 1 / 32!, is about 4e-36 and counts
    // as zero.
    const Case cases[] = {{1.0f, 1.0},         {2.0f, 1.0},        {0.5f, rpi},
                          {1.5f, 2.0 * rpi},   {5.0f, 1.0 / 24.0}, {-0.5f, -0.5 * rpi},
                          {-2.5f, 1.0 / std::tgamma(-2.5)}, {10.3f, 1.0 / std::tgamma(10.3)},
                          {0.0f, 0.0},         {-3.0f, 0.0},       {33.0f, 0.0},
                          {-40.0f, 0.0}};
    for (const Case& c : cases) {
        // The relative part covers results as small as 1.4e-6 at 10.3; the added 1e-12 is what
        // leaves room where the expected value is zero.
        EXPECT_NEAR(reciprocalGamma(c.x), c.expected, 3e-6 * std::fabs(c.expected) + 1e-12) << c.x;
    }
}

}  // namespace
}  // namespace kaldo
