// Element pattern files: the four layouts, the frequency chosen, the frame and
// origin a file gives, the faults named by line, the interpolation on the
// sphere, and the map of patterns to elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::interchange::ElementPatternFile;
using kaldo::interchange::InputError;
using kaldo::interchange::PatternFormat;
using kaldo::pattern::FieldVector;
using kaldo::pattern::Vec3d;
using C = std::complex<double>;

namespace {

constexpr double PI = 3.141592653589793;

// ---- the reference field ---------------------------------------------------

// A short dipole along a complex direction (so that both parts of the field
// and their phases vary), its phase centre off the origin: in the element
// frame, E(u) = (p - (p . u) u) exp(j d . u), times scale.
struct Reference {
  C p[3] = {{1, 0}, {0, 0.5}, {0.2, -0.1}};
  double d[3] = {0.3, -0.2, 0.1};
  double scale = 1;
  FieldVector at(const Vec3d& u) const {
    const C pu = p[0] * u.x + p[1] * u.y + p[2] * u.z;
    const C ph = std::polar(scale, d[0] * u.x + d[1] * u.y + d[2] * u.z);
    return {(p[0] - pu * u.x) * ph, (p[1] - pu * u.y) * ph, (p[2] - pu * u.z) * ph};
  }
};

Vec3d direction(double thetaDeg, double phiDeg) {
  const double t = thetaDeg * PI / 180, p = phiDeg * PI / 180;
  return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

// E_theta and E_phi of a Cartesian field at (theta, phi) in degrees.
void parts(const FieldVector& v, double thetaDeg, double phiDeg, C& et, C& ep) {
  Vec3d th, ph;
  kaldo::pattern::sphericalBasis(thetaDeg * PI / 180, phiDeg * PI / 180, th, ph);
  et = v.x * th.x + v.y * th.y + v.z * th.z;
  ep = v.x * ph.x + v.y * ph.y + v.z * ph.z;
}

double distance(const FieldVector& a, const FieldVector& b) {
  return std::sqrt(std::norm(a.x - b.x) + std::norm(a.y - b.y) + std::norm(a.z - b.z));
}

// ---- writing the layouts ---------------------------------------------------

// A grid as a file gives it: n values from `from` to `to`, phi varying fastest.
struct Grid {
  double thetaFrom = 0, thetaTo = 180;
  int thetaN = 37;
  double phiFrom = 0, phiTo = 360;
  int phiN = 73;
  double theta(int i) const { return thetaN > 1 ? thetaFrom + (thetaTo - thetaFrom) * i / (thetaN - 1) : thetaFrom; }
  double phi(int j) const { return phiN > 1 ? phiFrom + (phiTo - phiFrom) * j / (phiN - 1) : phiFrom; }
};

std::string g17(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// One sample of a file: its angles and parts.
struct Row {
  double theta, phi;
  C et, ep;
};

// The rows of the grid from the field; the field is a function of the
// direction in the file's own frame.
std::vector<Row> rowsOf(const Grid& g, const std::function<FieldVector(const Vec3d&)>& field) {
  std::vector<Row> rows;
  for (int i = 0; i < g.thetaN; ++i)
    for (int j = 0; j < g.phiN; ++j) {
      Row r{g.theta(i), g.phi(j), {}, {}};
      parts(field(direction(r.theta, r.phi)), r.theta, r.phi, r.et, r.ep);
      rows.push_back(r);
    }
  return rows;
}

std::string csvReIm(const std::vector<std::vector<Row>>& blocks, const std::vector<double>& ghz) {
  std::string s = ghz.empty() ? "theta_deg,phi_deg,re_etheta,im_etheta,re_ephi,im_ephi\n"
                              : "freq_ghz,theta_deg,phi_deg,re_etheta,im_etheta,re_ephi,im_ephi\n";
  for (std::size_t b = 0; b < blocks.size(); ++b)
    for (const auto& r : blocks[b])
      s += (ghz.empty() ? "" : g17(ghz[b]) + ",") + g17(r.theta) + "," + g17(r.phi) + "," + g17(r.et.real()) + "," +
           g17(r.et.imag()) + "," + g17(r.ep.real()) + "," + g17(r.ep.imag()) + "\n";
  return s;
}

std::string csvDbDeg(const std::vector<Row>& rows) {
  std::string s = "# magnitude and phase\ntheta_deg, phi_deg, etheta_db, etheta_deg, ephi_db, ephi_deg\n";
  auto db = [](C v) { return std::abs(v) == 0 ? std::string("-inf") : g17(20 * std::log10(std::abs(v))); };
  for (const auto& r : rows)
    s += g17(r.theta) + ", " + g17(r.phi) + ", " + db(r.et) + ", " + g17(std::arg(r.et) * 180 / PI) + ", " + db(r.ep) +
         ", " + g17(std::arg(r.ep) * 180 / PI) + "\n";
  return s;
}

std::string ffd(const Grid& g, const std::vector<std::vector<Row>>& blocks, const std::vector<double>& ghz) {
  std::string s = g17(g.thetaFrom) + " " + g17(g.thetaTo) + " " + std::to_string(g.thetaN) + "\n" + g17(g.phiFrom) +
                  " " + g17(g.phiTo) + " " + std::to_string(g.phiN) + "\n";
  if (!ghz.empty()) s += "Frequencies " + std::to_string(ghz.size()) + "\n";
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (!ghz.empty()) s += "Frequency " + g17(ghz[b] * 1e9) + "\n";
    for (const auto& r : blocks[b])
      s += g17(r.et.real()) + " " + g17(r.et.imag()) + " " + g17(r.ep.real()) + " " + g17(r.ep.imag()) + "\n";
  }
  return s;
}

std::string ffs(const Grid& g, const std::vector<std::vector<Row>>& blocks, const std::vector<double>& ghz,
                const std::string& position = "0 0 0", const std::string& zAxis = "0 0 1",
                const std::string& xAxis = "1 0 0") {
  std::string s = "// CST Farfield Source File\n\n// Version:\n3.0\n\n// Data Type\nFarfield\n\n// #Frequencies\n" +
                  std::to_string(ghz.size()) + "\n\n// Position\n" + position + "\n\n// zAxis\n" + zAxis +
                  "\n\n// xAxis\n" + xAxis + "\n\n// Radiated/Accepted/Stimulated Power , Frequency\n";
  for (double f : ghz) s += "1\n1\n1\n" + g17(f * 1e9) + "\n\n";
  for (const auto& rows : blocks) {
    s += "// >> Total #phi samples, total #theta samples\n" + std::to_string(g.phiN) + " " + std::to_string(g.thetaN) +
         "\n\n// >> Phi, Theta, Re(E_Theta), Im(E_Theta), Re(E_Phi), Im(E_Phi):\n";
    for (const auto& r : rows)
      s += g17(r.phi) + " " + g17(r.theta) + " " + g17(r.et.real()) + " " + g17(r.et.imag()) + " " + g17(r.ep.real()) +
           " " + g17(r.ep.imag()) + "\n";
    s += "\n";
  }
  return s;
}

std::string ffe(const Grid& g, const std::vector<std::vector<Row>>& blocks, const std::vector<double>& ghz,
                const std::string& extraKeys = "") {
  std::string s = "##File Type: Far field\n##File Format: 8\n##Source: element\n** a comment\n\n";
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    s += "#Request Name: FarField1\n#Frequency:   " + g17(ghz[b] * 1e9) + "\n#Coordinate System: Spherical\n" + extraKeys +
         "#No. of Theta Samples: " + std::to_string(g.thetaN) + "\n#No. of Phi Samples: " + std::to_string(g.phiN) +
         "\n#Result Type: Gain\n#No. of Header Lines: 1\n"
         "#   \"Theta\"   \"Phi\"   \"Re(Etheta)\"   \"Im(Etheta)\"   \"Re(Ephi)\"   \"Im(Ephi)\"   \"Gain(Total)\"\n";
    for (const auto& r : blocks[b])
      s += "  " + g17(r.theta) + "  " + g17(r.phi) + "  " + g17(r.et.real()) + "  " + g17(r.et.imag()) + "  " +
           g17(r.ep.real()) + "  " + g17(r.ep.imag()) + "  0\n";
    s += "\n";
  }
  return s;
}

// The largest error of the table against the field over directions spread
// over the sphere, the poles, the seam and the grid's nodes among them.
double worstError(const kaldo::pattern::FieldTable& t, const std::function<FieldVector(const Vec3d&)>& field,
                  double thetaMax = 180) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uni(-1, 1);
  std::vector<Vec3d> dirs = {direction(0, 0),     direction(1e-9, 33), direction(0.3, 190), direction(180, 0),
                             direction(179.7, 5), direction(40, 0),    direction(40, 359.9999), direction(40, -1e-7),
                             direction(90, 180),  direction(65, 45)};
  for (int k = 0; k < 2000; ++k) {
    Vec3d v{uni(rng), uni(rng), uni(rng)};
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (n < 0.1 || n > 1) continue;
    dirs.push_back({v.x / n, v.y / n, v.z / n});
  }
  double worst = 0;
  for (const auto& u : dirs) {
    if (std::acos(std::clamp(u.z, -1.0, 1.0)) * 180 / PI > thetaMax) continue;
    worst = std::max(worst, distance(kaldo::pattern::tableField(t, u), field(u)));
  }
  return worst;
}

ElementPatternFile parse(const std::string& text, PatternFormat f, double ghz = 10) {
  return kaldo::interchange::parseElementPattern(text, "p", f, ghz);
}

// The message of the InputError the text gives, or "" when it reads.
std::string faultOf(const std::string& text, PatternFormat f) {
  try {
    parse(text, f);
  } catch (const InputError& e) {
    return e.message;
  }
  return "";
}

// ---- tests -------------------------------------------------------------------

TEST(ElementPatterns, EveryLayoutReadsTheFieldAndInterpolatesIt) {
  // The same field in each layout and in the grids solvers write: theta from
  // the pole, or from -180 with half the turn of phi, phi from -180; the
  // table then agrees with the field everywhere to the interpolation's bound.
  const Reference ref;
  auto field = [&](const Vec3d& u) { return ref.at(u); };
  const Grid whole{0, 180, 37, 0, 360, 73}, halfTurn{-180, 180, 73, 0, 175, 36}, fromMinus{0, 180, 37, -180, 175, 72},
      fine{0, 180, 91, 0, 358, 180};
  struct Case {
    const char* what;
    PatternFormat format;
    std::string text;
    double bound;
  };
  auto rows = [&](const Grid& g) { return rowsOf(g, field); };
  std::vector<Row> shuffled = rows(whole);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  const std::vector<Case> cases = {
      {"csv re/im", PatternFormat::Csv, csvReIm({rows(whole)}, {}), 2e-4},
      {"csv in any order", PatternFormat::Csv, csvReIm({shuffled}, {}), 2e-4},
      {"csv dB and degrees", PatternFormat::Csv, csvDbDeg(rows(fromMinus)), 2e-4},
      {"ffd", PatternFormat::Ffd, ffd(whole, {rows(whole)}, {}), 2e-4},
      {"ffd theta -180..180", PatternFormat::Ffd, ffd(halfTurn, {rows(halfTurn)}, {}), 2e-4},
      {"ffd at 2 degrees", PatternFormat::Ffd, ffd(fine, {rows(fine)}, {}), 4e-6},
      {"ffs", PatternFormat::Ffs, ffs(whole, {rows(whole)}, {10}), 2e-4},
      {"ffe", PatternFormat::Ffe, ffe(whole, {rows(whole)}, {10}), 2e-4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ElementPatternFile f = parse(c.text, c.format);
    EXPECT_EQ(f.table.thetaCount, c.text == cases[5].text ? 91 : 37);
    EXPECT_LT(worstError(f.table, field), c.bound);
    // At the nodes the samples come back exactly, to the digits written.
    for (const double t : {0.0, 30.0, 90.0, 180.0})
      EXPECT_LT(distance(kaldo::pattern::tableField(f.table, direction(t, 20)), field(direction(t, 20))), 1e-12);
  }
}

TEST(ElementPatterns, TheErrorFallsAsTheFourthPowerOfTheStep) {
  // Halving the step divides the worst error by about 16 (4-point Lagrange).
  const Reference ref;
  auto field = [&](const Vec3d& u) { return ref.at(u); };
  std::vector<double> errors;
  for (const int steps : {18, 36, 72}) {
    const Grid g{0, 180, steps + 1, 0, 360, 2 * steps + 1};
    errors.push_back(worstError(parse(ffd(g, {rowsOf(g, field)}, {}), PatternFormat::Ffd).table, field));
  }
  for (std::size_t k = 1; k < errors.size(); ++k) {
    EXPECT_GT(errors[k - 1] / errors[k], 10) << k;
    EXPECT_LT(errors[k - 1] / errors[k], 24) << k;
  }
}

TEST(ElementPatterns, AHemisphereIsZeroBeyondItsLastRow) {
  const Reference ref;
  auto field = [&](const Vec3d& u) { return ref.at(u); };
  const Grid front{0, 90, 19, 0, 355, 72};
  const ElementPatternFile f = parse(csvReIm({rowsOf(front, field)}, {}), PatternFormat::Csv);
  EXPECT_FALSE(f.table.reachesBackPole());
  EXPECT_LT(worstError(f.table, field, 90), 2e-4);
  const FieldVector behind = kaldo::pattern::tableField(f.table, direction(100, 30));
  EXPECT_EQ(std::abs(behind.x) + std::abs(behind.y) + std::abs(behind.z), 0);
}

TEST(ElementPatterns, TheNearestFrequencyIsTaken) {
  // Three frequencies, each with its own scale: the block taken is the one
  // nearest the wanted frequency, the lower of two as near.
  const Grid g{0, 180, 19, 0, 360, 37};
  const std::vector<double> ghz = {9, 10, 11};
  std::vector<std::vector<Row>> blocks;
  for (double f : ghz) {
    Reference r;
    r.scale = f;
    blocks.push_back(rowsOf(g, [&](const Vec3d& u) { return r.at(u); }));
  }
  struct Case {
    const char* what;
    PatternFormat format;
    std::string text;
  };
  const std::vector<Case> cases = {{"csv", PatternFormat::Csv, csvReIm(blocks, ghz)},
                                   {"ffd", PatternFormat::Ffd, ffd(g, blocks, ghz)},
                                   {"ffs", PatternFormat::Ffs, ffs(g, blocks, ghz)},
                                   {"ffe", PatternFormat::Ffe, ffe(g, blocks, ghz)}};
  for (const auto& c : cases)
    for (const auto& [wanted, taken] : std::vector<std::pair<double, double>>{{10.3, 10}, {1, 9}, {40, 11}, {10.5, 10}}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(wanted));
      const ElementPatternFile f = parse(c.text, c.format, wanted);
      EXPECT_EQ(f.frequenciesGHz, ghz);
      EXPECT_DOUBLE_EQ(f.frequencyGHz, taken);
      Reference r;
      r.scale = taken;
      EXPECT_LT(distance(kaldo::pattern::tableField(f.table, direction(30, 40)), r.at(direction(30, 40))), 1e-3 * taken);
    }
}

TEST(ElementPatterns, AFilesFrameAndOriginAreTurnedIntoTheElementFrame) {
  // The grid given about other axes (its z along the element's x, its x along
  // the element's y) with its phases referred to a point 5 mm off the element
  // at 10 GHz: the table gives the element's own field.
  const Reference ref;
  const Vec3d gx{0, 1, 0}, gy{0, 0, 1}, gz{1, 0, 0};
  const Vec3d offset{0.005, 0, -0.002};  // metres
  const double k = 2 * PI * 10e9 / 299792458.0;
  auto inFileFrame = [&](const Vec3d& d) {
    // The element-frame direction of the file's direction d, and the field in
    // the file's axes, without the phase of the offset.
    const Vec3d u{d.x * gx.x + d.y * gy.x + d.z * gz.x, d.x * gx.y + d.y * gy.y + d.z * gz.y,
                  d.x * gx.z + d.y * gy.z + d.z * gz.z};
    const FieldVector e = ref.at(u);
    const C back = std::polar(1.0, -k * (offset.x * u.x + offset.y * u.y + offset.z * u.z));
    return FieldVector{(e.x * gx.x + e.y * gx.y + e.z * gx.z) * back, (e.x * gy.x + e.y * gy.y + e.z * gy.z) * back,
                       (e.x * gz.x + e.y * gz.y + e.z * gz.z) * back};
  };
  const Grid g{0, 180, 73, 0, 360, 145};
  const auto rows = rowsOf(g, inFileFrame);
  auto field = [&](const Vec3d& u) { return ref.at(u); };
  {
    SCOPED_TRACE("ffs");
    const ElementPatternFile f = parse(ffs(g, {rows}, {10}, "0.005 0 -0.002", "1 0 0", "0 1 0"), PatternFormat::Ffs);
    EXPECT_LT(worstError(f.table, field), 1e-4);
  }
  {
    SCOPED_TRACE("ffe");
    const ElementPatternFile f =
        parse(ffe(g, {rows}, {10}, "#Origin: (0.005, 0, -0.002)\n#U-Vector: (0, 1, 0)\n#V-Vector: (0, 0, 1)\n"),
              PatternFormat::Ffe);
    EXPECT_LT(worstError(f.table, field), 1e-4);
  }
}

TEST(ElementPatterns, AMalformedOrInconsistentFileNamesTheLineAndTheFault) {
  const Reference ref;
  auto field = [&](const Vec3d& u) { return ref.at(u); };
  const Grid g{0, 180, 7, 0, 360, 13};
  const auto rows = rowsOf(g, field);
  const std::string csv = csvReIm({rows}, {}), dfile = ffd(g, {rows}, {}), sfile = ffs(g, {rows}, {10}),
                    efile = ffe(g, {rows}, {10});
  auto replaceLine = [](std::string text, int line, const std::string& with) {
    std::size_t at = 0;
    for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, with);
  };
  auto removeLine = [](std::string text, int line) {
    std::size_t at = 0;
    for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
    return text.erase(at, text.find('\n', at) - at + 1);
  };
  auto replaced = [](std::string text, const std::string& what, const std::string& with) {
    return text.replace(text.find(what), what.size(), with);
  };
  // Pole samples that do not turn with phi: E_theta the same at every phi.
  std::string pole = "theta_deg,phi_deg,re_etheta,im_etheta,re_ephi,im_ephi\n";
  for (const auto& r : rows) pole += g17(r.theta) + "," + g17(r.phi) + "," + (r.theta == 0 ? "1,0,0,0" : "0.5,0,0,0") + "\n";
  // Half the turn of phi only.
  const Grid half{0, 180, 7, 0, 180, 7};
  struct Case {
    const char* what;
    PatternFormat format;
    std::string text, fault;
  };
  const std::vector<Case> cases = {
      {"a word that is no number", PatternFormat::Ffd, replaceLine(dfile, 5, "1 2 x 4"), "p: line 5: 'x' is not a number"},
      {"a short row", PatternFormat::Ffd, replaceLine(dfile, 9, "1 2 3"), "p: line 9: expected 4 numbers"},
      {"a row missing", PatternFormat::Ffd, removeLine(dfile, 30), "has 90 rows; the grid of 7 thetas by 13 phis needs 91"},
      {"a count that is no count", PatternFormat::Ffd, replaceLine(dfile, 2, "0 360 12.5"), "p: line 2: n_phi must be a whole number"},
      {"frequencies announced and missing", PatternFormat::Ffd, replaced(ffd(g, {rows}, {10}), "Frequencies 1", "Frequencies 2"),
       "2 frequencies announced, 1 given"},
      {"an unknown column", PatternFormat::Csv, replaced(csv, "im_ephi", "gain"), "p: line 1: unknown column 'gain'"},
      {"a missing column", PatternFormat::Csv, replaced(csv, ",im_ephi", ""), "p: line 1: the column im_ephi is missing"},
      {"two forms of the field", PatternFormat::Csv, replaced(csv, "im_ephi", "im_ephi,ephi_db"), "both as re/im and as dB"},
      {"a node given twice", PatternFormat::Csv, replaceLine(csv, 30, "60,0,7,7,7,7"), "was given on line"},
      {"a node missing", PatternFormat::Csv, removeLine(csv, 30), "there is no sample at theta 60, phi 60"},
      {"off the grid", PatternFormat::Csv, replaceLine(csv, 30, "61,240,0,0,0,0"), "p: line 30: theta 61 is not on the grid of 30-degree steps"},
      {"half the turn", PatternFormat::Csv, csvReIm({rowsOf(half, field)}, {}), "phi runs from 0 to 180 degrees only"},
      {"a pole that is not one field", PatternFormat::Csv, pole, "do not describe one field"},
      {"theta past 180", PatternFormat::Csv, replaceLine(csv, 30, "190,240,0,0,0,0"), "p: line 30: theta 190 is outside"},
      {"no header", PatternFormat::Csv, "", "no header row"},
      {"another version", PatternFormat::Ffs, replaced(sfile, "3.0", "2.0"), "only the version 3 layout is read"},
      {"multipoles", PatternFormat::Ffs, replaced(sfile, "\nFarfield\n", "\nMultipoles\n"), "only Farfield is read"},
      {"a sample count too large", PatternFormat::Ffs, replaced(sfile, "13 7\n", "13 8\n"), "its sample counts need 104"},
      {"axes not at right angles", PatternFormat::Ffs, replaced(sfile, "// xAxis\n1 0 0", "// xAxis\n1 0 1"), "not at right angles"},
      {"not a far field", PatternFormat::Ffe, replaced(efile, "Far field", "Near field"), "only Far Field is read"},
      {"cartesian", PatternFormat::Ffe, replaced(efile, "Spherical", "Cartesian"), "only Spherical is read"},
      {"a column missing", PatternFormat::Ffe, replaced(efile, "\"Im(Ephi)\"", "\"Other\""), "no \"im(ephi)\" column"},
      {"no file type", PatternFormat::Ffe, replaced(efile, "##File Type: Far field\n", ""), "no '##File Type: Far Field' line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = faultOf(c.text, c.format);
    EXPECT_NE(got.find(c.fault), std::string::npos) << got;
  }
}

TEST(ElementPatterns, TheMapGivesEachElementItsFile) {
  const fs::path dir = kaldo::testing::freshDirectory("element_map");
  const Reference ref;
  const Grid g{0, 180, 7, 0, 360, 13};
  const auto rows = rowsOf(g, [&](const Vec3d& u) { return ref.at(u); });
  kaldo::testing::writeFile(dir / "centre.csv", csvReIm({rows}, {}));
  kaldo::testing::writeFile(dir / "edge.ffd", ffd(g, {rows}, {}));
  const std::string base = (dir / "m.csv").string();
  auto map = [&](const std::string& text, bool haveDefault) {
    return kaldo::interchange::parseElementPatternMap(text, base, dir.string() + "/", 9, 10, haveDefault);
  };
  const auto m = map("element,file\ndefault,centre.csv\n1-3,edge.ffd\n7,edge.ffd\n", false);
  ASSERT_EQ(m.files.size(), 2u);
  EXPECT_EQ(m.fileOf, (std::vector<int>{1, 1, 1, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(map("file,element\nedge.ffd,2\n", true).fileOf, (std::vector<int>{-1, 0, -1, -1, -1, -1, -1, -1, -1}));
  struct Case {
    std::string text, fault;
  };
  const std::vector<Case> cases = {
      {"element,file\n1-3,edge.ffd\n3,centre.csv\n", "m.csv: line 3: element 3 already has a pattern from line 2"},
      {"element,file\n10,edge.ffd\n", "m.csv: line 2: elements '10': the element file holds elements 1 to 9"},
      {"element,file\n1-8,edge.ffd\n", "element 9 has no pattern"},
      {"element,pattern\n", "unknown column 'pattern'"},
      {"element,file\nfirst,edge.ffd\n", "'first' is not an element number"},
      {"element,file\n1,missing.ffd\n", "missing.ffd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string got;
    try {
      map(c.text, false);
    } catch (const InputError& e) {
      got = e.message;
    }
    EXPECT_NE(got.find(c.fault), std::string::npos) << got;
  }
}

}  // namespace
