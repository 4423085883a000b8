// Tolerance trials of polarised elements: short dipoles turned different
// ways, their trials' powers (the whole field, and the co-polar parts of
// linear and circular references) against a direct double-precision sum of
// the same trials' vector fields; the same numbers on any thread count; and
// the command line, whose nominal cut with zero errors is the pattern's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "pattern/random_draws.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

using kaldo::Record;
using kaldo::pattern::FieldPart;
using kaldo::pattern::Polarisation;
using kaldo::pattern::PolarisedElement;
using kaldo::pattern::Vec3d;
using C = std::complex<double>;

namespace {

constexpr double PI = 3.141592653589793;

struct V3 {
  double x, y, z;
};
V3 cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot3(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// An element at (x, y, z) phase radians whose x and y axes are the given
// unit vectors.
Record element(double x, double y, double z, C w, V3 ax, V3 ay) {
  Record r;
  r.X = static_cast<float>(x);
  r.Y = static_cast<float>(y);
  r.Z = static_cast<float>(z);
  r.Are = static_cast<float>(w.real());
  r.Aim = static_cast<float>(w.imag());
  const V3 az = cross(ax, ay);
  const V3 axes[3] = {ax, ay, az};
  for (int i = 1; i <= 3; ++i) {
    r.M[kaldo::mix(i, 1)] = static_cast<float>(axes[i - 1].x);
    r.M[kaldo::mix(i, 2)] = static_cast<float>(axes[i - 1].y);
    r.M[kaldo::mix(i, 3)] = static_cast<float>(axes[i - 1].z);
  }
  return r;
}

// Nine elements on a 3 x 3 grid at 0.6 wavelengths, tapered, their axes
// turned about z by different angles and one of them tilted; models: dipole:x
// for most, dipole:y for the rest.
struct Array {
  std::vector<Record> el;
  std::vector<int> modelOf;
  std::vector<PolarisedElement> models;
};
Array dipoles() {
  Array a;
  PolarisedElement x, y;
  x.kind = PolarisedElement::Kind::DipoleX;
  y.kind = PolarisedElement::Kind::DipoleY;
  a.models = {x, y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const int n = 3 * j + i;
      const double turn = (n % 3) * 0.5;  // 0, 28.6 and 57.3 degrees about z
      V3 ax{std::cos(turn), std::sin(turn), 0}, ay{-std::sin(turn), std::cos(turn), 0};
      if (n == 4) {
        ax = {0, 0.6, 0.8};
        ay = {1, 0, 0};
      }
      a.el.push_back(element((i - 1) * 1.2 * PI, (j - 1) * 1.2 * PI, 0.1 * n, std::polar(0.6 + 0.1 * i + 0.05 * j, 0.2 * n),
                             ax, ay));
      a.modelOf.push_back(n % 4 == 1 ? 1 : 0);
    }
  return a;
}

// The weights and positions of trial t as the tolerance draws them: element by
// element its amplitude, phase, three position and failure deviates.
struct Trial {
  std::vector<C> w;
  std::vector<V3> r;
};
Trial drawn(const std::vector<Record>& el, const kaldo::pattern::ToleranceErrors& e, std::uint64_t seed, int t) {
  kaldo::pattern::RandomDraws d(seed, static_cast<std::uint64_t>(t) + 1);
  Trial out;
  for (const Record& r : el) {
    const double amp = d.normal() * e.ampSigmaDb, ph = d.normal() * e.phaseSigmaDeg * PI / 180;
    const double dx = d.normal() * e.positionSigma, dy = d.normal() * e.positionSigma, dz = d.normal() * e.positionSigma;
    const bool failed = d.uniform() < e.failProbability;
    out.w.push_back(failed ? 0.0 : C(r.Are, r.Aim) * std::polar(std::pow(10.0, amp / 20), ph));
    out.r.push_back({r.X + dx, r.Y + dy, r.Z + dz});
  }
  return out;
}
Trial nominalOf(const std::vector<Record>& el) {
  Trial out;
  for (const Record& r : el) {
    out.w.emplace_back(r.Are, r.Aim);
    out.r.push_back({r.X, r.Y, r.Z});
  }
  return out;
}

// The power of a trial towards u: the short dipole along axis a radiates
// a - (a . u) u; the field summed in double precision and its part taken
// from the spherical unit vectors.
double referencePower(const Array& a, const Trial& t, const V3& u, FieldPart part, Polarisation pol) {
  C f[3] = {0, 0, 0};
  for (std::size_t n = 0; n < a.el.size(); ++n) {
    const Record& r = a.el[n];
    const int row = a.modelOf[n] == 0 ? 1 : 2;
    const V3 axis{r.M[kaldo::mix(row, 1)], r.M[kaldo::mix(row, 2)], r.M[kaldo::mix(row, 3)]};
    const double along = dot3(axis, u);
    const C k = t.w[n] * std::polar(1.0, dot3(t.r[n], u));
    f[0] += k * (axis.x - along * u.x);
    f[1] += k * (axis.y - along * u.y);
    f[2] += k * (axis.z - along * u.z);
  }
  const double theta = std::acos(std::clamp(u.z, -1.0, 1.0)), phi = std::atan2(u.y, u.x);
  const V3 th{std::cos(theta) * std::cos(phi), std::cos(theta) * std::sin(phi), -std::sin(theta)};
  const V3 ph{-std::sin(phi), std::cos(phi), 0};
  const C et = f[0] * th.x + f[1] * th.y + f[2] * th.z, ep = f[0] * ph.x + f[1] * ph.y;
  if (part == FieldPart::Total) return std::norm(et) + std::norm(ep);
  const C j(0, 1);
  switch (pol) {
    case Polarisation::X: return std::norm(std::cos(phi) * et - std::sin(phi) * ep);
    case Polarisation::Y: return std::norm(std::sin(phi) * et + std::cos(phi) * ep);
    case Polarisation::Rhcp: return std::norm(et + j * ep) / 2;
    case Polarisation::Lhcp: return std::norm(et - j * ep) / 2;
  }
  return 0;
}

// The direction of a cut's sample k.
V3 sampleDirection(const kaldo::pattern::CutFigures& f, std::size_t k) {
  const Vec3d u = f.path.direction(-180.0 + static_cast<double>(k) * f.stepDeg);
  return {u.x, u.y, u.z};
}

TEST(PolarisedTolerance, TrialPowersAgreeWithADoublePrecisionVectorSum) {
  // Three trials, so that the mean and the largest (the 100th percentile) of
  // each sample are three references' mean and largest; with and without
  // position errors (one product for all trials, or each on its own).  Powers
  // are compared as ratios to the nominal cut's highest sample, which the
  // tolerance's own reference (the nominal peak) cancels from.
  const Array a = dipoles();
  struct Case {
    FieldPart part;
    Polarisation pol;
    double position;
  };
  for (const Case c : {Case{FieldPart::Total, Polarisation::X, 0}, Case{FieldPart::Co, Polarisation::X, 0},
                       Case{FieldPart::Co, Polarisation::Y, 0}, Case{FieldPart::Co, Polarisation::Rhcp, 0},
                       Case{FieldPart::Total, Polarisation::X, 0.3}, Case{FieldPart::Co, Polarisation::Lhcp, 0.3}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.part)) + " " + std::to_string(static_cast<int>(c.pol)) + " position " +
                 std::to_string(c.position));
    kaldo::pattern::ToleranceVector v{a.models, a.modelOf, c.pol, c.part};
    kaldo::pattern::ToleranceErrors e;
    e.ampSigmaDb = 1.5;
    e.phaseSigmaDeg = 20;
    e.positionSigma = c.position;
    e.failProbability = 0.1;
    kaldo::pattern::ToleranceSettings s;
    s.trials = 3;
    s.seed = 5;
    s.percentile = 100;
    s.directivity = false;
    const auto r = kaldo::pattern::runTolerance(a.el, v, {{false, 30}, {true, 50}}, 3, e, s, 4);
    EXPECT_EQ(r.matrixProduct, c.position == 0);
    const Trial nominal = nominalOf(a.el);
    std::vector<Trial> trials;
    for (int t = 0; t < 3; ++t) trials.push_back(drawn(a.el, e, 5, t));
    for (const auto& cut : r.cuts) {
      const std::size_t top = static_cast<std::size_t>(
          std::max_element(cut.nominalPower.begin(), cut.nominalPower.end()) - cut.nominalPower.begin());
      const double refTop = referencePower(a, nominal, sampleDirection(cut.nominal, top), c.part, c.pol);
      ASSERT_GT(refTop, 0);
      double worst = 0;
      for (std::size_t k = 0; k < cut.nominalPower.size(); ++k) {
        const V3 u = sampleDirection(cut.nominal, k);
        const double n = referencePower(a, nominal, u, c.part, c.pol) / refTop;
        double mean = 0, most = 0;
        for (const Trial& t : trials) {
          const double p = referencePower(a, t, u, c.part, c.pol) / refTop;
          mean += p / 3;
          most = std::max(most, p);
        }
        const double scale = cut.nominalPower[top];
        worst = std::max({worst, std::fabs(cut.nominalPower[k] / scale - n), std::fabs(cut.meanPower[k] / scale - mean),
                          std::fabs(cut.envelopePower[k] / scale - most)});
      }
      // Single-precision sums of nine elements, powers up to a few times the
      // nominal peak.
      EXPECT_LT(worst, 2e-5);
    }
  }
}

TEST(PolarisedTolerance, TheSameSeedGivesTheSameNumbersOnAnyThreadCount) {
  // 81 elements of the turned dipoles, 40 trials, whose chunks of directions
  // are shared out unevenly among 3 and 8 threads.
  Array a;
  const Array cell = dipoles();
  a.models = cell.models;
  for (int b = 0; b < 9; ++b)
    for (std::size_t n = 0; n < cell.el.size(); ++n) {
      Record r = cell.el[n];
      r.X = static_cast<float>(r.X + (b % 3) * 3.6 * PI);
      r.Y = static_cast<float>(r.Y + (b / 3) * 3.6 * PI);
      a.el.push_back(r);
      a.modelOf.push_back(cell.modelOf[n]);
    }
  for (const double position : {0.0, 0.05}) {
    SCOPED_TRACE(position);
    const kaldo::pattern::ToleranceVector v{a.models, a.modelOf, Polarisation::Rhcp,
                                            position == 0 ? FieldPart::Total : FieldPart::Co};
    kaldo::pattern::ToleranceErrors e;
    e.ampSigmaDb = 0.5;
    e.phaseSigmaDeg = 4;
    e.positionSigma = position;
    e.failProbability = 0.02;
    kaldo::pattern::ToleranceSettings s;
    s.trials = position == 0 ? 40 : 6;
    std::vector<kaldo::pattern::ToleranceResult> runs;
    for (const int threads : {1, 3, 8})
      runs.push_back(kaldo::pattern::runTolerance(a.el, v, {{false, 0}, {true, 30}}, 2, e, s, threads));
    for (std::size_t k = 1; k < runs.size(); ++k) {
      EXPECT_EQ(runs[k].peakSidelobeDb, runs[0].peakSidelobeDb);
      EXPECT_EQ(runs[k].directivityLossDb, runs[0].directivityLossDb);
      EXPECT_EQ(runs[k].pointingErrorDeg, runs[0].pointingErrorDeg);
      EXPECT_EQ(runs[k].cuts[1].envelopePower, runs[0].cuts[1].envelopePower);
      EXPECT_EQ(runs[k].cuts[0].meanPower, runs[0].cuts[0].meanPower);
    }
  }
}

// The dB column of a printed table (the first number after the angle) by
// angle, from the line after the header that starts with the word given.
std::vector<std::pair<double, double>> tableOf(const std::string& out, const std::string& header) {
  std::vector<std::pair<double, double>> rows;
  std::istringstream in(out.substr(out.find(header)));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream l(line);
    double a, db;
    if (!(l >> a >> db)) break;
    rows.emplace_back(a, db);
  }
  return rows;
}

TEST(PolarisedTolerance, TheCommandTakesTheElementOptionsAndItsNominalCutIsThePatterns) {
  const auto dir = kaldo::testing::freshDirectory("tolerance-polarised");
  const Array a = dipoles();
  kaldo::testing::writeElements(dir / "turned.kel", a.el);
  const std::vector<std::string> cut = {"--phi", "30", "--step", "5", "--range", "-60,60"};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), cut.begin(), cut.end());
    return kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, args);
  };
  const auto pattern = run({"pattern", "turned.kel", "--element", "dipole:y", "--pol", "rhcp", "--no-directivity"});
  ASSERT_EQ(pattern.status, 0) << pattern.err;
  const auto tolerance = run({"tolerance", "turned.kel", "--element", "dipole:y", "--pol", "rhcp", "--trials", "2"});
  ASSERT_EQ(tolerance.status, 0) << tolerance.err;
  EXPECT_NE(tolerance.out.find("dipole:y elements (co-polar rhcp)"), std::string::npos) << tolerance.out;
  const auto p = tableOf(pattern.out, "  theta"), t = tableOf(tolerance.out, "  theta");
  ASSERT_EQ(p.size(), 25u) << pattern.out;
  ASSERT_EQ(t.size(), p.size()) << tolerance.out;
  for (std::size_t k = 0; k < p.size(); ++k) {
    SCOPED_TRACE(p[k].first);
    EXPECT_EQ(t[k].first, p[k].first);
    // Both relative to the main beam, printed to 0.01 dB.
    EXPECT_NEAR(t[k].second, p[k].second, 0.011);
  }
  // The whole field and the element map are taken too.
  const auto total = run({"tolerance", "turned.kel", "--element", "dipole:x", "--trials", "4", "--phase-sigma", "5"});
  ASSERT_EQ(total.status, 0) << total.err;
  EXPECT_NE(total.out.find("dipole:x elements (whole vector field)"), std::string::npos) << total.out;
  // The report's tolerance study takes them as well.
  const auto report = kaldo::testing::runProgram(
      KALDO_VIEW_BINARY, dir,
      {"report", "turned.kel", "-o", "r.html", "--element", "dipole:x", "--pol", "x", "--trials", "3", "--size", "32"});
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("3 tolerance trials"), std::string::npos) << report.out;
}

}  // namespace
