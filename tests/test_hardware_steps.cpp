// Phase shifters and attenuators: the steps set into the excitations, the
// quantisation lobes of a stepped linear ramp against the textbook law and a
// double-precision sum, the dither, and the options of pattern, steer and map.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::Record;
using kaldo::pattern::Vec3d;

namespace {

constexpr double PI = 3.141592653589793;

Record element(double x, std::complex<double> a) {
  Record r;
  r.X = static_cast<float>(x);
  r.Are = static_cast<float>(a.real());
  r.Aim = static_cast<float>(a.imag());
  r.M = kaldo::identity3();
  return r;
}

// A line of n elements along x at half-wavelength spacing, uniform or with a
// cos^2 taper.
double taperAt(int i, int n, bool taper) {
  const double c = std::cos(PI * (i - 0.5 * (n - 1)) / n);
  return taper ? c * c : 1.0;
}
std::vector<Record> line(int n, bool taper = false) {
  std::vector<Record> el;
  for (int i = 0; i < n; ++i) el.push_back(element((i - 0.5 * (n - 1)) * PI, taperAt(i, n, taper)));
  return el;
}

// |AF|^2 of the weights w of a line at half-wavelength spacing towards the
// direction cosine u along the line, in double precision.
double lineField(const std::vector<std::complex<double>>& w, double u) {
  const double mid = 0.5 * (static_cast<double>(w.size()) - 1);
  std::complex<double> s = 0;
  for (std::size_t n = 0; n < w.size(); ++n) s += w[n] * std::polar(1.0, PI * (static_cast<double>(n) - mid) * u);
  return std::norm(s);
}

// The highest |AF|^2 within a beamwidth of u.
double lobeTop(const std::vector<std::complex<double>>& w, double u) {
  double best = 0;
  const double width = 2.0 / static_cast<double>(w.size());
  for (int k = -400; k <= 400; ++k) best = std::max(best, lineField(w, u + width * k / 400));
  return best;
}

// Folds a direction cosine into -1 .. 1 by the half-wavelength lattice (period 2).
double folded(double u) { return std::remainder(u, 2.0); }

TEST(HardwareSteps, AttenuatorsAndPhaseShiftersSetWholeSteps) {
  // Amplitudes 1, 0.9, 0.5 and 0 with phases; 3-bit attenuators of 0.5 dB
  // (0 to 3.5 dB) and 2-bit phase shifters (90 degrees).
  std::vector<Record> el = {element(0, std::polar(1.0, 0.3)), element(1, std::polar(0.9, 2.0)),
                            element(2, std::polar(0.5, -2.5)), element(3, 0.0)};
  kaldo::pattern::HardwareSteps steps;
  steps.phaseBits = 2;
  steps.attenBits = 3;
  steps.attenLsbDb = 0.5;
  const auto applied = kaldo::pattern::applyHardwareSteps(el, steps);
  struct Want {
    double amplitudeDb, phaseDeg;
  };
  const Want want[3] = {{0, 0}, {-1.0, 90}, {-3.5, 180}};
  for (int i = 0; i < 3; ++i) {
    const std::complex<double> a(el[static_cast<std::size_t>(i)].Are, el[static_cast<std::size_t>(i)].Aim);
    EXPECT_NEAR(20 * std::log10(std::abs(a)), want[i].amplitudeDb, 1e-5) << i;
    EXPECT_NEAR(std::remainder(std::arg(a) * 180 / PI - want[i].phaseDeg, 360.0), 0, 1e-4) << i;
  }
  EXPECT_EQ(el[3].Are, 0);
  EXPECT_EQ(el[3].Aim, 0);
  EXPECT_EQ(applied.elementsAtFullAttenuation, 1);
  const double errors[3] = {0.3 * 180 / PI, 90 - 2.0 * 180 / PI, 180 - 2.5 * 180 / PI};
  EXPECT_NEAR(applied.rmsPhaseErrorDeg,
              std::sqrt((errors[0] * errors[0] + errors[1] * errors[1] + errors[2] * errors[2]) / 3), 1e-4);
}

TEST(HardwareSteps, AStepLinearRampRaisesLobesOfTheTextbookLaw) {
  // A line steered to u_s with B-bit phases: harmonic m of the periodic phase
  // error is a beam at (1 + m 2^B) u_s (folded by the lattice) of
  // 1 / |1 + m 2^B| of the main beam's field.  The levels reported agree with a
  // double-precision sum of the stepped weights, and with the law to within
  // what the sidelobes of the other harmonics add there: little under a cos^2
  // taper, at steering directions where no two harmonics of low order fold
  // onto one another.
  struct Case {
    int elements, bits;
    double us;
  };
  for (const Case c : {Case{256, 3, 0.2335}, Case{256, 4, 0.117}, Case{256, 2, 0.2335}, Case{128, 3, 0.137}}) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits at u " + std::to_string(c.us));
    const Vec3d u{c.us, 0, std::sqrt(1 - c.us * c.us)};
    std::vector<Record> el = line(c.elements, true);
    const std::vector<Record> designed = el;
    kaldo::pattern::steerExcitations(el, u, false, -1);
    kaldo::pattern::HardwareSteps steps;
    steps.phaseBits = c.bits;
    kaldo::pattern::applyHardwareSteps(el, steps);
    // The reference: the same stepped weights summed in double precision.
    std::vector<std::complex<double>> w;
    const double step = 2 * PI / std::ldexp(1.0, c.bits);
    for (int n = 0; n < c.elements; ++n) {
      const double ph = -PI * (n - 0.5 * (c.elements - 1)) * c.us;
      w.push_back(std::polar(taperAt(n, c.elements, true), std::round(ph / step) * step));
    }
    const double main = lobeTop(w, c.us);
    const kaldo::pattern::ElementPattern iso;
    const auto stepped = kaldo::pattern::prepareArray(el, iso, nullptr);
    const double mainPower = kaldo::pattern::mainBeamPower(stepped, {}, nullptr, &u, 1);
    const auto lobes = kaldo::pattern::quantisationLobes(designed, iso, stepped, u, c.bits, mainPower, 4);
    ASSERT_EQ(lobes.size(), 4u);
    for (const auto& l : lobes) {
      SCOPED_TRACE(l.order);
      const double factor = 1 + l.order * std::ldexp(1.0, c.bits);
      EXPECT_NEAR(l.expectedDb, -20 * std::log10(std::fabs(factor)), 1e-12);
      ASSERT_TRUE(l.inView);
      const double at = folded(factor * c.us);
      EXPECT_NEAR(l.direction.x, at, 2.0 / c.elements);
      // In the plane of the ramp, on the side the array looks to.
      EXPECT_NEAR(l.direction.y, 0, 1e-9);
      EXPECT_GT(l.direction.z, 0);
      EXPECT_NEAR(l.levelDb, 10 * std::log10(lineField(w, l.direction.x) / main), 0.05);
      EXPECT_NEAR(l.levelDb, l.expectedDb, 0.3);
    }
  }
}

TEST(HardwareSteps, ADitherSpreadsTheLobesIntoAFloor) {
  // The same ramp dithered: the error is no longer periodic, the strongest
  // lobe falls by more than 6 dB, and the rms phase error stays that of a
  // uniform error over one step (step / sqrt 12).  The seed decides.
  const Vec3d u{0.0909, 0, std::sqrt(1 - 0.0909 * 0.0909)};
  auto lobe = [&](bool dither, std::uint64_t seed, double& rms, float& firstRe) {
    std::vector<Record> el = line(256);
    const std::vector<Record> designed = el;
    kaldo::pattern::steerExcitations(el, u, false, -1);
    kaldo::pattern::HardwareSteps steps;
    steps.phaseBits = 3;
    steps.dither = dither;
    steps.seed = seed;
    rms = kaldo::pattern::applyHardwareSteps(el, steps).rmsPhaseErrorDeg;
    firstRe = el[0].Are;
    const kaldo::pattern::ElementPattern iso;
    const auto stepped = kaldo::pattern::prepareArray(el, iso, nullptr);
    const double mainPower = kaldo::pattern::mainBeamPower(stepped, {}, nullptr, &u, 1);
    return kaldo::pattern::quantisationLobes(designed, iso, stepped, u, 3, mainPower, 4)[0].levelDb;
  };
  double rmsPlain, rmsDither, rmsOther;
  float a, b, c, d;
  const double plain = lobe(false, 1, rmsPlain, a), dithered = lobe(true, 1, rmsDither, b);
  const double again = lobe(true, 1, rmsOther, c);
  lobe(true, 2, rmsOther, d);
  EXPECT_LT(dithered, plain - 6);
  EXPECT_EQ(dithered, again);
  EXPECT_NE(b, d);
  EXPECT_NEAR(rmsPlain, 45 / std::sqrt(12.0), 1.0);
  EXPECT_NEAR(rmsDither, 45 / std::sqrt(12.0), 1.5);
}

TEST(HardwareSteps, SteerWritesWhatTheHardwareSetsAndPatternReportsTheLobes) {
  const fs::path dir = kaldo::testing::freshDirectory("hardware_steps");
  kaldo::testing::writeElements(dir / "line.kel", line(128));
  const auto steer = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir,
                                                {"steer", "line.kel", "-o", "set.kel", "--to", "5.2155,0", "--phase-bits",
                                                 "2", "--atten-bits", "4", "--atten-lsb", "0.25"});
  ASSERT_EQ(steer.status, 0) << steer.err;
  EXPECT_NE(steer.out.find("Hardware: phases in 2-bit steps of 90 deg"), std::string::npos) << steer.out;
  EXPECT_NE(steer.out.find("Quantisation lobes of the 2-bit phase steps"), std::string::npos) << steer.out;
  const std::string bytes = kaldo::testing::readFile(dir / "set.kel");
  ASSERT_EQ(bytes.size(), 129u * 68);
  for (std::size_t n = 1; n <= 128; ++n) {
    Record r;
    std::memcpy(&r, bytes.data() + n * 68, 68);
    const double ph = std::atan2(r.Aim, r.Are) * 180 / PI;
    EXPECT_NEAR(std::remainder(ph, 90.0), 0, 1e-4) << n;
    EXPECT_NEAR(std::hypot(r.Are, r.Aim), 1, 1e-6) << n;
  }
  const auto pattern = kaldo::testing::runProgram(
      KALDO_VIEW_BINARY, dir, {"pattern", "line.kel", "--phi", "0", "--steer", "5.2155,0", "--phase-bits", "3", "--json"});
  ASSERT_EQ(pattern.status, 0) << pattern.err;
  EXPECT_NE(pattern.out.find("\"hardware\": {\"phase_bits\": 3"), std::string::npos);
  EXPECT_NE(pattern.out.find("{\"m\": -1, \"expected_db\": -16.901961, \"in_view\": true, \"level_db\": -16.3"),
            std::string::npos)
      << pattern.out.substr(0, 2000);
  struct Refused {
    std::vector<std::string> args;
    const char* message;
  };
  for (const auto& r : std::vector<Refused>{{{"--dither"}, "--dither needs --phase-bits"},
                                           {{"--atten-bits", "3"}, "--atten-bits and --atten-lsb go together"},
                                           {{"--phase-bits", "0"}, "--phase-bits takes a whole number of bits"},
                                           {{"--phase-bits", "3", "--seed", "x"}, "--seed takes a whole number"}}) {
    std::vector<std::string> args = {"pattern", "line.kel"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const auto run = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, args);
    EXPECT_EQ(run.status, 2) << r.message;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }
}

}  // namespace
