// The directivity of a few cos^Q elements pointing different ways, Q small:
// |F|^2 has a kink (for Q = 0 a step) along every element's horizon, which a
// rule for smooth integrands converges to slowly.  Checked against a
// reference written here that integrates each pair of elements over the lune
// where both radiate, by tanh-sinh quadrature in coordinates whose meridians
// are the two horizons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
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

struct V {
  double x, y, z;
};
V operator*(double s, const V& v) { return {s * v.x, s * v.y, s * v.z}; }
V operator+(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dotOf(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V crossOf(const V& a, const V& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V unit(const V& v) { return (1 / std::sqrt(dotOf(v, v))) * v; }

V pointingOf(const Record& r) {
  return unit({r.M[kaldo::mix(3, 1)], r.M[kaldo::mix(3, 2)], r.M[kaldo::mix(3, 3)]});
}
V positionOf(const Record& r) { return {r.X, r.Y, r.Z}; }

// Tanh-sinh nodes and weights on [a, b], step h in t over |t| <= 4.
void tanhSinh(double a, double b, double h, std::vector<double>& x, std::vector<double>& w) {
  x.clear();
  w.clear();
  const double mid = 0.5 * (a + b), half = 0.5 * (b - a);
  for (double t = -4; t <= 4 + 1e-12; t += h) {
    const double s = 0.5 * PI * std::sinh(t), c = std::cosh(s);
    const double xi = std::tanh(s), wi = 0.5 * PI * std::cosh(t) / (c * c);
    // Nodes that round onto an end point carry nothing the integrand has.
    if (std::fabs(xi) >= 1) continue;
    x.push_back(mid + half * xi);
    w.push_back(half * h * wi);
  }
}

// The integral over the sphere of max(0, pa.u)^q max(0, pb.u)^q exp(j d.u).
// About the axis c = pa x pb, with pa and pb on its equator at azimuths 0 and
// phiB, pa.u = sin(theta) cos(phi) and pb.u = sin(theta) cos(phi - phiB): both
// radiate on the lune between the meridians phiB - pi/2 and pi/2.
Complex luneIntegral(const V& pa, const V& pb, double q, const V& d, double h) {
  V c = crossOf(pa, pb);
  if (dotOf(c, c) < 1e-24) {
    if (dotOf(pa, pb) < 0) return 0;  // back to back: no direction sees both
    c = crossOf(pa, std::fabs(pa.x) < 0.9 ? V{1, 0, 0} : V{0, 1, 0});
  }
  c = unit(c);
  const V e1 = pa, e2 = unit(crossOf(c, e1));
  const double phiB = std::atan2(dotOf(pb, e2), dotOf(pb, e1));
  const double lo = std::max(-PI / 2, phiB - PI / 2), hi = std::min(PI / 2, phiB + PI / 2);
  if (!(hi > lo)) return 0;
  std::vector<double> th, wt, ph, wp;
  tanhSinh(0, PI, h, th, wt);
  tanhSinh(lo, hi, h, ph, wp);
  Complex sum = 0;
  for (std::size_t i = 0; i < th.size(); ++i) {
    const double st = std::sin(th[i]), ct = std::cos(th[i]);
    Complex ring = 0;
    for (std::size_t j = 0; j < ph.size(); ++j) {
      const V u = ct * c + st * (std::cos(ph[j]) * e1 + std::sin(ph[j]) * e2);
      const double ga = std::cos(ph[j]), gb = std::cos(ph[j] - phiB);
      const double g = q == 0 ? 1.0 : std::pow(std::max(0.0, ga) * std::max(0.0, gb), q);
      ring += wp[j] * g * std::polar(1.0, dotOf(d, u));
    }
    sum += wt[i] * std::pow(st, 2 * q + 1) * ring;
  }
  return sum;
}

// (1 / 4 pi) times the integral of |F|^2, pair by pair.
double referenceMeanPower(const std::vector<Record>& el, double q, double h) {
  double total = 0;
  for (const Record& m : el)
    for (const Record& n : el) {
      const Complex wm(m.Are, m.Aim), wn(n.Are, n.Aim);
      const V d = positionOf(m) + (-1.0) * positionOf(n);
      total += (wm * std::conj(wn) * luneIntegral(pointingOf(m), pointingOf(n), q, d, h)).real();
    }
  return total / (4 * PI);
}

double referencePower(const std::vector<Record>& el, double q, const pt::Vec3d& u) {
  Complex f = 0;
  const V uu{u.x, u.y, u.z};
  for (const Record& r : el) {
    const double g = std::max(0.0, dotOf(pointingOf(r), uu));
    f += Complex(r.Are, r.Aim) * (q == 0 ? (g > 0 ? 1.0 : 0.0) : std::pow(g, q)) *
         std::polar(1.0, dotOf(positionOf(r), uu));
  }
  return std::norm(f);
}

// Four elements a wavelength or so apart, pointing up, along +x, tilted and
// along -y, with unequal excitations.
std::vector<Record> fourElements() {
  using kaldo::testing::element;
  return {element(0, 0, 0, 1.0, kaldo::identity3()),
          element(4.1, 0.3, 1.2, Complex(0.8, 0.3), kaldo::orientationOf(0.0f, 1.5707964f, 0)),
          element(-1.7, 3.9, -0.6, Complex(0.2, -0.9), kaldo::orientationOf(1.0f, 2.0f, 0.5f)),
          element(2.2, -3.1, 2.8, Complex(-0.6, 0.5), kaldo::orientationOf(-1.5707964f, 1.5707964f, 0))};
}

// The reference converges: halving its step changes it by less than 1e-9.
TEST(DirectivityKinks, TheLuneReferenceConverges) {
  const auto el = fourElements();
  for (double q : {0.0, 0.1, 0.5}) {
    const double coarse = referenceMeanPower(el, q, 1.0 / 16), fine = referenceMeanPower(el, q, 1.0 / 32);
    EXPECT_NEAR(coarse / fine, 1.0, 1e-9) << "cos^" << q;
  }
  // Textbook values: over the upper hemisphere, cos(theta)^(2q) integrates
  // to 2 pi / (2q + 1), and exp(j d cos(theta)) to 2 pi (exp(j d) - 1) / (j d).
  const V up{0, 0, 1};
  EXPECT_NEAR(luneIntegral(up, up, 0, {0, 0, 0}, 1.0 / 16).real(), 2 * PI, 1e-10);
  const Complex lifted = luneIntegral(up, up, 0, {0, 0, 3.7}, 1.0 / 16);
  const Complex exact = 2 * PI * (std::polar(1.0, 3.7) - 1.0) / Complex(0, 3.7);
  EXPECT_NEAR(std::abs(lifted - exact), 0, 1e-10);
  EXPECT_NEAR(luneIntegral(up, up, 0.5, {0, 0, 0}, 1.0 / 16).real(), PI, 1e-10);
}

// The engine's directivity of the four elements for Q from 0 to 0.5 (and one
// larger Q) agrees with the lune reference to 0.001 dB at its own peak, the
// mean power to 1e-4; a rule over the whole sphere was 0.07 dB off.
TEST(DirectivityKinks, FourElementsPointingDifferentWaysConverge) {
  const auto el = fourElements();
  for (double q : {0.0, 0.1, 0.25, 0.5, 1.5}) {
    SCOPED_TRACE("cos^" + std::to_string(q));
    const pt::PreparedArray a = pt::prepareArray(el, {false, q}, nullptr);
    const pt::DirectivityResult d = pt::directivity(a, {}, 4, pt::DIRECTIVITY_BUDGET);
    ASSERT_TRUE(d.radiates);
    EXPECT_FALSE(d.approximate);
    const double mean = referenceMeanPower(el, q, 1.0 / 32);
    const double peak = referencePower(el, q, d.peak);
    EXPECT_NEAR(d.meanPower / (a.weightScale * a.weightScale) / mean, 1.0, 1e-4);
    EXPECT_NEAR(d.dbi, 10 * std::log10(peak / mean), 0.001);
    // The peak is above every point of a one-degree search of the sphere.
    double best = 0;
    for (int i = 0; i <= 180; ++i)
      for (int j = 0; j < 360; ++j)
        best = std::max(best, referencePower(el, q, pt::directionOf(i * PI / 180, j * PI / 180)));
    EXPECT_GE(peak, best * (1 - 1e-4));
    // The same bits on any number of threads.
    for (int threads : {1, 7}) {
      const pt::DirectivityResult other = pt::directivity(a, {}, threads, pt::DIRECTIVITY_BUDGET);
      EXPECT_EQ(other.meanPower, d.meanPower) << threads << " threads";
      EXPECT_EQ(other.dbi, d.dbi) << threads << " threads";
    }
  }
}

}  // namespace
