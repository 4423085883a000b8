// Tests of the linear-array designer and of the rectangular grid generator,
// driven through their dialogues with scripted answers.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "distributions/bayliss.hpp"
#include "distributions/taylor.hpp"
#include "generators/generators.hpp"
#include "generators/rectangular.hpp"
#include "input/fatal.hpp"
#include "session/context.hpp"
#include "tests/dialogue_harness.hpp"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct AxisRun {
  bool ok = false;
  std::vector<float> xi, a, phi, u;
  std::string console;
};

AxisRun runAxis(int n, const std::string& answers, const fs::path& dir = fs::temp_directory_path()) {
  std::istringstream kb(answers);
  std::ostringstream con;
  Ctx c(kb, con, dir);
  AxisRun r;
  r.xi.assign(static_cast<size_t>(n), -99.0f);
  r.a = r.phi = r.u = r.xi;
  r.ok = designLinearAxis(c, n, r.a, r.phi, r.xi, r.u);
  r.console = con.str();
  return r;
}

void expectValues(const char* what, const std::vector<float>& got, const std::vector<double>& want, double tol,
                  const std::string& name) {
  if (want.empty()) return;
  ASSERT_EQ(got.size(), want.size()) << name << " " << what;
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << name << " " << what << "(" << i + 1 << ")";
}

// Whole axes whose every value can be written down by hand.  Answers: spacing
// law and its questions, amplitude code and its questions, quadratic phase.
TEST(LinearAxis, AxesDerivedByHand) {
  const double h = std::sqrt(0.5) / 2.0;  // half the symmetrical Bratkovic centre gap s1^2/s2 = 1/sqrt2
  struct Case {
    const char* name;
    int n;
    const char* answers;
    std::vector<double> xi, a, phi, u;
    double tol;
  } cases[] = {
      {"uniform", 5, "1\n1\n0\n", {-2, -1, 0, 1, 2}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {-0.4, -0.2, 0, 0.2, 0.4}, 1e-6},
      {"uniform cells of 0.25", 4, "1\n1\n0\n", {-1.5, -0.5, 0.5, 1.5}, {}, {}, {-0.375, -0.125, 0.125, 0.375}, 1e-6},
      {"quadratic phase 2 pi at the ends", 11, "1\n1\n1\n", {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}, {},
       {kTwoPi, kTwoPi * 0.64, kTwoPi * 0.36, kTwoPi * 0.16, kTwoPi * 0.04, 0, kTwoPi * 0.04, kTwoPi * 0.16,
        kTwoPi * 0.36, kTwoPi * 0.64, kTwoPi},
       {}, 2e-6},
      // K = 0, Rs = 2 over the half of 4 elements: spacings 1, sqrt2, 2 outwards
      // from a centre gap of 1/sqrt2.
      {"symmetrical Bratkovic", 8, "2\n3\n2\n0\nyes\n1\n0\n",
       {-(h + 3 + std::sqrt(2.0)), -(h + 1 + std::sqrt(2.0)), -(h + 1), -h, h, h + 1, h + 1 + std::sqrt(2.0),
        h + 3 + std::sqrt(2.0)},
       {}, {}, {}, 1e-5},
      // n-bar = 1 is the uniform distribution: equal shares fall uniformly.
      {"uneven Taylor, n-bar 1", 6, "4\n30\n1\n1\n1\n0\n", {-2.5, -1.5, -0.5, 0.5, 1.5, 2.5}, {1, 1, 1, 1, 1, 1}, {},
       {}, 2e-4},
      // With every root on a null of the uniform array all coefficients are 1.
      {"zero-sampled Taylor, n-bar 1, odd", 7, "1\n4\n30\n1\n0\n", {}, {1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0},
       {}, 1e-6},
      {"zero-sampled Taylor, n-bar 1, even", 8, "1\n4\n30\n1\n0\n", {}, {1, 1, 1, 1, 1, 1, 1, 1},
       {0, 0, 0, 0, 0, 0, 0, 0}, {}, 1e-6},
      // The negative half of the odd difference distribution carries 180 degrees.
      {"point-sampled Bayliss, even", 6, "1\n5\n30\n4\n0\n", {}, {}, {kPi, kPi, kPi, 0, 0, 0}, {}, 1e-6},
      {"point-sampled Bayliss, odd", 5, "1\n5\n30\n4\n0\n", {}, {}, {kPi, kPi, 0, 0, 0}, {}, 1e-6},
      {"Chebyshev 20 dB", 5, "1\n7\n20\n0\n", {}, {0.5176, 0.8326, 1, 0.8326, 0.5176}, {0, 0, 0, 0, 0}, {}, 1e-4},
      {"Chebyshev of two", 2, "1\n7\n30\n0\n", {-0.5, 0.5}, {1, 1}, {0, 0}, {}, 1e-6},
      {"one element asks nothing", 1, "", {0}, {1}, {0}, {0}, 0},
  };
  for (const Case& k : cases) {
    AxisRun r = runAxis(k.n, k.answers);
    ASSERT_TRUE(r.ok) << k.name << "\n" << r.console;
    expectValues("xi", r.xi, k.xi, k.tol, k.name);
    expectValues("a", r.a, k.a, k.tol, k.name);
    expectValues("phi", r.phi, k.phi, k.tol, k.name);
    expectValues("u", r.u, k.u, k.tol, k.name);
  }
}

// The Bayliss centre element of an odd axis lies on the null of the
// distribution, and the two halves mirror each other.
TEST(LinearAxis, BaylissPointSamplingIsOdd) {
  AxisRun r = runAxis(7, "1\n5\n25\n3\n0\n");
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.a[3], 0.0f, 1e-7f);  // u = 0 up to the rounding of the cell arithmetic
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.a[static_cast<size_t>(i)], r.a[static_cast<size_t>(6 - i)]);
}

// The geometric law: spacings in a constant ratio whose sum is the width typed.
TEST(LinearAxis, GeometricSpacingsSpanTheWidth) {
  struct Case {
    const char* name;
    int n;
    const char* answers;
    double width;
    int uniform;  // spacings of 1 before the progression (outwards from one end)
    bool symmetric;
  } cases[] = {
      {"one-sided", 5, "3\nno\n0\n8\n1\n0\n", 8, 0, false},
      {"two uniform spacings first", 6, "3\nno\n2\n9\n1\n0\n", 9, 2, false},
      {"symmetrical, even", 6, "3\nyes\n9\n1\n0\n", 9, 0, true},
      {"symmetrical, odd", 7, "3\nyes\n10\n1\n0\n", 10, 0, true},
  };
  for (const auto& k : cases) {
    AxisRun r = runAxis(k.n, k.answers);
    ASSERT_TRUE(r.ok) << k.name;
    const auto n = static_cast<size_t>(k.n);
    EXPECT_NEAR(r.xi[n - 1] - r.xi[0], k.width, 2e-3) << k.name;
    std::vector<double> s;
    for (size_t i = 0; i + 1 < n; ++i) s.push_back(r.xi[i + 1] - r.xi[i]);
    if (k.symmetric) {
      for (size_t i = 0; i < n; ++i) EXPECT_NEAR(r.xi[i], -r.xi[n - 1 - i], 1e-5) << k.name;
      // the centre gap (odd: both gaps next to the centre element) is one spacing
      const size_t c = n / 2;
      EXPECT_NEAR(s[c - 1 + (n % 2)], 1.0, 1e-6) << k.name;
      if (n % 2 != 0) {
        EXPECT_NEAR(s[c - 1], 1.0, 1e-6) << k.name;
      }
      // outwards from the centre gap: q, q^2, ...
      const double q = s[c + (n % 2)];
      EXPECT_NEAR(s[c + (n % 2) + 1], q * q, 1e-4) << k.name;
    } else {
      for (int i = 0; i < k.uniform; ++i) EXPECT_NEAR(s[static_cast<size_t>(i)], 1.0, 1e-6) << k.name;
      const double q = s[static_cast<size_t>(k.uniform)];
      for (size_t i = static_cast<size_t>(k.uniform) + 1; i < s.size(); ++i) EXPECT_NEAR(s[i] / s[i - 1], q, 1e-5) << k.name;
    }
  }
}

// Geometric with no growth needed: the residual is positive at both ends of the
// first bracket, and the root finder's fallback 1.5 x 0.00042168 is the factor.
TEST(LinearAxis, GeometricFallbackFactor) {
  AxisRun r = runAxis(6, "3\nno\n0\n5\n1\n0\n");
  ASSERT_TRUE(r.ok);
  EXPECT_NE(r.console.find(" Geometric progression factor: 1.00063\n"), std::string::npos) << r.console;
  const double q = 1.0 + 1.5 * (1.3335 * 0.00031622);
  double p = 0, step = 1;
  std::vector<double> want{0};
  for (int i = 1; i < 6; ++i) {
    step *= q;
    p += step;
    want.push_back(p);
  }
  for (auto& w : want) w -= p / 2;
  expectValues("xi", r.xi, want, 1e-5, "fallback");
}

// Bratkovic K = 1 starts at the initial spacing and ends at Rs times it.
TEST(LinearAxis, BratkovicK1ReachesOneAndRs) {
  AxisRun r = runAxis(5, "2\n4\n2\n1\n1\n0\n");
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.xi[1] - r.xi[0], 1.0, 1e-5);
  EXPECT_NEAR(r.xi[4] - r.xi[3], 2.0, 1e-5);
  EXPECT_GT(r.xi[3] - r.xi[2], r.xi[2] - r.xi[1]);
}

// Uneven Taylor: with a total length of 10 spacings, element i sits where the
// running integral of the distribution reaches (i - 1/2)/n of the whole.
TEST(LinearAxis, UnevenTaylorTakesEqualShares) {
  const int n = 16;
  AxisRun r = runAxis(n, "4\n30\n5\n-10\n1\n0\n");
  ASSERT_TRUE(r.ok);
  TaylorBlock P{};
  std::vector<float> zn(4);
  taylorPatternZeros(30.0f, 5, zn);
  taylorCoefficients(5, zn, blockCoefficients(P));
  const double whole = taylorIntegral(5, blockCoefficients(P), 0.5f);
  for (int i = 0; i < n; ++i) {
    const double x = r.xi[static_cast<size_t>(i)] / 10.0;
    EXPECT_NEAR(taylorIntegral(5, blockCoefficients(P), static_cast<float>(x)) / whole, (i + 0.5) / n, 2e-4) << i;
  }
  // denser at the centre, where the distribution is largest
  EXPECT_LT(r.xi[8] - r.xi[7], r.xi[15] - r.xi[14]);
}

// The array factor sum c_i w^(i-1) of a zero-sampled axis vanishes at the moved
// zeros, w = exp(i 2 pi z / n).
TEST(LinearAxis, ZeroSampledAxesPutTheNullsWhereMoved) {
  auto af = [](const AxisRun& r, double psi) {
    std::complex<double> s = 0;
    for (size_t i = 0; i < r.a.size(); ++i) s += std::polar(static_cast<double>(r.a[i]), r.phi[i] + psi * static_cast<double>(i));
    return std::abs(s);
  };
  {
    const int n = 16;
    AxisRun r = runAxis(n, "1\n4\n30\n5\n0\n");
    ASSERT_TRUE(r.ok);
    std::vector<float> zn(4);
    taylorPatternZeros(30.0f, 5, zn);
    const double peak = af(r, 0);
    for (float z : zn) {
      EXPECT_LT(af(r, kTwoPi * z / n) / peak, 1e-6) << z;
      EXPECT_LT(af(r, -kTwoPi * z / n) / peak, 1e-6) << z;
    }
    EXPECT_GT(af(r, kTwoPi * 1.0 / n) / peak, 1e-3);  // the first uniform null has moved
    EXPECT_NEAR(af(r, kTwoPi * 5.0 / n) / peak, 0, 1e-6);  // n-bar stays
  }
  {
    const int n = 9;
    AxisRun r = runAxis(n, "1\n6\n25\n3\n0\n");
    ASSERT_TRUE(r.ok);
    std::vector<float> zn(2);
    baylissPatternZeros(25.0f, 3, zn);
    const double top = af(r, kTwoPi * 0.7 / n);
    EXPECT_LT(af(r, 0) / top, 1e-7);  // boresight null of the difference pattern
    for (float z : zn) EXPECT_LT(af(r, kTwoPi * z / n) / top, 1e-6) << z;
  }
}

// Long zero-sampled axes keep their accuracy: with n-bar = 1 every coefficient
// of the 1024-element polynomial is still 1.
TEST(LinearAxis, LongZeroSampledAxisStaysAccurate) {
  AxisRun r = runAxis(1024, "1\n4\n30\n1\n0\n");
  ASSERT_TRUE(r.ok);
  for (size_t i = 0; i < r.a.size(); ++i) {
    ASSERT_NEAR(r.a[i], 1.0f, 1e-5f) << i;
    ASSERT_NEAR(r.phi[i], 0.0f, 1e-5f) << i;
  }
}

// Area sampling takes each element's share of the aperture integral: the
// shares of cells that tile the aperture add up to 1.
TEST(LinearAxis, AreaSamplingSharesAddUpToOne) {
  AxisRun r = runAxis(8, "1\n2\n30\n5\n0\n");
  ASSERT_TRUE(r.ok);
  double sum = 0;
  for (float v : r.a) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-5);
  EXPECT_FLOAT_EQ(r.a[0], r.a[7]);
  EXPECT_GT(r.a[3], r.a[0]);
}

// Answers for which no axis can be designed are refused with a message, once
// every question of the axis is answered.
TEST(LinearAxis, RefusedAnswers) {
  struct Case {
    int n;
    const char* answers;
    const char* message;
  } cases[] = {
      {4, "5\n1\n0\n", " Axis Spacing must be 1, 2, 3 or 4\n"},
      {4, "0\n1\n0\n", " Axis Spacing must be 1, 2, 3 or 4\n"},
      {6, "2\n3\n2\n3\nno\n1\n0\n", " Constant K must be 0, 1 or 2\n"},
      {6, "2\n1.5\n2\n1\nno\n1\n0\n", " Frequency Ratio must be at least 2 for K = 1 or 2\n"},
      {6, "2\n1.9\n2\n2\nno\n1\n0\n", " Frequency Ratio must be at least 2 for K = 1 or 2\n"},
      {4, "2\n3\n2\n0\nyes\n1\n0\n", " Bratkovic spacing needs 3 elements, 6 if symmetrical\n"},
      {2, "2\n3\n2\n0\nno\n1\n0\n", " Bratkovic spacing needs 3 elements, 6 if symmetrical\n"},
      {5, "2\n3\n0.5\n1\n1\n0\n", " No Bratkovic spacing for this Rf, Rs and K\n"},
      {5, "2\n2\n2\n2\n1\n0\n", " No Bratkovic spacing for this Rf, Rs and K\n"},  // Rf = 2: U = 0
      {8, "4\n30\n5\n0\n1\n0\n", " Smallest spacing or Total Array Length must not be 0\n"},
      {8, "4\n30\n35\n1\n1\n0\n", " # of First Unchanged Zero must be 1 to 34\n"},
      {8, "4\n5\n20\n1\n1\n0\n", " Taylor distribution not positive on the aperture: no uneven spacing\n"},
      {8, "1\n3\n30\n0\n0\n", " # of First Unchanged Zero must be 1 to 34\n"},
      {8, "1\n6\n30\n35\n0\n", " # of First Unchanged Zero must be 1 to 34\n"},
  };
  for (const auto& k : cases) {
    AxisRun r = runAxis(k.n, k.answers);
    EXPECT_FALSE(r.ok) << k.answers;
    const std::string& con = r.console;
    const std::string msg = k.message;
    EXPECT_TRUE(con.size() >= msg.size() && con.compare(con.size() - msg.size(), msg.size(), msg) == 0)
        << k.answers << "\n" << con;
  }
}

// Coefficients of an external file: one complex value per element, after a
// count that must match the axis.
TEST(LinearAxis, ExternalCoefficientFile) {
  fs::path dir = testing::freshDirectory("coef");
  testing::writeFile(dir / "three.cof", "3 0.0\n(0.5,0.0)\n(0.0,1.0)\n(-1.0,0.0)\n");
  testing::writeFile(dir / "bad.cof", "3 0.0\n(0.5,0.0)\n0.0,1.0\n(-1.0,0.0)\n");

  AxisRun r = runAxis(3, "1\n8\nthree.cof\n0\n", dir);
  ASSERT_TRUE(r.ok) << r.console;
  expectValues("a", r.a, {0.5, 1, 1}, 1e-7, "file");
  expectValues("phi", r.phi, {0, kPi / 2, kPi}, 1e-6, "file");

  r = runAxis(4, "1\n8\nthree.cof\n0\n", dir);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.console.find(" Number of external elements:    3 Axis elements:    4\n"), std::string::npos) << r.console;

  EXPECT_THROW(runAxis(3, "1\n8\nmissing.cof\n0\n", dir), FatalError);
  try {
    runAxis(3, "1\n8\nbad.cof\n0\n", dir);
    ADD_FAILURE() << "an unreadable line must stop the run";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("the coefficient file \"bad.cof\", line 3"), std::string::npos) << e.what();
  }
  fs::remove_all(dir);
}

// The grid generator's own answers: the axis limit, an X count that does not
// fit, and a count that is not a multiple of NX; a refusal still asks every
// question of both axes.
TEST(RectangularArray, CountsOfTheGrid) {
  struct Case {
    int count;
    const char* answers;
    int done;
    int made;
    const char* message;
  } cases[] = {
      {10, "4\n1 1\n1\n1\n0\n1\n1\n0\n", 1, 8, ""},  // 4 x 2: the two left over are not made
      {20000, "20000\n1 1\n1\n1\n0\n", 0, 20000, " Limit of 16384 Elements on X or Y axis\n"},
      {20000, "1\n1 1\n1\n1\n0\n", 0, 20000, " Limit of 16384 Elements on X or Y axis\n"},
      {6, "7\n1 1\n1\n1\n0\n", 0, 6, " Number of Elements along X-axis must be 1 to      6\n"},
      {6, "0\n1 1\n", 0, 6, " Number of Elements along X-axis must be 1 to      6\n"},
      {6, "3\n1 1\n5\n1\n0\n1\n1\n0\n", 0, 6, " Axis Spacing must be 1, 2, 3 or 4\n"},
  };
  for (const auto& k : cases) {
    fs::path dir = testing::freshDirectory("rectangular-array");
    std::istringstream kb(k.answers);
    std::ostringstream con;
    Ctx c(kb, con, dir);
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    Record tmpl;
    int count = k.count, done = 0;
    rectangularArray(c, 0, count, tmpl, 0.0f, 0.0f, done, KALDO_TTP, 1);
    EXPECT_EQ(done, k.done) << k.answers;
    EXPECT_EQ(count, k.made) << k.answers;
    const std::string msg = k.message;
    const std::string got = con.str();
    EXPECT_TRUE(got.size() >= msg.size() && got.compare(got.size() - msg.size(), msg.size(), msg) == 0) << got;
    EXPECT_EQ(c.files.unit(KALDO_TTP).records(), k.done ? k.made + 1 : 0) << k.answers;
    c.files.close(KALDO_TTP, false);
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace kaldo
