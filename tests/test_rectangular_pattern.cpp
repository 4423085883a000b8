// Radiation patterns of generated arrays, computed from the element file that a
// whole run of kaldo leaves: positions are phase radians, so the array factor
// in the direction u = sin(theta) along an axis is AF(u) = sum A_n exp(i X_n u).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;

constexpr double kPi = std::numbers::pi;
constexpr double kWavenumber1GHz = 0.5323447;  // radians per inch
constexpr double kSpacing = 5.9;               // inches, just under half a wavelength at 1 GHz

struct Element {
  double x, y;
  std::complex<double> a;
};

// Runs kaldo with the keyboard lines given and returns the elements of the file
// it wrote.
std::vector<Element> elementsOfRun(const std::string& tag, const std::string& file, const std::string& keyboard) {
  fs::path dir = freshDirectory(tag);
  std::istringstream kb(keyboard);
  std::ostringstream con, err;
  EXPECT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  std::string bytes = readFile(dir / file);
  fs::remove_all(dir);
  std::vector<Element> els;
  for (size_t r = 68; r + 68 <= bytes.size(); r += 68) {
    float w[5];
    std::memcpy(w, bytes.data() + r, sizeof w);
    els.push_back({w[0], w[1], {w[3], w[4]}});
  }
  return els;
}

// |AF| along X (alongX) or Y through the main beam, sampled over one period of
// the inter-element phase, 0 .. pi.
struct Pattern {
  double peak = 0;
  std::vector<double> sidelobesDb;  // every local maximum beyond the first null
};

Pattern scan(const std::vector<Element>& els, bool alongX) {
  const int samples = 20000;
  const double umax = kPi / (kWavenumber1GHz * kSpacing);
  std::vector<double> v(samples + 1);
  for (int i = 0; i <= samples; ++i) {
    const double u = umax * i / samples;
    std::complex<double> s = 0;
    for (const Element& e : els) s += e.a * std::polar(1.0, (alongX ? e.x : e.y) * u);
    v[static_cast<size_t>(i)] = std::abs(s);
  }
  Pattern p;
  p.peak = v[0];
  size_t i = 1;
  while (i < v.size() - 1 && !(v[i] <= v[i - 1] && v[i] <= v[i + 1])) ++i;  // first null
  for (++i; i < v.size(); ++i) {
    const bool last = i == v.size() - 1;  // |AF| is symmetric about pi
    if (v[i] > v[i - 1] && (last || v[i] >= v[i + 1])) p.sidelobesDb.push_back(20.0 * std::log10(v[i] / p.peak));
  }
  return p;
}

void expectEquiripple(const Pattern& p, double sll, const std::string& what) {
  ASSERT_FALSE(p.sidelobesDb.empty()) << what;
  for (double s : p.sidelobesDb) EXPECT_NEAR(s, -sll, 0.02) << what;
}

std::string lineRun(int n, const char* amplitudeAnswers) {
  return "0\nline.kel\n1\nyes\n1\nad,re," + std::to_string(n) + "\n0 0\n1\n1 " + std::to_string(kSpacing) +
         "\n1\n" + amplitudeAnswers + "0\nex\n0\nex\nno\n";
}

// A 1 x N Chebyshev array is the Dolph-Chebyshev array: every sidelobe at the
// level typed.
TEST(ArrayFactor, ChebyshevLineHasItsSidelobesAtTheLevelTyped) {
  struct Case {
    int n;
    const char* answers;
    double sll;
  } cases[] = {{16, "7\n25\n", 25}, {15, "7\n-30\n", 30}, {40, "7\n40\n", 40}};
  for (const auto& k : cases) {
    auto els = elementsOfRun("cheb", "line.kel", lineRun(k.n, k.answers));
    ASSERT_EQ(els.size(), static_cast<size_t>(k.n));
    Pattern p = scan(els, false);
    expectEquiripple(p, k.sll, "N = " + std::to_string(k.n));
    EXPECT_EQ(p.sidelobesDb.size(), static_cast<size_t>((k.n - 1) / 2)) << k.n;
  }
}

// The classical Taylor n-bar line source (Taylor 1955), written out here from
// its textbook form, normalised to 1 at the centre.
double classicalTaylor(double sll, int nbar, double x) {
  const double r = std::pow(10.0, sll / 20.0);
  const double a = std::acosh(r) / kPi;
  const double sigma2 = nbar * nbar / (a * a + (nbar - 0.5) * (nbar - 0.5));
  auto fact = [](int k) { return std::tgamma(k + 1.0); };
  auto coefficient = [&](int m) {
    double p = 1;
    for (int n = 1; n < nbar; ++n) p *= 1.0 - m * m / (sigma2 * (a * a + (n - 0.5) * (n - 0.5)));
    return fact(nbar - 1) * fact(nbar - 1) / (fact(nbar - 1 + m) * fact(nbar - 1 - m)) * p;
  };
  auto g = [&](double t) {
    double s = 1;
    for (int m = 1; m < nbar; ++m) s += 2.0 * coefficient(m) * std::cos(2.0 * kPi * m * t);
    return s;
  };
  return g(x) / g(0);
}

// A point-sampled Taylor array carries the Taylor n-bar taper at the centres of
// its equal cells, and its pattern has the near sidelobes close to the level.
TEST(ArrayFactor, PointSampledTaylorLineIsTheClassicalTaper) {
  const int n = 24;
  auto els = elementsOfRun("taylor", "line.kel", lineRun(n, "3\n30\n5\n"));
  ASSERT_EQ(els.size(), static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double x = (i + 0.5) / n - 0.5;
    EXPECT_NEAR(std::abs(els[static_cast<size_t>(i)].a), classicalTaylor(30, 5, x), 2e-6) << i;
    EXPECT_NEAR(els[static_cast<size_t>(i)].y, kWavenumber1GHz * kSpacing * (i - (n - 1) / 2.0), 1e-4) << i;
  }
  Pattern p = scan(els, false);
  ASSERT_GE(p.sidelobesDb.size(), 4u);
  for (size_t i = 0; i < p.sidelobesDb.size(); ++i) EXPECT_LT(p.sidelobesDb[i], -29.0) << i;
  EXPECT_GT(p.sidelobesDb[0], -31.0);  // the near sidelobes sit at the level
  EXPECT_LT(p.sidelobesDb.back(), -35.0);  // and the far ones fall away
}

// The square grid's pattern is T(x0 cos(psi_x/2) cos(psi_y/2)): in both principal
// planes every sidelobe lies at the level typed.
TEST(ArrayFactor, SquareGridHasItsPrincipalPlaneSidelobesAtTheLevelTyped) {
  for (int ns : {8, 9}) {
    const std::string kb = "0\ngrid.kel\n1\nyes\n1\nad,sq," + std::to_string(ns * ns) + "\n0 0\n" +
                           std::to_string(kSpacing) + " " + std::to_string(kSpacing) + "\n25\nno\nex\n0\nex\nno\n";
    auto els = elementsOfRun("grid", "grid.kel", kb);
    ASSERT_EQ(els.size(), static_cast<size_t>(ns * ns));
    expectEquiripple(scan(els, true), 25, "X, NS = " + std::to_string(ns));
    expectEquiripple(scan(els, false), 25, "Y, NS = " + std::to_string(ns));
  }
}

}  // namespace
