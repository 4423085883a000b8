// Faults of the pattern engine found by an independent reference, each with
// the case that showed it: grating lobes under an element pattern, the main
// beam when the directivity is not worked out, excitations at the ends of the
// single-precision range, the azimuth at the zenith and arrays too large to
// sample.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <complex>
#include <string>
#include <tuple>
#include <vector>

#include "pattern/pattern.hpp"
#include "store/record.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"
#include "tests/element_records.hpp"

namespace {

using kaldo::Record;
namespace pt = kaldo::pattern;
using Complex = std::complex<double>;

constexpr double PI = 3.141592653589793;

using kaldo::testing::element;

// n x n elements the spacing (wavelengths) apart, all pointing along +z.
std::vector<Record> grid(int n, double spacing) {
  std::vector<Record> el;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      el.push_back(element((i - 0.5 * (n - 1)) * 2 * PI * spacing, (j - 0.5 * (n - 1)) * 2 * PI * spacing, 0));
  return el;
}

// |F|^2 in double precision, steered to s, with cos^q elements pointing along +z.
double referencePower(const std::vector<Record>& el, const pt::Vec3d& s, double q, const pt::Vec3d& u) {
  Complex f = 0;
  for (const Record& r : el)
    f += std::polar(1.0, r.X * (u.x - s.x) + r.Y * (u.y - s.y) + r.Z * (u.z - s.z));
  return std::norm(f) * (u.z > 0 ? std::pow(u.z, 2 * q) : 0.0);
}

// A 16 x 16 grid 0.9 wavelength apart with cos^1 elements: every grating lobe
// inside the visible region is listed, however far below the main beam, at
// the level the double sum gives there; the map found none before.
TEST(PatternMends, GratingLobesUnderAnElementPatternAreListed) {
  struct Case {
    double theta, phi;
    int lobes;
    double db;
  };
  const auto el = grid(16, 0.9);
  for (const Case c : {Case{20, 0, 1, -3.33}, Case{30, 45, 2, -3.92}, Case{0, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.theta) + "," + std::to_string(c.phi));
    const pt::Vec3d s = pt::directionOf(c.theta * PI / 180, c.phi * PI / 180);
    const pt::PreparedArray a = pt::prepareArray(el, {false, 1}, &s);
    const pt::SkyMap m = pt::computeSkyMap(a, 128, &s, 4);
    EXPECT_TRUE(m.lattice);
    ASSERT_EQ(m.grating.size(), static_cast<std::size_t>(c.lobes));
    const double main = referencePower(el, s, 1, m.main.u);
    for (const pt::Beam& b : m.grating) {
      const double ref = 10 * std::log10(referencePower(el, s, 1, b.u) / main);
      EXPECT_NEAR(10 * std::log10(b.power / m.main.power), ref, 0.01);
      EXPECT_NEAR(ref, c.db, 0.01);
      // One grating order away: u - u0 a whole number of 1 / 0.9 each way.
      const double du = (b.u.x - m.main.u.x) * 0.9, dv = (b.u.y - m.main.u.y) * 0.9;
      EXPECT_NEAR(du, std::round(du), 0.02);
      EXPECT_NEAR(dv, std::round(dv), 0.02);
    }
  }
  // A ring is on no lattice: its other beams are not called grating lobes.
  std::vector<Record> ring;
  for (int k = 0; k < 24; ++k) ring.push_back(element(40 * std::cos(k * PI / 12), 40 * std::sin(k * PI / 12), 0));
  const pt::SkyMap r = pt::computeSkyMap(pt::prepareArray(ring, {}, nullptr), 64, nullptr, 2);
  EXPECT_FALSE(r.lattice);
}

// Without the directivity the main beam is still found on the whole sphere:
// a file steered to (50, 60) whose phi 0 cut misses the beam.
TEST(PatternMends, TheMainBeamIsFoundWithoutTheDirectivity) {
  const pt::Vec3d s = pt::directionOf(50 * PI / 180, 60 * PI / 180);
  std::vector<Record> el = grid(12, 0.5);
  for (Record& r : el) {
    const Complex w = std::polar(1.0, -(r.X * s.x + r.Y * s.y));
    r.Are = static_cast<float>(w.real());
    r.Aim = static_cast<float>(w.imag());
  }
  // The same on a planar grid and as a cloud that is not one (one element lifted).
  for (bool lifted : {false, true}) {
    SCOPED_TRACE(lifted ? "not a grid" : "grid");
    std::vector<Record> e = el;
    if (lifted) e[5].Z = 0.001f;
    const pt::PreparedArray a = pt::prepareArray(e, {}, nullptr);
    EXPECT_EQ(a.onGrid(), !lifted);
    const std::vector<pt::CutFigures> cuts = {pt::analyseCut(a, {false, 0}, 1, 2)};
    const double ref = pt::mainBeamPower(a, cuts, nullptr, nullptr, 2);
    EXPECT_NEAR(ref / a.weightScale / a.weightScale, 144.0 * 144.0, 144.0 * 144.0 * 1e-4);
    const pt::CutReport rep = pt::reportOf(cuts[0], ref);
    EXPECT_FALSE(rep.throughBeam);
    EXPECT_LT(rep.peakDb, -10);
  }
  // Isotropic elements on a line that is no coordinate axis, the beam a cone
  // about it (searched along one meridian): 40 elements half a wavelength
  // apart along (1, 2, 2) / 3, phased for a cone at 50 degrees from the line.
  std::vector<Record> line;
  for (int k = 0; k < 40; ++k) {
    const double d = (k - 19.5) * PI;
    line.push_back(element(d / 3, 2 * d / 3, 2 * d / 3, std::polar(1.0, -d * std::cos(50 * PI / 180))));
  }
  const pt::PreparedArray a = pt::prepareArray(line, {}, nullptr);
  const pt::MainBeam beam = pt::findMainBeam(a, {}, 2);
  EXPECT_NEAR(beam.power / a.weightScale / a.weightScale, 1600.0, 1600.0 * 1e-4);
  EXPECT_NEAR((beam.u.x + 2 * beam.u.y + 2 * beam.u.z) / 3, std::cos(50 * PI / 180), 1e-4);
  EXPECT_FALSE(beam.approximate);
}

// Three in-phase elements half a wavelength apart: 4.77 dBi, the peak at
// theta 0, whether the excitations are 770 dB (near the largest float) or
// -890 dB (subnormal words); cos^1 elements also analyse their cuts.
TEST(PatternMends, ExcitationsOfAnySizeGiveTheSameFigures) {
  for (double db : {770.0, -890.0, 0.0}) {
    SCOPED_TRACE(db);
    std::vector<Record> el;
    for (int i = -1; i <= 1; ++i) el.push_back(element(i * PI, 0, 0, std::pow(10.0, db / 20)));
    ASSERT_TRUE(std::isfinite(el[0].Are));
    ASSERT_GT(el[0].Are, 0.0f);
    const pt::PreparedArray a = pt::prepareArray(el, {}, nullptr);
    std::vector<pt::CutFigures> cuts;
    for (double phi : {0.0, 90.0}) cuts.push_back(pt::analyseCut(a, {false, phi}, 1, 1));
    const pt::DirectivityResult d = pt::directivity(a, pt::cutPeakDirections(cuts, nullptr), 1, pt::DIRECTIVITY_BUDGET);
    ASSERT_TRUE(d.radiates);
    EXPECT_NEAR(d.dbi, 10 * std::log10(3.0), 1e-3);
    EXPECT_NEAR(pt::anglesOf(d.peak).theta, 0.0, 0.01);
    const pt::PreparedArray c = pt::prepareArray(el, {false, 1}, nullptr);
    const pt::CutFigures f = pt::analyseCut(c, {false, 0}, 1, 1);
    EXPECT_TRUE(f.radiates);
    EXPECT_NEAR(f.peakAngleDeg, 0.0, 1e-3);
  }
}

// At the zenith the azimuth means nothing: it is 0, not the angle of the
// float noise around the axis.
TEST(PatternMends, TheZenithHasNoAzimuth) {
  const pt::Vec3d nearAxis{-3e-6, -4e-5, 1};
  EXPECT_EQ(pt::anglesOf(nearAxis).phi, 0.0);
  EXPECT_EQ((pt::Beam{nearAxis, 1}).phiDeg(), 0.0);
  EXPECT_NEAR(pt::anglesOf(pt::directionOf(0.01 * PI / 180, -PI / 2)).phi, -90.0, 1e-6);
}

// Elements 1e30 radians apart (the float-to-int conversion of the sample
// count was undefined) or 1e5 (its work grew with the square of the
// distance): the directivity stays within its bounds and says what it did.
TEST(PatternMends, HugeArraysStayWithinTheBudget) {
  for (double d : {1.8e30, 1e5}) {
    SCOPED_TRACE(d);
    const std::vector<Record> el = {element(0, d, 0), element(0, -d, 0)};
    for (const pt::ElementPattern model : {pt::ElementPattern{}, pt::ElementPattern{false, 1}}) {
      const pt::PreparedArray a = pt::prepareArray(el, model, nullptr);
      const pt::DirectivityResult r = pt::directivity(a, {}, 4, pt::DIRECTIVITY_BUDGET);
      ASSERT_TRUE(r.radiates);
      EXPECT_TRUE(std::isfinite(r.dbi));
      EXPECT_LE(r.directions, static_cast<std::size_t>(pt::MAX_SPHERE_DIRECTIONS) * 2);
      if (model.isotropic) EXPECT_TRUE(r.pairs);
      else EXPECT_TRUE(r.approximate);
    }
  }
}

}  // namespace

namespace {

// A fresh directory for a test's files.
std::filesystem::path scratch(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kaldo-" + name + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs kaldo-view with the arguments (shell words) in dir, its standard
// output and error into dir/out.txt; its exit status.
int runView(const std::filesystem::path& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.string() + "' && '" + KALDO_VIEW_BINARY + "' " + args + " > out.txt 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The cuts of one run are bounded together: 360 cuts at 0.001 degree printed
// gigabytes before; now the command line is refused (status 2) before any
// work, and a run within the bounds still goes.
TEST(PatternMends, TheSamplesOfARunAreBounded) {
  const std::filesystem::path dir = scratch("pattern-bounds");
  kaldo::testing::writeElements(dir / "two.kel", {element(0, 0, 0), element(1, 0, 0)});
  std::string many;
  for (int k = 0; k < 360; ++k) many += (k ? "," : "") + std::to_string(k * 0.5);
  auto run = [&](const std::string& args) { return runView(dir, "pattern two.kel " + args); };
  EXPECT_EQ(run("--phi " + many + " --step 0.001 --json --no-directivity"), 2);
  EXPECT_NE(kaldo::testing::readFile(dir / "out.txt").find("a run works at most"), std::string::npos);
  EXPECT_EQ(run("--phi " + many + " --step 1 --no-directivity"), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// An array on no lattice (a grid 0.8 wavelength apart with one element lifted
// out of its plane) steered to theta 30: the beam of the next order, and the
// sidelobes, are other beams.  Those the map lists are exactly the local
// maxima of a fine double-precision u-v grid within the range asked, at the
// levels the double sum gives.
TEST(PatternMends, OtherBeamsOfAnArrayOnNoLatticeAreThoseWithinTheRange) {
  std::vector<Record> el = grid(6, 0.8);
  el[14].Z = 1.0f;
  const pt::Vec3d s = pt::directionOf(30 * PI / 180, 0);
  const pt::PreparedArray a = pt::prepareArray(el, {}, &s);
  ASSERT_FALSE(a.onGrid());
  // The reference: local maxima of |F|^2 on a u-v grid 0.004 apart.
  constexpr int N = 500;
  auto uv = [](int i) { return -1 + (i + 0.5) * 2.0 / N; };
  std::vector<double> p(N * N, -1);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      const double u = uv(i), v = uv(j);
      if (u * u + v * v < 1) p[j * N + i] = referencePower(el, s, 0, {u, v, std::sqrt(1 - u * u - v * v)});
    }
  struct Top {
    double u, v, power;
  };
  std::vector<Top> tops;
  double highest = 0;
  for (int j = 1; j + 1 < N; ++j)
    for (int i = 1; i + 1 < N; ++i) {
      const double c = p[j * N + i];
      bool top = c > 0;
      for (int dj = -1; dj <= 1 && top; ++dj)
        for (int di = -1; di <= 1 && top; ++di)
          if ((di || dj) && p[(j + dj) * N + i + di] >= c) top = false;
      if (top) tops.push_back({uv(i), uv(j), c});
      highest = std::max(highest, c);
    }
  for (double range : {6.0, 13.5}) {
    SCOPED_TRACE(range);
    const pt::SkyMap m = pt::computeSkyMap(a, 128, &s, 4, range);
    EXPECT_FALSE(m.lattice);
    EXPECT_NEAR(m.main.u.x, 0.5, 1e-4);
    EXPECT_NEAR(m.main.u.y, 0, 1e-4);
    std::size_t expected = 0;
    for (const Top& t : tops) {
      const double db = 10 * std::log10(t.power / highest);
      if (db < -range || db > -1e-3) continue;
      ++expected;
      bool listed = false;
      for (const pt::Beam& b : m.grating)
        if (std::hypot(b.u.x - t.u, b.u.y - t.v) < 0.02) {
          listed = true;
          EXPECT_NEAR(10 * std::log10(b.power / m.main.power), db, 0.02) << t.u << "," << t.v;
        }
      EXPECT_TRUE(listed) << "the beam at u " << t.u << ", v " << t.v << ", " << db << " dB";
    }
    EXPECT_EQ(m.grating.size(), expected);
    // Each at the level of the double sum in its direction.
    for (const pt::Beam& b : m.grating)
      EXPECT_NEAR(10 * std::log10(b.power / m.main.power),
                  10 * std::log10(referencePower(el, s, 0, b.u) / referencePower(el, s, 0, m.main.u)), 1e-3);
    EXPECT_EQ(expected, range == 6 ? 1u : 8u);
  }
  // The map lists them, within the range the user gives.
  const std::filesystem::path dir = scratch("other-beams");
  kaldo::testing::writeElements(dir / "lifted.kel", el);
  auto map = [&](const std::string& args) { return runView(dir, "map lifted.kel -o m.svg --steer 30,0 --size 128 " + args); };
  for (const auto& [args, heading, last] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"", "Other beams within 6 dB of the main beam (the array is on no lattice):\n", "  G1 "},
           {"--beams-db 13.5", "Other beams within 13.5 dB of the main beam (the array is on no lattice):\n", "  G8 "}}) {
    ASSERT_EQ(map(args), 0) << args;
    const std::string out = kaldo::testing::readFile(dir / "out.txt");
    EXPECT_NE(out.find(heading), std::string::npos) << out;
    EXPECT_NE(out.find(last), std::string::npos) << out;
    EXPECT_EQ(out.find(last == "  G1 " ? "  G2 " : "  G9 "), std::string::npos) << out;
    EXPECT_EQ(out.find("rating"), std::string::npos) << out;
  }
  EXPECT_EQ(map("--beams-db -1"), 2);
  EXPECT_NE(kaldo::testing::readFile(dir / "out.txt").find("--beams-db takes a level from 0 to 300 dB"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Two cos^1 elements 1e5 radians apart need more directions than the budget
// gives: the directivity is sampled more coarsely, and says so in the table
// and in the JSON; two elements a radian apart need no such thinning.
TEST(PatternMends, TheDirectivitySaysWhenItIsApproximate) {
  const std::filesystem::path dir = scratch("approximate");
  for (double apart : {1e5, 1.0}) {
    SCOPED_TRACE(apart);
    kaldo::testing::writeElements(dir / "two.kel", {element(0, 0, 0), element(apart, 0, 0)});
    for (const std::string json : {"", " --json"}) {
      ASSERT_EQ(runView(dir, "pattern two.kel --element cos:1 --phi 90" + json), 0) << json;
      const std::string out = kaldo::testing::readFile(dir / "out.txt");
      const std::string said = json.empty() ? " directions on the sphere, sampled coarsely: approximate)\n"
                                            : "\"directivity_approximate\": true";
      EXPECT_EQ(out.find(said) != std::string::npos, apart > 10) << out;
      if (!json.empty()) {
        EXPECT_NE(out.find("\"directivity_approximate\": "), std::string::npos) << out;
      }
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
