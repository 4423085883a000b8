// The scan: the onset of grating lobes from the reciprocal lattice, the
// directivity at every scan angle against a double-precision pair sum, the
// scan loss of a large aperture against cos(theta), and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

using kaldo::Record;
using kaldo::pattern::Vec3d;

namespace {

constexpr double PI = 3.141592653589793;

std::vector<Record> grid(int n, double spacingWavelengths) {
  std::vector<Record> el;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      Record r;
      r.X = static_cast<float>((i - 0.5 * (n - 1)) * 2 * PI * spacingWavelengths);
      r.Y = static_cast<float>((j - 0.5 * (n - 1)) * 2 * PI * spacingWavelengths);
      r.Are = 1;
      r.M = kaldo::identity3();
      el.push_back(r);
    }
  return el;
}

TEST(Scan, GratingLobesEnterWhereTheReciprocalLatticeSays) {
  // Square lattices (a1, a2 in wavelengths): in the plane phi 0 a lobe enters
  // at sin(theta) = 1 / d - 1; in the diagonal plane of a 0.7 wavelength
  // lattice none does; a lattice a wavelength or more apart has one at
  // broadside.  A triangular lattice of 0.6 wavelengths between rows (its
  // rows 0.6 apart, elements 1 apart in a row, offset by half): along the
  // rows 1 / 1 - 1 = 0, across them 1 / 0.6 - 1.
  struct Case {
    double a1[2], a2[2], phi, onset;
  };
  const std::vector<Case> cases = {
      {{0.7, 0}, {0, 0.7}, 0, std::asin(1 / 0.7 - 1) * 180 / PI},
      {{0.7, 0}, {0, 0.7}, 90, std::asin(1 / 0.7 - 1) * 180 / PI},
      {{0.7, 0}, {0, 0.7}, 45, NAN},
      {{0.5, 0}, {0, 0.5}, 0, NAN},
      {{1.2, 0}, {0, 0.5}, 0, 0},
      {{1.0, 0}, {0.5, 0.6}, 90, std::asin(1 / 0.6 - 1) * 180 / PI},
  };
  for (const auto& c : cases) {
    const double a1[2] = {c.a1[0] * 2 * PI, c.a1[1] * 2 * PI}, a2[2] = {c.a2[0] * 2 * PI, c.a2[1] * 2 * PI};
    const double got = kaldo::pattern::gratingOnsetDeg(a1, a2, c.phi);
    if (std::isnan(c.onset)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      EXPECT_NEAR(got, c.onset, 1e-9) << c.phi;
    }
  }
}

// The directivity of isotropic elements steered to u in double precision:
// the beam's |F|^2 over the pair sum of the steered weights.
double referenceDbi(const std::vector<Record>& el, const Vec3d& u) {
  double top = 0, mean = 0;
  for (const auto& r : el) top += std::hypot(r.Are, r.Aim);
  for (const auto& m : el)
    for (const auto& n : el) {
      const double dx = m.X - n.X, dy = m.Y - n.Y, dz = m.Z - n.Z;
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      mean += m.Are * n.Are * std::cos(dx * u.x + dy * u.y + dz * u.z) * (d < 1e-9 ? 1 : std::sin(d) / d);
    }
  return 10 * std::log10(top * top / mean);
}

TEST(Scan, EveryScanAnglesDirectivityIsThePairSums) {
  const std::vector<Record> el = grid(8, 0.6);
  const kaldo::pattern::ElementPattern iso;
  auto prepare = [&](const Vec3d& u) { return kaldo::pattern::prepareArray(el, iso, &u); };
  const auto lattice = kaldo::pattern::prepareArray(el, iso, nullptr);
  const std::vector<double> thetas = {0, 15, 30, 45, 60}, phis = {0, 30};
  const auto r = kaldo::pattern::scanArray(prepare, lattice, thetas, phis, 0.5, 4);
  ASSERT_EQ(r.points.size(), 10u);
  ASSERT_TRUE(r.lattice);
  const double broadside = referenceDbi(el, {0, 0, 1});
  EXPECT_NEAR(r.broadside.directivityDbi, broadside, 0.01);
  for (const auto& p : r.points) {
    SCOPED_TRACE(std::to_string(p.thetaDeg) + ", " + std::to_string(p.phiDeg));
    const double d = referenceDbi(el, kaldo::pattern::cutDirection(p.thetaDeg, p.phiDeg));
    // Past the grating lobe's onset the beam found may be the lobe, higher: at least as high.
    if (p.gratingLobe) {
      EXPECT_GE(p.directivityDbi, d - 0.01);
    } else {
      EXPECT_NEAR(p.directivityDbi, d, 0.01);
      EXPECT_NEAR(p.scanLossDb, broadside - d, 0.02);
    }
  }
  EXPECT_NEAR(r.onsetDeg[0], std::asin(1 / 0.6 - 1) * 180 / PI, 1e-4);
}

TEST(Scan, ALargeAperturesScanLossIsItsProjection) {
  // 40 x 40 isotropic elements half a wavelength apart: the directivity falls
  // as the projected aperture, 10 log10(cos theta).
  const std::vector<Record> el = grid(40, 0.5);
  const kaldo::pattern::ElementPattern iso;
  auto prepare = [&](const Vec3d& u) { return kaldo::pattern::prepareArray(el, iso, &u); };
  const auto r = kaldo::pattern::scanArray(prepare, kaldo::pattern::prepareArray(el, iso, nullptr), {20, 40, 50}, {0, 45}, 1, 8);
  for (const auto& p : r.points) EXPECT_NEAR(p.scanLossDb, -10 * std::log10(std::cos(p.thetaDeg * PI / 180)), 0.25) << p.thetaDeg;
}

TEST(Scan, TheCommandLineTabulatesAndRefuses) {
  const auto dir = kaldo::testing::freshDirectory("scan");
  kaldo::testing::writeElements(dir / "g.kel", grid(10, 0.7));
  const auto run = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, {"scan", "g.kel", "--theta", "0:40:20", "--phi", "0", "-o", "s.svg"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* shown : {"Scan of g.kel: 100 elements, isotropic elements", "Grating lobes in the plane phi 0: the first enters at theta 25.38",
                            "  40.00    0.00", "yes"})
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
  EXPECT_NE(kaldo::testing::readFile(dir / "s.svg").find("scan loss, dB"), std::string::npos);
  const auto json = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, {"scan", "g.kel", "--theta", "10", "--phi", "0", "--json"});
  EXPECT_NE(json.out.find("\"grating_onset\": [{\"phi_deg\": 0.000000, \"theta_deg\": 25.376"), std::string::npos) << json.out;
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--theta", "0:100:5"}, {"--theta", "10:0:5"}, {"--step", "0"}}) {
    std::vector<std::string> args = {"scan", "g.kel"};
    args.insert(args.end(), bad.begin(), bad.end());
    EXPECT_EQ(kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, args).status, 2) << bad[1];
  }
}

}  // namespace
