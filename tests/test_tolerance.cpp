// Tolerance trials: the sidelobe floor of small errors against sigma^2 / (eta
// N), every trial's directivity and pointing against a double-precision
// reference with the same deviates, the same numbers on any thread count, and
// the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "pattern/random_draws.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

using kaldo::Record;
using kaldo::pattern::Vec3d;
using C = std::complex<double>;

namespace {

constexpr double PI = 3.141592653589793;

Record element(double x, double y, double a) {
  Record r;
  r.X = static_cast<float>(x);
  r.Y = static_cast<float>(y);
  r.Are = static_cast<float>(a);
  r.M = kaldo::identity3();
  return r;
}

// Dolph-Chebyshev weights of n elements at half-wavelength spacing, sidelobes
// db below the peak.
std::vector<double> chebyshev(int n, double db) {
  const double r = std::pow(10.0, db / 20), x0 = std::cosh(std::acosh(r) / (n - 1));
  auto T = [&](double x) {
    return std::fabs(x) <= 1 ? std::cos((n - 1) * std::acos(x))
                             : std::cosh((n - 1) * std::acosh(std::fabs(x))) * (x < 0 && (n - 1) % 2 ? -1 : 1);
  };
  std::vector<double> w(static_cast<std::size_t>(n));
  double top = 0;
  for (int m = 0; m < n; ++m) {
    C s = 0;
    for (int k = 0; k < n; ++k) s += T(x0 * std::cos(PI * k / n)) * std::polar(1.0, -2 * PI * k / n * (m - 0.5 * (n - 1)));
    w[static_cast<std::size_t>(m)] = s.real() / n;
    top = std::max(top, w[static_cast<std::size_t>(m)]);
  }
  for (double& v : w) v /= top;
  return w;
}

TEST(Tolerance, TheFloorOfSmallErrorsIsSigmaSquaredOverEtaN) {
  // A 256-element line with 60 dB sidelobes and errors whose floor, which
  // falls as 1 / N, lies 15 dB and more above them: away from the beam the
  // trials' mean is the floor.  Failures are few to a trial (1.3 of the 256):
  // their case takes 800 trials, 1000 failures in all, to bound their part of
  // the floor as tightly as the others'.
  constexpr int N = 256;
  const std::vector<double> w = chebyshev(N, 60);
  std::vector<Record> el;
  for (std::size_t i = 0; i < w.size(); ++i) el.push_back(element((static_cast<double>(i) - 0.5 * (N - 1)) * PI, 0, w[i]));
  double sum = 0, squares = 0;
  for (double v : w) {
    sum += v;
    squares += v * v;
  }
  const double eta = sum * sum / (N * squares);
  struct Case {
    double ampDb, phaseDeg, fail;
    int trials;
  };
  for (const Case c : {Case{0, 5, 0, 200}, Case{0.4, 3, 0, 200}, Case{0.2, 2, 0.005, 800}}) {
    SCOPED_TRACE(std::to_string(c.ampDb) + " dB, " + std::to_string(c.phaseDeg) + " deg, fail " + std::to_string(c.fail));
    kaldo::pattern::ToleranceErrors errors;
    errors.ampSigmaDb = c.ampDb;
    errors.phaseSigmaDeg = c.phaseDeg;
    errors.failProbability = c.fail;
    kaldo::pattern::ToleranceSettings settings;
    settings.trials = c.trials;
    settings.directivity = false;
    const kaldo::pattern::ElementPattern iso;
    const auto r = kaldo::pattern::runTolerance(el, iso, {{false, 0}}, 5, errors, settings, 8);
    const double amp = c.ampDb * std::log(10.0) / 20, phase = c.phaseDeg * PI / 180;
    const double sigma2 = amp * amp + phase * phase + c.fail / (1 - c.fail);
    const double expected = 10 * std::log10(sigma2 / (eta * N));
    EXPECT_NEAR(r.expectedFloorDb, expected, 1e-6);
    EXPECT_NEAR(r.measuredFloorDb, expected, 0.3);
    // The floor dominates: the median level of the trials' mean away from the
    // beam is the floor, 10 dB above the nominal sidelobes.
    const auto& cut = r.cuts[0];
    std::vector<double> away;
    for (std::size_t k = 0; k < cut.meanPower.size(); ++k) {
      const double angle = -180 + static_cast<double>(k) * cut.nominal.stepDeg;
      if (std::fabs(angle) > 10 && std::fabs(std::fabs(angle) - 180) > 10) away.push_back(10 * std::log10(cut.meanPower[k]));
    }
    EXPECT_NEAR(kaldo::pattern::percentileOf(away, 50), expected, 0.5);
    EXPECT_LT(cut.nominal.sidelobeDb, expected - 5);
  }
}

// The weights and positions of trial t as the tolerance draws them: element by
// element its amplitude, phase, three position and failure deviates, then the
// elements that fail by count.
struct Trial {
  std::vector<C> w;
  std::vector<Vec3d> r;
};
Trial drawn(const std::vector<Record>& el, const kaldo::pattern::ToleranceErrors& e, std::uint64_t seed, int t) {
  kaldo::pattern::RandomDraws d(seed, static_cast<std::uint64_t>(t) + 1);
  Trial out;
  std::vector<std::size_t> lit;
  for (std::size_t i = 0; i < el.size(); ++i) {
    const double amp = d.normal() * e.ampSigmaDb, ph = d.normal() * e.phaseSigmaDeg * PI / 180;
    const double dx = d.normal() * e.positionSigma, dy = d.normal() * e.positionSigma, dz = d.normal() * e.positionSigma;
    const bool failed = d.uniform() < e.failProbability;
    out.w.push_back(failed ? 0.0 : C(el[i].Are, el[i].Aim) * std::polar(std::pow(10.0, amp / 20), ph));
    out.r.push_back({el[i].X + dx, el[i].Y + dy, el[i].Z + dz});
    lit.push_back(i);
  }
  for (int k = 0; k < e.failCount; ++k) {
    const std::size_t j = static_cast<std::size_t>(k) + static_cast<std::size_t>(d.uniform() * static_cast<double>(lit.size() - static_cast<std::size_t>(k)));
    std::swap(lit[static_cast<std::size_t>(k)], lit[std::min(j, lit.size() - 1)]);
    out.w[lit[static_cast<std::size_t>(k)]] = 0;
  }
  return out;
}

// Directivity and beam of isotropic elements in double precision: the mean
// power over the sphere from the pair sum, the peak searched near broadside.
void reference(const Trial& t, double& dbi, Vec3d& beam) {
  double mean = 0;
  for (std::size_t m = 0; m < t.w.size(); ++m)
    for (std::size_t n = 0; n < t.w.size(); ++n) {
      const double dx = t.r[m].x - t.r[n].x, dy = t.r[m].y - t.r[n].y, dz = t.r[m].z - t.r[n].z;
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      mean += (t.w[m] * std::conj(t.w[n])).real() * (d < 1e-12 ? 1 : std::sin(d) / d);
    }
  auto power = [&](double u, double v) {
    const double z = std::sqrt(std::max(0.0, 1 - u * u - v * v));
    C s = 0;
    for (std::size_t n = 0; n < t.w.size(); ++n) s += t.w[n] * std::polar(1.0, t.r[n].x * u + t.r[n].y * v + t.r[n].z * z);
    return std::norm(s);
  };
  double bu = 0, bv = 0, best = power(0, 0);
  for (double h = 0.02; h > 1e-7; h *= 0.5)
    for (bool moved = true; moved;) {
      moved = false;
      for (const auto& [du, dv] : std::vector<std::pair<double, double>>{{h, 0}, {-h, 0}, {0, h}, {0, -h}}) {
        const double p = power(bu + du, bv + dv);
        if (p > best) {
          best = p;
          bu += du;
          bv += dv;
          moved = true;
        }
      }
    }
  dbi = 10 * std::log10(best / mean);
  beam = {bu, bv, std::sqrt(1 - bu * bu - bv * bv)};
}

TEST(Tolerance, EveryTrialsDirectivityAndBeamAgreeWithADoublePrecisionSum) {
  // A 6 x 5 grid at 0.7 wavelengths, tapered, with amplitude, phase and
  // failure errors (one product for the trials) and with position errors too
  // (each trial on its own).
  std::vector<Record> el;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) el.push_back(element((i - 2.5) * 1.4 * PI, (j - 2) * 1.4 * PI, 0.5 + 0.1 * i + 0.05 * j));
  for (const double position : {0.0, 0.3}) {
    SCOPED_TRACE(position);
    kaldo::pattern::ToleranceErrors e;
    e.ampSigmaDb = 1;
    e.phaseSigmaDeg = 10;
    e.positionSigma = position;
    e.failCount = 2;
    kaldo::pattern::ToleranceSettings s;
    s.trials = 12;
    s.seed = 77;
    const kaldo::pattern::ElementPattern iso;
    const auto r = kaldo::pattern::runTolerance(el, iso, {{false, 0}, {false, 90}}, 1, e, s, 4);
    EXPECT_EQ(r.matrixProduct, position == 0);
    double d0;
    Vec3d b0;
    reference(drawn(el, {}, 1, -1), d0, b0);
    EXPECT_NEAR(r.nominalDirectivityDbi, d0, 0.002);
    ASSERT_EQ(r.directivityLossDb.size(), 12u);
    for (int t = 0; t < 12; ++t) {
      SCOPED_TRACE(t);
      const Trial trial = drawn(el, e, 77, t);
      EXPECT_EQ(std::count(trial.w.begin(), trial.w.end(), C(0, 0)), 2);
      double dt;
      Vec3d bt;
      reference(trial, dt, bt);
      EXPECT_NEAR(r.directivityLossDb[static_cast<std::size_t>(t)], d0 - dt, 0.005);
      const double pointing = std::acos(std::clamp(bt.x * b0.x + bt.y * b0.y + bt.z * b0.z, -1.0, 1.0)) * 180 / PI;
      EXPECT_NEAR(r.pointingErrorDeg[static_cast<std::size_t>(t)], pointing, 0.02);
    }
  }
}

TEST(Tolerance, TheSameSeedGivesTheSameNumbersOnAnyThreadCount) {
  // An 8 x 8 grid: its 30 trials and its cuts' chunks of directions are still
  // shared out unevenly among 3 and 8 threads.
  std::vector<Record> el;
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) el.push_back(element((i - 3.5) * PI, (j - 3.5) * PI, 1));
  for (const double position : {0.0, 0.05}) {
    SCOPED_TRACE(position);
    kaldo::pattern::ToleranceErrors e;
    e.ampSigmaDb = 0.5;
    e.phaseSigmaDeg = 4;
    e.positionSigma = position;
    e.failProbability = 0.02;
    kaldo::pattern::ToleranceSettings s;
    s.trials = 30;
    const kaldo::pattern::ElementPattern iso;
    std::vector<kaldo::pattern::ToleranceResult> runs;
    for (const int threads : {1, 3, 8}) runs.push_back(kaldo::pattern::runTolerance(el, iso, {{false, 0}, {true, 30}}, 2, e, s, threads));
    for (std::size_t k = 1; k < runs.size(); ++k) {
      EXPECT_EQ(runs[k].peakSidelobeDb, runs[0].peakSidelobeDb);
      EXPECT_EQ(runs[k].directivityLossDb, runs[0].directivityLossDb);
      EXPECT_EQ(runs[k].pointingErrorDeg, runs[0].pointingErrorDeg);
      EXPECT_EQ(runs[k].cuts[1].envelopePower, runs[0].cuts[1].envelopePower);
    }
    // Another seed, other numbers.
    s.seed = 2;
    EXPECT_NE(kaldo::pattern::runTolerance(el, iso, {{false, 0}}, 2, e, s, 2).peakSidelobeDb, runs[0].peakSidelobeDb);
  }
}

TEST(Tolerance, TheCommandLineReportsAndRefuses) {
  const auto dir = kaldo::testing::freshDirectory("tolerance");
  std::vector<Record> el;
  for (int i = 0; i < 32; ++i) el.push_back(element((i - 15.5) * PI, 0, 1));
  kaldo::testing::writeElements(dir / "line.kel", el);
  const auto run = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir,
                                              {"tolerance", "line.kel", "--trials", "20", "--phase-sigma", "5", "--phi",
                                               "0", "--step", "5", "--range", "-20,20", "-o", "t.svg"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* shown : {"Tolerance of line.kel: 32 elements, isotropic elements, not steered; 20 trials, seed 1",
                            "Errors       phase 5 deg (rms)", "peak sidelobe, dB", "directivity loss, dB",
                            "pointing error, deg", "Floor        expected"})
    EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
  EXPECT_NE(kaldo::testing::readFile(dir / "t.svg").find("90th percentile"), std::string::npos);
  struct Refused {
    std::vector<std::string> args;
    const char* message;
  };
  for (const auto& r : std::vector<Refused>{{{"--fail", "0.1", "--fail-count", "2"}, "give --fail or --fail-count, not both"},
                                           {{"--trials", "0"}, "--trials takes a whole number"},
                                           {{"--fail", "2"}, "--fail takes a probability"},
                                           {{"--trials", "100000", "--step", "0.01"}, "trial samples worked"}}) {
    std::vector<std::string> args = {"tolerance", "line.kel"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const auto bad = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, args);
    EXPECT_EQ(bad.status, 2) << r.message;
    EXPECT_NE(bad.err.find(r.message), std::string::npos) << bad.err;
  }
}

}  // namespace
