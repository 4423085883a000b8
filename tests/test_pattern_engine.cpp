// The pattern engine in process: its single-precision sums against
// double-precision sums written here, and the same numbers on any number of
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "store/record.hpp"
#include "store/units.hpp"
#include "tests/element_records.hpp"

namespace {

using kaldo::Record;
namespace pt = kaldo::pattern;
using Complex = std::complex<double>;

constexpr double PI = 3.141592653589793;

using kaldo::testing::element;

// The field of the elements as stored, in double precision, about the
// centre the engine uses (a shift of the origin turns only the phase), with
// the steering phases -(r . u0) and the element pattern max(0, p . u)^Q.
Complex referenceField(const std::vector<Record>& el, const pt::PreparedArray& a, const pt::Vec3d& u,
                       const pt::Vec3d* steer) {
  Complex f = 0;
  for (const Record& r : el) {
    const double x = static_cast<double>(r.X) - a.centre.x, y = static_cast<double>(r.Y) - a.centre.y,
                 z = static_cast<double>(r.Z) - a.centre.z;
    Complex w(r.Are, r.Aim);
    if (steer) w *= std::polar(1.0, -(x * steer->x + y * steer->y + z * steer->z));
    double g = 1;
    if (!a.pattern.isotropic) {
      const double d = r.M[kaldo::mix(3, 1)] * u.x + r.M[kaldo::mix(3, 2)] * u.y + r.M[kaldo::mix(3, 3)] * u.z;
      g = d > 0 ? std::pow(d, a.pattern.q) : 0.0;
    }
    f += w * g * std::polar(1.0, x * u.x + y * u.y + z * u.z);
  }
  return f;
}

// Directions spread over the whole sphere (a Fibonacci lattice).
pt::Directions sphereDirections(int count) {
  pt::Directions d;
  for (int i = 0; i < count; ++i) {
    const double z = 1 - (2.0 * i + 1) / count, s = std::sqrt(1 - z * z), phi = i * 2.399963229728653;
    d.add({s * std::cos(phi), s * std::sin(phi), z});
  }
  return d;
}

struct ArrayCase {
  std::string name;
  std::vector<Record> elements;
  pt::ElementPattern model;
  bool steered;
};

std::vector<ArrayCase> arrayCases() {
  std::vector<ArrayCase> cases;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uni(-1, 1);
  {  // a flat grid, half a wavelength apart, tapered
    ArrayCase c{"grid 48 x 40", {}, {}, true};
    for (int j = 0; j < 40; ++j)
      for (int i = 0; i < 48; ++i)
        c.elements.push_back(element((i - 23.5) * PI, (j - 19.5) * PI, 0, 0.2 + std::cos(0.03 * i) * std::cos(0.04 * j)));
    cases.push_back(c);
  }
  {  // a cylinder, every element pointing out, cos^1.5
    ArrayCase c{"cylinder", {}, {false, 1.5}, true};
    const double radius = 40;
    for (int j = 0; j < 30; ++j)
      for (int i = 0; i < 60; ++i) {
        const double az = i * 2 * PI / 60;
        c.elements.push_back(element(radius * std::cos(az), radius * std::sin(az), (j - 14.5) * PI,
                                     std::polar(1.0, uni(rng)),
                                     kaldo::orientationOf(static_cast<float>(az), 1.5707964f, 0)));
      }
    cases.push_back(c);
  }
  {  // a cloud ten thousand radians across, elements pointing every way, cos^0.5
    ArrayCase c{"cloud", {}, {false, 0.5}, false};
    for (int n = 0; n < 500; ++n)
      c.elements.push_back(element(5e3 * uni(rng), 5e3 * uni(rng), 5e3 * uni(rng), Complex(uni(rng), uni(rng)),
                                   kaldo::orientationOf(static_cast<float>(3 * uni(rng)),
                                                        static_cast<float>(1.5 * uni(rng) + 1.5), 0)));
    cases.push_back(c);
  }
  {  // phases of a million radians, cos^3
    ArrayCase c{"far apart", {}, {false, 3}, false};
    for (int n = 0; n < 64; ++n) c.elements.push_back(element(1e6 * uni(rng), 1e6 * uni(rng), 0, 1.0));
    cases.push_back(c);
  }
  return cases;
}

double largestPosition(const pt::PreparedArray& a) {
  double r = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    r = std::max({r, std::fabs(static_cast<double>(a.x[i])), std::fabs(static_cast<double>(a.y[i])),
                  std::fabs(static_cast<double>(a.z[i]))});
  return r;
}

// The single-precision field stays within its stated bound of the double sum:
// |dF| <= sum |w| (1e-6 + 1e-8 R), R the largest coordinate about the centre in
// radians (the phase r . u formed in single precision is off by a few 1e-9 R).
TEST(PatternEngine, FieldIsWithinItsBoundOfADoublePrecisionSum) {
  const pt::Vec3d steer = pt::directionOf(0.5, 0.7);
  for (const auto& c : arrayCases()) {
    SCOPED_TRACE(c.name);
    const pt::PreparedArray a = pt::prepareArray(c.elements, c.model, c.steered ? &steer : nullptr);
    const pt::Directions dirs = sphereDirections(777);
    const auto field = pt::arrayField(a, dirs, 4);
    double sumAbs = 0;
    for (const Record& r : c.elements) sumAbs += std::hypot(r.Are, r.Aim);
    const double bound = sumAbs * (1e-6 + 1e-8 * largestPosition(a));
    double worst = 0;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
      const pt::Vec3d u{dirs.x[i], dirs.y[i], dirs.z[i]};
      const Complex ref = referenceField(c.elements, a, u, c.steered ? &steer : nullptr);
      worst = std::max(worst, std::abs(field[i] / a.weightScale - ref));
    }
    EXPECT_LE(worst, bound) << "worst " << worst / sumAbs << " of sum |w|";
    char text[96];
    std::snprintf(text, sizeof text, "%.3g of sum |w|, R %.3g", worst / sumAbs, largestPosition(a));
    RecordProperty(c.name, text);
  }
}

// Bit for bit the same fields and pair sums on 1, 2, 7 and 15 threads.
TEST(PatternEngine, SameNumbersOnAnyThreadCount) {
  for (const auto& c : arrayCases()) {
    SCOPED_TRACE(c.name);
    const pt::PreparedArray a = pt::prepareArray(c.elements, c.model, nullptr);
    const pt::Directions dirs = sphereDirections(3001);
    const auto one = pt::arrayField(a, dirs, 1);
    const double pairs = pt::pairSum(a, 1);
    for (int threads : {2, 7, 15}) {
      const auto many = pt::arrayField(a, dirs, threads);
      ASSERT_EQ(many.size(), one.size());
      EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(Complex)), 0) << threads << " threads";
      const double p = pt::pairSum(a, threads);
      EXPECT_EQ(std::memcmp(&p, &pairs, sizeof p), 0) << threads << " threads";
    }
  }
}

// The vector sine, cosine and power against the library functions in double
// precision: the accuracy the manual states.
TEST(PatternEngine, VectorMathHoldsItsStatedAccuracy) {
  struct Range {
    double limit, bound;
  };
  std::mt19937 rng(3);
  for (const Range r : {Range{4, 2e-7}, Range{1000, 1.7e-7}, Range{3.9e4, 2.2e-7}, Range{1e6, 2e-6}}) {
    std::uniform_real_distribution<double> uni(-r.limit, r.limit);
    std::vector<float> x(100000), s(x.size()), c(x.size());
    for (float& v : x) v = static_cast<float>(uni(rng));
    pt::kernels::sinCos(x.data(), x.size(), s.data(), c.data());
    double worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
      worst = std::max({worst, std::fabs(s[i] - std::sin(static_cast<double>(x[i]))),
                        std::fabs(c[i] - std::cos(static_cast<double>(x[i])))});
    EXPECT_LE(worst, r.bound) << "angles within " << r.limit;
  }
  std::uniform_real_distribution<double> unit(-0.2, 1);
  std::vector<float> d(100000), p(d.size());
  for (float& v : d) v = static_cast<float>(unit(rng));
  for (float q : {0.0f, 0.25f, 1.0f, 1.5f, 7.75f, 100.5f}) {
    pt::kernels::powerOf(d.data(), d.size(), q, p.data());
    double worst = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
      const double ref = d[i] > 0 ? std::pow(static_cast<double>(d[i]), static_cast<double>(q)) : 0.0;
      worst = std::max(worst, std::fabs(p[i] - ref) / std::max(ref, 1e-30));
      if (d[i] <= 0) {
        EXPECT_EQ(p[i], 0.0f);
      }
    }
    EXPECT_LE(worst, q > 64 ? 1e-5 : q > 2 ? 1e-6 : 4e-7) << "cos^" << q;
  }
}

}  // namespace

namespace {

// (1 / 4 pi) times the integral of |F|^2 for isotropic elements, in double
// precision: the sum over every pair of Re(w_m w_n*) sin(r_mn) / r_mn.
double referencePairSum(const std::vector<Record>& el, const pt::Vec3d* steer) {
  std::vector<Complex> w;
  for (const Record& r : el) {
    Complex a(r.Are, r.Aim);
    if (steer) a *= std::polar(1.0, -(r.X * steer->x + r.Y * steer->y + r.Z * steer->z));
    w.push_back(a);
  }
  double sum = 0;
  for (std::size_t m = 0; m < el.size(); ++m)
    for (std::size_t n = 0; n < el.size(); ++n) {
      const double d = std::sqrt(std::pow(double{el[m].X} - el[n].X, 2) + std::pow(double{el[m].Y} - el[n].Y, 2) +
                                 std::pow(double{el[m].Z} - el[n].Z, 2));
      sum += (w[m] * std::conj(w[n])).real() * (d < 1e-12 ? 1.0 : std::sin(d) / d);
    }
  return sum;
}

// Planar lattices (rectangular, with holes, triangular, wide) take their
// directivity from the lattice's lags: it agrees with the double-precision
// pair sum, and the peak is where the beam was steered.
TEST(PatternEngine, DirectivityOfPlanarLatticesMatchesThePairSum) {
  struct Case {
    std::string name;
    std::vector<Record> elements;
    double steerTheta, steerPhi;
  };
  std::vector<Case> cases;
  {
    Case c{"tapered 20 x 16, 0.5 wavelength", {}, 20, 30};
    for (int j = 0; j < 16; ++j)
      for (int i = 0; i < 20; ++i)
        c.elements.push_back(element((i - 9.5) * PI, (j - 7.5) * PI, 0, 0.3 + std::sin(PI * (i + 0.5) / 20)));
    cases.push_back(c);
  }
  {
    Case c{"triangular, 0.6 x 0.52 wavelength", {}, 35, -60};
    for (int j = 0; j < 14; ++j)
      for (int i = 0; i < 14; ++i)
        c.elements.push_back(element((i + 0.5 * (j % 2) - 7) * 1.2 * PI, (j - 7) * 1.04 * PI, 0, 1.0));
    cases.push_back(c);
  }
  {
    Case c{"12 x 12 with holes, 0.8 wavelength", {}, 10, 0};
    for (int j = 0; j < 12; ++j)
      for (int i = 0; i < 12; ++i)
        if ((i * 7 + j * 3) % 5 != 0) c.elements.push_back(element((i - 5.5) * 1.6 * PI, (j - 5.5) * 1.6 * PI, 0, 1.0));
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pt::Vec3d steer = pt::directionOf(c.steerTheta * PI / 180, c.steerPhi * PI / 180);
    const pt::PreparedArray a = pt::prepareArray(c.elements, {}, &steer);
    ASSERT_TRUE(a.onGrid() && a.grid.lattice);
    const pt::DirectivityResult d = pt::directivity(a, {}, 4, pt::DIRECTIVITY_BUDGET);
    ASSERT_TRUE(d.radiates);
    EXPECT_TRUE(d.pairs);
    EXPECT_GT(pt::dot(d.peak, steer), std::cos(0.01 * PI / 180));
    const double peak = std::norm(referenceField(c.elements, a, d.peak, &steer));
    const double ref = 10 * std::log10(peak / referencePairSum(c.elements, &steer));
    EXPECT_NEAR(d.dbi, ref, 1e-4);
  }
}

}  // namespace
