// Tests of the natural spline, the false-position root finder, the geometric
// spacing residual, Gauss-Legendre quadrature and the random generator.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "numeric/numeric.hpp"

namespace kaldo {
namespace {

// ---------------------------------------------------------------- unit-circle sums

// Against the sums taken term by term: power-of-two and other lengths, fewer and
// more results than terms, a single term, and a pi that is not quite pi.
TEST(UnitCircleSums, AgreeWithTheDirectSums) {
    // The length n in the exponent is independent of both the number of terms and the number of
    // results. In the last case j runs to 1199, past n = 997, and with pi taken as 3.1415 the sums
    // do not repeat after n results, since 2 * 3.1415 * k is no whole number of turns.
    struct Case { int terms; int count; int n; double piValue; };
    const Case cases[] = {{1, 1, 1, std::numbers::pi}, {1, 5, 7, std::numbers::pi},
                          {5, 1, 9, std::numbers::pi}, {8, 8, 16, std::numbers::pi},
                          {9, 9, 17, 3.141592654},     {50, 50, 100, 3.141592654},
                          {501, 500, 1001, 3.141592654}, {300, 1200, 997, 3.1415}};
    for (const Case& c : cases) {
        std::vector<std::complex<double>> b;
        // The terms have neither symmetry nor constant size, so a swapped index or a wrong sign in
        // the exponent shows in the sums.
        for (int k = 0; k < c.terms; ++k) b.emplace_back(std::cos(0.37 * k) + 1.0, std::sin(1.3 * k * k));
        const auto x = unitCircleSums(b, static_cast<std::size_t>(c.count), c.n, c.piValue);
        ASSERT_EQ(x.size(), static_cast<std::size_t>(c.count));
        for (int j = 0; j < c.count; ++j) {
            std::complex<double> direct = 0.0;
            for (int k = 0; k < c.terms; ++k) {
                // The exponent is positive and nothing is divided by the number of terms. With one
                // term only k = 0 remains, and every result equals b[0].
                direct += b[k] * std::polar(1.0, 2.0 * c.piValue * j * k / c.n);
            }
            // Rounding adds up with the terms, so the bound grows with them: 501 terms may be off
            // by 5.01e-10.
            EXPECT_LT(std::abs(x[j] - direct), 1e-12 * c.terms) << c.terms << " terms, n " << c.n << ", j " << j;
        }
    }
}

TEST(FourierTransform, RefusesLengthsThatAreNotPowersOfTwo) {
    // Six is not a power of two: the call must report false and leave the data as it was.
    std::vector<std::complex<double>> a(6, 1.0);
    EXPECT_FALSE(fourierTransform(a, false));
    EXPECT_EQ(a[0], std::complex<double>(1.0));
    std::vector<std::complex<double>> b(4, 1.0);
    ASSERT_TRUE(fourierTransform(b, false));
    // Four ones add up to 4 in the first result and cancel in the second, so this direction
    // applies no factor of 1/4.
    EXPECT_NEAR(std::abs(b[0] - 4.0), 0.0, 1e-15);
    EXPECT_NEAR(std::abs(b[1]), 0.0, 1e-15);
}

// ---------------------------------------------------------------- quadrature

// P[0] = x, P[1] = degree d, P[2] counts the evaluations.
float power_counted(float* P) {
    // The integrand's only way to report back is the parameter array. The count stays exact in a
    // float, as no rule here takes more than 32 evaluations.
    P[2] += 1.0f;
    const int d = static_cast<int>(P[1]);
    float v = 1.0f;
    // Repeated multiplication gives 1 for degree 0 at any abscissa, zero included.
    for (int i = 0; i < d; ++i) v *= P[0];
    return v;
}

TEST(GaussLegendre, EveryOrderIsExactUpToDegreeTwoNMinusOneWithNEvaluations) {
    const float a = -0.3f;
    const float b = 1.7f;
    for (int order : {3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 32}) {
        // An n-point Gauss rule has n nodes and n weights free, which fixes 2n conditions: order 3
        // is exact to degree 5, order 32 to degree 63.
        for (int d = 0; d <= 2 * order - 1; ++d) {
            std::array<float, 3> P = {0.0f, static_cast<float>(d), 0.0f};
            // The integrals below are all positive, so a result left at -1 cannot pass.
            float result = -1.0f;
            gaussLegendreIntegral(a, b, P.data(), power_counted, order, result);
            // Degree 1 gives (1.7^2 - 0.3^2) / 2 = 1.4. At degree 63 the integral is near 9e12,
            // which is why the tolerance is mainly relative; the absolute part covers the small
            // values.
            const double exact = (std::pow(1.7, d + 1) - std::pow(-0.3, d + 1)) / (d + 1);
            EXPECT_NEAR(result, exact, 1e-5 * std::fabs(exact) + 1e-6)
                << "order " << order << " degree " << d;
            EXPECT_EQ(P[2], static_cast<float>(order)) << "order " << order;
        }
    }
}

TEST(GaussLegendre, DegreeTwoNIsNotExactForLowOrders) {
    // The rule of order n is the n-point Gauss rule, not a higher one: x^(2n) on
    // [-1, 1] misses by 2^(2n+1) (n!)^4 / ((2n+1) ((2n)!)^2).
    struct Case {
        int order;
        double error;
    };
    // For order 3 the formula gives 128 * 1296 / (7 * 518400) = 0.0457143.
    for (const Case& c : {Case{3, 0.045714286}, Case{4, 0.011609977}, Case{5, 0.0029318125}}) {
        std::array<float, 3> P = {0.0f, static_cast<float>(2 * c.order), 0.0f};
        float result = 0.0f;
        gaussLegendreIntegral(-1.0f, 1.0f, P.data(), power_counted, c.order, result);
        const double exact = 2.0 / (2 * c.order + 1);
        // The difference is signed: x^(2n) has a positive derivative of order 2n, so the Gauss
        // rule falls short of the integral. For order 3 it yields 0.24 against 2/7.
        EXPECT_NEAR(exact - result, c.error, 1e-3 * c.error) << "order " << c.order;
    }
}

TEST(GaussLegendre, OrderOutsideTheTableGivesZeroWithoutEvaluating) {
    // Orders between the supported ones are refused as well as those beyond the ends; none is
    // rounded to a neighbour.
    for (int order : {11, 0, -3, 1, 2, 13, 31, 64}) {
        std::array<float, 3> P = {0.0f, 0.0f, 0.0f};
        // The integrand is 1 here and its integral 1, so a zero can come neither from a quadrature
        // nor from a result left at 5.
        float result = 5.0f;
        gaussLegendreIntegral(0.0f, 1.0f, P.data(), power_counted, order, result);
        EXPECT_EQ(result, 0.0f) << "order " << order;
        EXPECT_EQ(P[2], 0.0f) << "order " << order;
    }
}

TEST(GaussLegendre, ReversedLimitsChangeTheSign) {
    std::array<float, 3> P = {0.0f, 1.0f, 0.0f};
    float result = 0.0f;
    gaussLegendreIntegral(1.0f, 0.0f, P.data(), power_counted, 8, result);
    EXPECT_NEAR(result, -0.5f, 1e-6f);
}

TEST(GaussLegendre, PublishedNodesOfOrdersThreeAndThirtyTwo) {
    GaussRule r3;
    ASSERT_TRUE(gaussRule(3, r3));
    EXPECT_NEAR(r3.nodes[0], 0.7745967f, 1e-7f);
    EXPECT_NEAR(r3.weights[0], 0.5555556f, 1e-7f);
    // An odd order has a node at zero, whose weight is held apart in centre. The weights add up to
    // the length of [-1, 1]: 2 * 0.5555556 + 0.8888889 = 2.
    EXPECT_NEAR(r3.centre, 0.8888889f, 1e-7f);
    GaussRule r32;
    ASSERT_TRUE(gaussRule(32, r32));
    // The nodes lie symmetrically about zero, so only the 16 positive ones are stored, in
    // ascending order.
    ASSERT_EQ(r32.nodes.size(), 16u);
    EXPECT_NEAR(r32.nodes.front(), 0.04830766f, 1e-8f);
    EXPECT_NEAR(r32.nodes.back(), 0.9972639f, 1e-7f);
    GaussRule none;
    EXPECT_FALSE(gaussRule(11, none));
}

// ---------------------------------------------------------------- spline

TEST(NaturalSpline, CollinearPointsGiveConstantSlopeAndNoCurvature) {
    const std::vector<float> X = {0.0f, 1.0f, 3.5f};
    const std::vector<float> Y = {1.0f, 3.0f, 8.0f};  // slope 2
    // B holds a slope for each knot, while C and D hold one coefficient for each interval, hence
    // one element fewer.
    std::vector<float> B(3), C(2), D(2);
    ASSERT_TRUE(naturalSpline(X, Y, 3, B, C, D));
    for (float b : B) EXPECT_NEAR(b, 2.0f, 1e-5f);
    for (float c : C) EXPECT_NEAR(c, 0.0f, 1e-5f);
    for (float d : D) EXPECT_NEAR(d, 0.0f, 1e-5f);
    // The line continues beyond the knots.
    float s = 0.0f;
    float ds = 0.0f;
    // From the last knot the line gives 8 + 2 * 1.5 = 11; below the first knot, at -1, it gives 1
    // - 2 = -1.
    evaluateSpline(X, Y, B, C, D, 3, 5.0f, s, ds);
    EXPECT_NEAR(s, 11.0f, 1e-4f);
    EXPECT_NEAR(ds, 2.0f, 1e-5f);
    evaluateSpline(X, Y, B, C, D, 3, -1.0f, s, ds);
    EXPECT_NEAR(s, -1.0f, 1e-4f);
}

TEST(NaturalSpline, TwoPointsGiveTheStraightLine) {
    const std::vector<float> X = {2.0f, 4.0f};
    const std::vector<float> Y = {1.0f, -3.0f};
    std::vector<float> B(2), C(1), D(1);
    ASSERT_TRUE(naturalSpline(X, Y, 2, B, C, D));
    EXPECT_FLOAT_EQ(B[0], -2.0f);
    EXPECT_FLOAT_EQ(B[1], -2.0f);
    EXPECT_NEAR(C[0], 0.0f, 1e-6f);
    EXPECT_NEAR(D[0], 0.0f, 1e-6f);
}

TEST(NaturalSpline, NaturalSplineIsTwiceContinuouslyDifferentiableWithFreeEnds) {
    const std::vector<float> X = {0.0f, 0.3f, 1.1f, 1.5f, 2.6f, 3.0f, 4.2f};
    std::vector<float> Y;
    // This function has second derivative 0.4 at x = 0, so a vanishing C[0] comes from the free
    // end condition and not from the data.
    for (float x : X) Y.push_back(std::sin(x) + 0.2f * x * x);
    const int n = static_cast<int>(X.size());
    std::vector<float> B(X.size()), C(X.size() - 1), D(X.size() - 1);
    ASSERT_TRUE(naturalSpline(X, Y, n, B, C, D));
    const float tol = 2e-4f;
    EXPECT_NEAR(C[0], 0.0f, tol);  // s''(X(1)) = 2 C(1)
    for (int i = 0; i + 1 < n; ++i) {
        const float h = X[i + 1] - X[i];
        // With h the width of the interval, each cubic must arrive at the next knot with that
        // knot's ordinate, slope and curvature. B has an entry for the last knot too, so the slope
        // can be compared there; C has none, so the last curvature is compared with zero instead.
        EXPECT_NEAR(Y[i] + B[i] * h + C[i] * h * h + D[i] * h * h * h, Y[i + 1], tol) << i;
        EXPECT_NEAR(B[i] + 2 * C[i] * h + 3 * D[i] * h * h, B[i + 1], tol) << i;
        const float curv_end = 2 * C[i] + 6 * D[i] * h;
        if (i + 2 < n) {
            EXPECT_NEAR(curv_end, 2 * C[i + 1], tol) << i;
        } else {
            EXPECT_NEAR(curv_end, 0.0f, tol);  // s''(X(N)) = 0
        }
    }
}

TEST(EvaluateSpline, KnotsReturnTheirOrdinates) {
    const std::vector<float> X = {0.0f, 0.3f, 1.1f, 1.5f, 2.6f, 3.0f, 4.2f};
    const std::vector<float> Y = {0.1f, -0.7f, 0.37f, 2.9f, 1.3f, 1.3f, -4.0f};
    const int n = static_cast<int>(X.size());
    std::vector<float> B(X.size()), C(X.size() - 1), D(X.size() - 1);
    ASSERT_TRUE(naturalSpline(X, Y, n, B, C, D));
    for (int i = 0; i < n; ++i) {
        float s = 0.0f;
        float ds = 0.0f;
        evaluateSpline(X, Y, B, C, D, n, X[i], s, ds);
        EXPECT_NEAR(s, Y[i], 1e-5f) << i;
        // X(1) and the first bisection midpoint, X(4), end the search as the left
        // end of their interval: exact ordinate and slope.
        if (i == 0 || i == 3) {
            EXPECT_EQ(s, Y[i]) << i;
            EXPECT_EQ(ds, B[i]) << i;
        }
    }
}

TEST(NaturalSpline, RefusesArraysShorterThanN) {
    const std::vector<float> X = {0.0f, 1.0f, 2.0f};
    const std::vector<float> Y = {0.0f, 1.0f, 4.0f};
    // The sevens mark the arrays: a refused call must not have written to B.
    std::vector<float> B(3, 7.0f), C(1, 7.0f), D(2, 7.0f);
    EXPECT_FALSE(naturalSpline(X, Y, 3, B, C, D));  // C holds 1 < N - 1
    EXPECT_EQ(B[0], 7.0f);
    // Here X and Y themselves are too short, with three knots for n = 4. The evaluation makes the
    // same check and sets both outputs to zero.
    EXPECT_FALSE(naturalSpline(X, Y, 4, B, C, D));
    float s = 1.0f;
    float ds = 1.0f;
    evaluateSpline(X, Y, B, C, D, 4, 0.5f, s, ds);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(ds, 0.0f);
}

// ---------------------------------------------------------------- root finder

// Functions of P[0] with an evaluation counter in P[1]; the abscissa slot can
// also be P[2] (see the K case below).
float sq_minus_two(float* P) {
    P[1] += 1.0f;
    return P[0] * P[0] - 2.0f;
}
float two_minus_sq(float* P) {
    P[1] += 1.0f;
    return 2.0f - P[0] * P[0];
}
float sq_plus_one(float* P) {
    P[1] += 1.0f;
    return P[0] * P[0] + 1.0f;
}
float step_at_third(float* P) {  // changes sign but has no zero
    P[1] += 1.0f;
    return P[0] < 0.3f ? -1.0f : 1.0f;
}
float linear_half(float* P) {
    P[1] += 1.0f;
    return P[0] - 0.5f;
}
float cubic_in_third_slot(float* P) {
    P[1] += 1.0f;
    return P[2] * P[2] * P[2] - 8.0f;
}

TEST(FalsePositionRoot, ResultsAndNumberOfEvaluations) {
    struct Case {
        const char* name;
        ParamFunc f;
        float x1, x2;
        int k;
        float xacc;
        float expected;
        float tol;
        int evaluations;  // -1: not checked
    };
    // The slot k counts from 1, so k = 3 moves P[2]. For linear_half the ends give -0.5 and 0.5,
    // the first interpolated point is exactly 0.5, and the search ends after 3 evaluations.
    // Without a sign change only the two ends are evaluated and 1.5 * 2 = 3 is returned. With an
    // accuracy of zero the step function uses the two ends and 30 iterations, 32 evaluations in
    // all.
    const Case cases[] = {
        {"root below zero side first", sq_minus_two, 1.0f, 2.0f, 1, 1e-6f, 1.4142136f, 2e-6f, -1},
        {"root positive side first", two_minus_sq, 1.0f, 2.0f, 1, 1e-6f, 1.4142136f, 2e-6f, -1},
        {"abscissa in P(3)", cubic_in_third_slot, 1.0f, 3.0f, 3, 1e-6f, 2.0f, 2e-6f, -1},
        {"exact zero stops at once", linear_half, 0.0f, 1.0f, 1, 1e-9f, 0.5f, 0.0f, 3},
        {"not bracketed: 1.5 X2", sq_plus_one, 1.0f, 2.0f, 1, 1e-6f, 3.0f, 0.0f, 2},
        {"no convergence: 0.66 X1", step_at_third, 0.1f, 0.9f, 1, 0.0f, 0.66f * 0.1f, 0.0f, 32},
    };
    for (const Case& c : cases) {
        // A fresh array for each case starts the evaluation counter in P[1] at zero.
        std::array<float, 3> P = {0.0f, 0.0f, 0.0f};
        const float r = falsePositionRoot(c.f, c.x1, c.x2, P.data(), c.k, c.xacc);
        // A zero tolerance asks for the identical float, as the fallback values are plain products
        // of the limits.
        if (c.tol == 0.0f) {
            EXPECT_EQ(r, c.expected) << c.name;
        } else {
            EXPECT_NEAR(r, c.expected, c.tol) << c.name;
        }
        if (c.evaluations >= 0) {
            EXPECT_EQ(P[1], static_cast<float>(c.evaluations)) << c.name;
        }
    }
}

// ---------------------------------------------------------------- geometricSpacingResidual

TEST(GeometricSpacing, GeometricSeriesLessTarget) {
    struct Case {
        float g, target, count, expected;
    };
    // The residual is the sum of (1 + g)^i over count terms, less the target: g = 0.25 with 4
    // terms gives 1 + 1.25 + 1.5625 + 1.953125 - 3 = 2.765625. The count is cut to a whole number:
    // 1.9 means one term, and 1 - 1 = 0.
    for (const Case& c : {Case{1.0f, 7.0f, 3.0f, 0.0f}, Case{0.5f, 0.0f, 2.0f, 2.5f},
                          Case{0.1f, 1.0f, 1.9f, 0.0f}, Case{0.25f, 3.0f, 4.0f, 2.765625f}}) {
        std::array<float, 3> P = {c.g, c.target, c.count};
        EXPECT_NEAR(geometricSpacingResidual(P.data()), c.expected, 1e-5f) << c.g << " " << c.count;
    }
}

TEST(GeometricSpacing, GeometricSpacingWithoutGrowthFallsBackToOnePointFiveX2) {
    // Ten spacings filling exactly ten initial spacings: the residual is positive
    // at both ends of the first bracket, so the root finder returns 1.5 X2 and
    // the progression factor shows as 1.00063.
    const float g = 1.3335f * 0.00031622f;
    // P[0] is only a slot that the root finder fills with the trial g; the target and the count
    // follow it.
    std::array<float, 3> P = {0.0f, 10.0f, 10.0f};
    const float root = falsePositionRoot(geometricSpacingResidual, g / 1.3335f, g, P.data(), 1, 0.00001f);
    EXPECT_EQ(root, 1.5f * g);
    EXPECT_NEAR(1.0f + root, 1.00063f, 5e-6f);
}

TEST(GeometricSpacing, RootFinderSolvesAGrowingSpacing) {
    // Ten steps spanning twenty initial spacings.
    std::array<float, 3> P = {0.0f, 20.0f, 10.0f};
    // The limits bracket the root: the series sums to about 10.46 at 0.01 and to 25.96 at 0.2,
    // either side of 20.
    const float g = falsePositionRoot(geometricSpacingResidual, 0.01f, 0.2f, P.data(), 1, 0.00001f);
    const double sum = (std::pow(1.0 + g, 10) - 1.0) / g;
    EXPECT_NEAR(sum, 20.0, 1e-3);
}

// ---------------------------------------------------------------- uniformDeviate

TEST(UniformDeviate, SeedMinusOneGivesTheReferenceSequence) {
    // Values of the generator for the seed -1, from an independent
    // implementation with the same integer and single-precision arithmetic.
    const float expected[] = {0.390042484f, 0.171148404f, 0.642383873f,
                              0.868852258f, 0.170567036f, 0.693357766f};
    RandomState state;
    int seed = -1;
    // Equality is exact because the expected values were formed in the same arithmetic; a change
    // in the order of operations could break it.
    for (float e : expected) EXPECT_EQ(uniformDeviate(state, seed), e);
    // Starting the sequence sets the caller's seed to 1, so that later calls with the same
    // variable continue it.
    EXPECT_EQ(seed, 1);
}

TEST(UniformDeviate, MinusOneRestartsTheIdenticalSequence) {
    RandomState state;
    int seed = -1;
    std::vector<float> first;
    for (int i = 0; i < 500; ++i) first.push_back(uniformDeviate(state, seed));
    seed = -1;
    for (int i = 0; i < 500; ++i) EXPECT_EQ(uniformDeviate(state, seed), first[i]) << i;
    // Zero or a positive value continues the sequence instead of restarting it.
    int zero = 0;
    // This is draw 501 since the restart. It is compared below with draw 501 of a fresh state that
    // never saw the zero.
    const float next = uniformDeviate(state, zero);
    EXPECT_EQ(zero, 0);
    RandomState fresh;
    int again = -1;
    for (int i = 0; i < 500; ++i) uniformDeviate(fresh, again);
    EXPECT_EQ(uniformDeviate(fresh, again), next);
}

TEST(UniformDeviate, OtherSeedGivesAnotherSequence) {
    // Each sequence lives in its own state, so drawing from the two in turn must not disturb
    // either.
    RandomState a;
    RandomState b;
    int ia = -1;
    int ib = -7;
    const float expected[] = {0.509894371f, 0.966016889f, 0.511723399f};
    for (float e : expected) {
        EXPECT_NE(uniformDeviate(a, ia), e);
        EXPECT_EQ(uniformDeviate(b, ib), e);
    }
}

TEST(UniformDeviate, ValuesLieInTheUnitIntervalAndFillIt) {
    RandomState state;
    int seed = -1;
    std::array<int, 10> bins{};
    const int draws = 1000000;
    for (int i = 0; i < draws; ++i) {
        const float v = uniformDeviate(state, seed);
        ASSERT_GE(v, 0.0f);
        // This must hold before the bin is computed, since a value of 1 would index past the tenth
        // bin. The largest float below 1, times 10, rounds to 9.999999 and stays in the last one.
        ASSERT_LT(v, 1.0f);
        ++bins[static_cast<std::size_t>(v * 10.0f)];
    }
    // The count in a bin has a standard deviation of sqrt(1000000 * 0.1 * 0.9) = 300, so 1500
    // allows five of them. The seed is fixed, so the counts are the same on every run.
    for (int count : bins) EXPECT_NEAR(count, draws / 10, 1500);
}

TEST(UniformDeviate, FirstCallOfAFreshStateInitialisesWhateverTheSeed) {
    // The state has never been used: the first draw starts from the seed even
    // when it is not negative, and a large positive seed keeps the table index
    // in range.
    for (int start : {0, 5, 54773, 100000, 2147483647}) {
        RandomState state;
        int seed = start;
        for (int i = 0; i < 1000; ++i) {
            const float v = uniformDeviate(state, seed);
            ASSERT_TRUE(std::isfinite(v)) << start;
        }
        // A seed of 1 afterwards shows that the start took place, even for the seeds 0 and
        // 2147483647.
        EXPECT_EQ(seed, 1) << start;
    }
    RandomState lowest;
    // The lowest int is written as a difference because 2147483648 does not fit an int. It has no
    // positive counterpart, so simply negating such a seed would overflow.
    int seed = -2147483647 - 1;
    const float v = uniformDeviate(lowest, seed);
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
}

}  // namespace
}  // namespace kaldo
