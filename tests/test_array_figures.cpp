// The taper efficiency and its loss, and the -10 dB beamwidth beside the
// -3 dB one, against double-precision references.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

using kaldo::Record;

namespace {

constexpr double PI = 3.141592653589793;

// Positions are phases, so half a wavelength is PI. The line is centred on the origin: four
// weights land at -1.5, -0.5, 0.5 and 1.5 times PI.
std::vector<Record> lineOf(const std::vector<std::complex<double>>& w) {
  std::vector<Record> el;
  for (std::size_t i = 0; i < w.size(); ++i) {
    Record r;
    r.X = static_cast<float>((static_cast<double>(i) - 0.5 * (static_cast<double>(w.size()) - 1)) * PI);
    r.Are = static_cast<float>(w[i].real());
    r.Aim = static_cast<float>(w[i].imag());
    r.M = kaldo::identity3();
    el.push_back(r);
  }
  return el;
}

TEST(ArrayFigures, TaperEfficiencyOfKnownTapers) {
  struct Case {
    std::vector<std::complex<double>> weights;
    // The squared sum of the amplitudes over the count times the sum of their squares. For 1, 2,
    // 3, 2, 1 that is 9 * 9 / (5 * 19) = 81/95.
    double efficiency;
    int radiating;
  };
  const std::complex<double> j(0, 1);
  const std::vector<Case> cases = {
      {{1, 1, 1, 1}, 1, 4},
      {{1, 2, 3, 2, 1}, 81.0 / 95, 5},
      // Phases do not count; switched-off elements are not part of the aperture.
      {{1, 2.0 * j, -3, std::exp(2.0 * j) * 2.0, 0, 1}, 81.0 / 95, 5},
      {{0.5, 0.5, 0, 0}, 1, 2},
  };
  for (const auto& c : cases) {
    const auto t = kaldo::pattern::taperOf(lineOf(c.weights));
    EXPECT_NEAR(t.efficiency, c.efficiency, 1e-7);
    EXPECT_NEAR(t.lossDb, -10 * std::log10(c.efficiency), 1e-6);
    EXPECT_EQ(t.radiating, c.radiating);
  }
  // With no element radiating the efficiency would be 0/0, so only the count is checked.
  EXPECT_EQ(kaldo::pattern::taperOf(lineOf({0, 0})).radiating, 0);
}

// |AF|^2 of a line at half-wavelength spacing at theta (radians) in the cut phi 0.
double linePower(const std::vector<std::complex<double>>& w, double theta) {
  std::complex<double> s = 0;
  const double mid = 0.5 * (static_cast<double>(w.size()) - 1);
  for (std::size_t n = 0; n < w.size(); ++n) s += w[n] * std::polar(1.0, PI * (static_cast<double>(n) - mid) * std::sin(theta));
  return std::norm(s);
}

// The full width in degrees between the points where the broadside beam falls
// to the fraction of its peak, by bisection in double precision.
double widthAt(const std::vector<std::complex<double>>& w, double fraction) {
  // Broadside is the peak only when the weights are in phase, as in both lines tested here.
  const double peak = linePower(w, 0);
  // Steps outward by a milliradian to bracket the first crossing, so that a later sidelobe
  // crossing is not taken for the edge of the beam.
  double lo = 0, hi = 1e-3;
  while (linePower(w, hi) > fraction * peak) hi += 1e-3;
  lo = hi - 1e-3;
  // Keeps the power above the threshold at lo and at or below it at hi; 100 halvings go past the
  // resolution of a double.
  for (int k = 0; k < 100; ++k) {
    const double mid = 0.5 * (lo + hi);
    (linePower(w, mid) > fraction * peak ? lo : hi) = mid;
  }
  // Doubling one side is right only for a pattern symmetric about broadside, which real weights
  // give.
  return 2 * lo * 180 / PI;
}

TEST(ArrayFigures, TheTenDbBeamwidthOfUniformAndTaperedLines) {
  std::vector<std::complex<double>> uniform(16, 1.0), tapered;
  // A cosine-squared taper, symmetric about 11.5, that falls to about 0.004 at both ends.
  for (int n = 0; n < 24; ++n) tapered.push_back(std::pow(std::cos(PI * (n - 11.5) / 24), 2));
  for (const auto& w : {uniform, tapered}) {
    SCOPED_TRACE(w.size());
    const kaldo::pattern::ElementPattern iso;
    const auto array = kaldo::pattern::prepareArray(lineOf(w), iso, nullptr);
    const auto cut = kaldo::pattern::analyseCut(array, {false, 0}, 1, 1);
    EXPECT_NEAR(cut.beamwidth3dbDeg, widthAt(w, 0.5), 2e-3);
    EXPECT_NEAR(cut.beamwidth10dbDeg, widthAt(w, 0.1), 2e-3);
    // The beam is centred on 0, so its left edge is minus half the width, and half the tolerance
    // applies.
    EXPECT_NEAR(cut.tenDbLeftDeg, -0.5 * widthAt(w, 0.1), 1e-3);
  }
}

// Both commands must report the same taper, 81/95: info rounds it to four places, the JSON gives
// six. The 10 dB beamwidth is checked only for its presence.
TEST(ArrayFigures, InfoAndPatternGiveTheTaper) {
  const auto dir = kaldo::testing::freshDirectory("array_figures");
  kaldo::testing::writeElements(dir / "t.kel", lineOf({1, 2, 3, 2, 1}));
  const auto info = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, {"info", "t.kel"});
  EXPECT_NE(info.out.find("Taper        efficiency 0.8526, loss 0.69 dB, over the 5 elements that radiate"),
            std::string::npos)
      << info.out;
  const auto pattern = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, {"pattern", "t.kel", "--json", "--phi", "0"});
  EXPECT_NE(pattern.out.find("\"taper_efficiency\": 0.852632, \"taper_loss_db\": 0.692386"), std::string::npos)
      << pattern.out.substr(0, 600);
  EXPECT_NE(pattern.out.find("\"beamwidth_10db_deg\": "), std::string::npos);
}

}  // namespace
