// kaldo-view, run as a separate program on element files written here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <set>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "geometry/rotations.hpp"
#include "store/record.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"
#include "tests/element_records.hpp"
#include "tests/png_reader.hpp"
#include "tests/view_transcript.hpp"

namespace fs = std::filesystem;
using kaldo::Record;
using kaldo::testing::writeElements;

namespace {

constexpr double PI = 3.141592653589793;

// ---- element files -------------------------------------------------------

using kaldo::testing::element;

// A line along x at half-wavelength spacing (pi phase radians) with the given weights.
std::vector<Record> line(const std::vector<double>& w) {
  std::vector<Record> el;
  const double mid = 0.5 * static_cast<double>(w.size() - 1);
  for (std::size_t i = 0; i < w.size(); ++i) el.push_back(element((static_cast<double>(i) - mid) * PI, 0, 0, w[i]));
  return el;
}

// Dolph-Chebyshev weights of n elements at half-wavelength spacing with the
// sidelobes `db` below the peak: the pattern T_(n-1)(x0 cos(psi / 2)) sampled at
// psi = 2 pi k / n and transformed back to the element weights.
std::vector<double> chebyshev(int n, double db) {
  const double r = std::pow(10.0, db / 20);
  const double x0 = std::cosh(std::acosh(r) / (n - 1));
  auto T = [&](double x) {
    return std::fabs(x) <= 1 ? std::cos((n - 1) * std::acos(x)) : std::cosh((n - 1) * std::acosh(std::fabs(x))) * (x < 0 && (n - 1) % 2 ? -1 : 1);
  };
  std::vector<double> w(static_cast<std::size_t>(n), 0.0);
  const double mid = 0.5 * (n - 1);
  for (int m = 0; m < n; ++m) {
    std::complex<double> s = 0;
    for (int k = 0; k < n; ++k) {
      const double psi = 2 * PI * k / n;
      s += T(x0 * std::cos(psi / 2)) * std::exp(std::complex<double>(0, -psi * (m - mid)));
    }
    w[static_cast<std::size_t>(m)] = s.real() / n;
  }
  return w;
}

// ---- running the tool ----------------------------------------------------

using kaldo::testing::ProgramRun;
using kaldo::testing::quote;

ProgramRun view(const fs::path& dir, const std::vector<std::string>& args) {
  ProgramRun r = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, args);
  // A crash is a failure of its own: the status must be a plain exit.
  EXPECT_TRUE(r.exited) << r.command;
  return r;
}

// ---- a small JSON reader -------------------------------------------------

struct Json;
using JsonArray = std::vector<Json>;
using JsonObject = std::map<std::string, Json>;
struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>> v;
  bool isNull() const { return std::holds_alternative<std::nullptr_t>(v); }
  double num() const { return std::get<double>(v); }
  const JsonArray& arr() const { return *std::get<std::shared_ptr<JsonArray>>(v); }
  const Json& operator[](const std::string& k) const { return std::get<std::shared_ptr<JsonObject>>(v)->at(k); }
  const Json& operator[](std::size_t i) const { return arr().at(i); }
};

struct JsonReader {
  const std::string& s;
  std::size_t i = 0;
  void ws() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  bool take(char c) {
    ws();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  void expect(char c) {
    if (!take(c)) throw std::runtime_error(std::string("JSON: expected ") + c + " at " + std::to_string(i));
  }
  std::string str() {
    expect('"');
    std::string o;
    while (i < s.size() && s[i] != '"') {
      if (s[i] == '\\') ++i;
      o += s[i++];
    }
    expect('"');
    return o;
  }
  Json value() {
    ws();
    Json j;
    if (s.compare(i, 4, "null") == 0) {
      i += 4;
      j.v = nullptr;
    } else if (s.compare(i, 4, "true") == 0) {
      i += 4;
      j.v = true;
    } else if (s.compare(i, 5, "false") == 0) {
      i += 5;
      j.v = false;
    } else if (s[i] == '"') {
      j.v = str();
    } else if (take('[')) {
      auto a = std::make_shared<JsonArray>();
      if (!take(']')) {
        do a->push_back(value());
        while (take(','));
        expect(']');
      }
      j.v = a;
    } else if (take('{')) {
      auto o = std::make_shared<JsonObject>();
      if (!take('}')) {
        do {
          ws();
          std::string k = str();
          expect(':');
          (*o)[k] = value();
        } while (take(','));
        expect('}');
      }
      j.v = o;
    } else {
      std::size_t used = 0;
      j.v = std::stod(s.substr(i), &used);
      i += used;
    }
    return j;
  }
};

Json parseJson(const std::string& s) {
  JsonReader r{s};
  Json j = r.value();
  r.ws();
  if (r.i != s.size()) throw std::runtime_error("JSON: trailing text");
  return j;
}

class View : public ::testing::Test {
 protected:
  fs::path dir = kaldo::testing::freshDirectory("view");
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  Json pattern(const std::vector<Record>& el, std::vector<std::string> args) {
    writeElements(dir / "a.kel", el);
    args.insert(args.begin(), {"pattern", "a.kel", "--json"});
    const ProgramRun r = view(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return parseJson(r.out);
  }
};

// ---- figures of merit ----------------------------------------------------

TEST_F(View, UniformLineOfSixteen) {
  const Json j = pattern(line(std::vector<double>(16, 1.0)), {"--phi", "0"});
  const Json& cut = j["cuts"][0];
  EXPECT_NEAR(cut["peak_theta_deg"].num(), 0, 1e-3);
  EXPECT_NEAR(cut["peak_sidelobe_db"].num(), -13.15, 0.005);
  // The half-wavelength line: directivity |sum a|^2 / sum |a|^2 = 16.
  EXPECT_NEAR(j["directivity_dbi"].num(), 10 * std::log10(16.0), 0.005);
  // Uniform array factor |sin(N psi / 2) / (N sin(psi / 2))| with psi = pi sin(theta):
  // nulls at sin(theta) = 2 / N, half power where the square is 1/2.
  EXPECT_NEAR(cut["beamwidth_null_deg"].num(), 2 * std::asin(2.0 / 16) * 180 / PI, 0.001);
  double lo = 1e-6, hi = 0.1;
  for (int i = 0; i < 100; ++i) {
    const double u = 0.5 * (lo + hi), psi = PI * u;
    const double af = std::sin(8 * psi) / (16 * std::sin(psi / 2));
    (af * af > 0.5 ? lo : hi) = u;
  }
  EXPECT_NEAR(cut["beamwidth_3db_deg"].num(), 2 * std::asin(lo) * 180 / PI, 0.001);
  // The lobe behind, mirror of the main beam about the line's axis, is not a sidelobe.
  ASSERT_EQ(cut["equal_beams_theta_deg"].arr().size(), 1u);
  EXPECT_NEAR(std::fabs(cut["equal_beams_theta_deg"][0].num()), 180, 1e-3);
}

TEST_F(View, ChebyshevLinesHaveEverySidelobeAtTheLevel) {
  struct Case {
    int n;
    double db;
  };
  for (const Case c : {Case{16, 30}, Case{9, 25}, Case{24, 40}}) {
    SCOPED_TRACE(c.n);
    const auto w = chebyshev(c.n, c.db);
    const Json j = pattern(line(w), {"--phi", "0"});
    const Json& cut = j["cuts"][0];
    EXPECT_NEAR(cut["peak_sidelobe_db"].num(), -c.db, 0.02);
    // n - 2 sidelobes on each side of the main beam, front and back.
    ASSERT_EQ(cut["sidelobes"].arr().size(), static_cast<std::size_t>(2 * (c.n - 2)));
    for (const auto& s : cut["sidelobes"].arr()) EXPECT_NEAR(s["db"].num(), -c.db, 0.02) << s["theta_deg"].num();
    double sum = 0, sq = 0;
    for (double v : w) {
      sum += v;
      sq += v * v;
    }
    EXPECT_NEAR(j["directivity_dbi"].num(), 10 * std::log10(sum * sum / sq), 0.005);
  }
}

// Directivity of isotropic elements towards u0 when the phases point the beam
// there: (sum b)^2 / sum over m, n of b_m b_n cos(r_mn . u0) sin(|r_mn|) / |r_mn|.
double closedForm(const std::vector<Record>& el, const std::vector<double>& b, const double u[3]) {
  double num = 0, den = 0;
  for (double v : b) num += v;
  for (std::size_t m = 0; m < el.size(); ++m)
    for (std::size_t n = 0; n < el.size(); ++n) {
      const double d[3] = {double(el[m].X) - el[n].X, double(el[m].Y) - el[n].Y, double(el[m].Z) - el[n].Z};
      const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      den += b[m] * b[n] * std::cos(d[0] * u[0] + d[1] * u[1] + d[2] * u[2]) * (r < 1e-12 ? 1 : std::sin(r) / r);
    }
  return 10 * std::log10(num * num / den);
}

TEST_F(View, DirectivityOfIrregularArraysMatchesThePairSum) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> pos(-2 * PI, 2 * PI), amp(0.2, 1.0);
  struct Case {
    int n;
    double theta, phi;
    bool phasesInFile;  // steering phases written into the file, or asked with --steer
  };
  for (const Case c : {Case{12, 0, 0, false}, Case{25, 35, 120, false}, Case{30, 70, -40, true}, Case{7, 150, 10, true}}) {
    SCOPED_TRACE(c.n);
    const double u[3] = {std::sin(c.theta * PI / 180) * std::cos(c.phi * PI / 180),
                         std::sin(c.theta * PI / 180) * std::sin(c.phi * PI / 180), std::cos(c.theta * PI / 180)};
    std::vector<Record> el;
    std::vector<double> b;
    for (int i = 0; i < c.n; ++i) {
      const double x = pos(gen), y = pos(gen), z = pos(gen);
      b.push_back(amp(gen));
      const double ph = c.phasesInFile ? -(x * u[0] + y * u[1] + z * u[2]) : 0;
      el.push_back(element(x, y, z, std::polar(b.back(), ph)));
    }
    std::vector<std::string> args = {"--phi", std::to_string(c.phi)};
    if (!c.phasesInFile) args.insert(args.end(), {"--steer", std::to_string(c.theta) + "," + std::to_string(c.phi)});
    const Json j = pattern(el, args);
    EXPECT_NEAR(j["directivity_dbi"].num(), closedForm(el, b, u), 0.05);
    // With every term in phase there, the peak is the steering direction.
    const double t = j["directivity_peak"]["theta_deg"].num() * PI / 180, p = j["directivity_peak"]["phi_deg"].num() * PI / 180;
    const double cosAngle = std::sin(t) * std::cos(p) * u[0] + std::sin(t) * std::sin(p) * u[1] + std::cos(t) * u[2];
    EXPECT_LT(std::acos(std::min(1.0, cosAngle)) * 180 / PI, 0.01);
  }
}

TEST_F(View, SteeringMovesThePeak) {
  std::vector<Record> el;
  for (int i = 0; i < 12; ++i)
    for (int k = 0; k < 12; ++k) el.push_back(element(i * PI, k * PI, 0));
  const Json broadside = pattern(el, {"--phi", "60"});
  EXPECT_NEAR(broadside["cuts"][0]["peak_theta_deg"].num(), 0, 1e-3);
  const Json steered = pattern(el, {"--phi", "60", "--steer", "25,60"});
  EXPECT_NEAR(steered["cuts"][0]["peak_theta_deg"].num(), 25, 0.01);
  EXPECT_NEAR(steered["directivity_peak"]["theta_deg"].num(), 25, 0.01);
  EXPECT_NEAR(steered["directivity_peak"]["phi_deg"].num(), 60, 0.05);
  // Steered off broadside the beam is wider by about 1 / cos(25 deg) in the plane of the steering.
  EXPECT_NEAR(steered["cuts"][0]["beamwidth_3db_deg"].num() / broadside["cuts"][0]["beamwidth_3db_deg"].num(),
              1 / std::cos(25 * PI / 180), 0.02);
}

TEST_F(View, ElementPatternFollowsEachElementsPointing) {
  // One element pointing along +x (second Euler angle 90 degrees).  The power
  // pattern cos^2Q over the half-space gives a directivity of 2 (2Q + 1).
  const Record e = element(0, 0, 0, 1.0, kaldo::orientationOf(0, 1.5707963f, 0));
  for (double q : {0.0, 1.0, 1.5, 4.0}) {
    SCOPED_TRACE(q);
    const Json j = pattern({e}, {"--phi", "0", "--element", "cos:" + std::to_string(q)});
    EXPECT_NEAR(j["directivity_dbi"].num(), 10 * std::log10(2 * (2 * q + 1)), 0.05);
    // (With Q = 0 the whole front half is at the peak level.)
    if (q > 0) {
      EXPECT_NEAR(j["cuts"][0]["peak_theta_deg"].num(), 90, 0.01);
    }
  }
  // Without the element pattern the single element is isotropic: 0 dBi.
  EXPECT_NEAR(pattern({e}, {"--phi", "0"})["directivity_dbi"].num(), 0, 0.01);
}

// ---- export, info --------------------------------------------------------

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) v.push_back(cur);
  return v;
}

TEST_F(View, ExportRoundTripsTheFile) {
  const float freq = 3.0f;
  std::vector<Record> el = {element(1.25, -0.5, 0.125, std::polar(0.5, 0.3)),
                            element(-7.5, 3.0, 2.0, std::polar(2.0, -2.5), kaldo::orientationOf(0.4f, 1.1f, -0.7f)),
                            element(0, 0, 0, 0.0)};
  el[1].e1 = 0.4f;
  el[1].e2 = 1.1f;
  el[1].e3 = -0.7f;
  writeElements(dir / "a.kel", el, freq);
  const double k = kaldo::wavenumber(freq), f = kaldo::unitFactor(3);  // cm
  auto check = [&](std::size_t i, const std::vector<double>& v) {
    const Record& r = el[i];
    EXPECT_NEAR(v[0] * k / f, r.X, 1e-6 * (1 + std::fabs(r.X)));
    EXPECT_NEAR(v[1] * k / f, r.Y, 1e-6 * (1 + std::fabs(r.Y)));
    EXPECT_NEAR(v[2] * k / f, r.Z, 1e-6 * (1 + std::fabs(r.Z)));
    if (std::isfinite(v[3])) {
      const auto a = std::polar(std::pow(10.0, v[3] / 20), v[4] * PI / 180);
      EXPECT_NEAR(a.real(), r.Are, 1e-6);
      EXPECT_NEAR(a.imag(), r.Aim, 1e-6);
    }
    EXPECT_NEAR(v[5] * kaldo::DEG, r.e1, 1e-6);
    EXPECT_NEAR(v[6] * kaldo::DEG, r.e2, 1e-6);
    EXPECT_NEAR(v[7] * kaldo::DEG, r.e3, 1e-6);
    for (std::size_t c = 0; c < 3; ++c) {
      const int j = static_cast<int>(c) + 1;
      EXPECT_NEAR(v[8 + c], r.M[kaldo::mix(3, j)], 1e-7);
      EXPECT_NEAR(v[11 + c], r.M[kaldo::mix(1, j)], 1e-7);
      EXPECT_NEAR(v[14 + c], r.M[kaldo::mix(2, j)], 1e-7);
    }
  };

  const ProgramRun csv = view(dir, {"export", "a.kel", "--unit", "cm"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto rows = split(csv.out, '\n');
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            "n,x,y,z,amp_db,phase_deg,euler1_deg,euler2_deg,euler3_deg,point_x,point_y,point_z,"
            "xaxis_x,xaxis_y,xaxis_z,yaxis_x,yaxis_y,yaxis_z");
  for (std::size_t i = 0; i < 3; ++i) {
    const auto cells = split(rows[i + 1], ',');
    ASSERT_EQ(cells.size(), 18u);
    EXPECT_EQ(cells[0], std::to_string(i + 1));
    std::vector<double> v;
    for (std::size_t c = 1; c < 18; ++c) v.push_back(std::stod(cells[c]));
    check(i, v);
  }
  EXPECT_EQ(split(rows[3], ',')[4], "-Inf");

  const ProgramRun js = view(dir, {"export", "a.kel", "--unit", "cm", "--format", "json"});
  ASSERT_EQ(js.status, 0) << js.err;
  const Json a = parseJson(js.out);
  ASSERT_EQ(a.arr().size(), 3u);
  const char* keys[17] = {"x",       "y",       "z",       "amp_db",  "phase_deg", "euler1_deg",
                          "euler2_deg", "euler3_deg", "point_x", "point_y", "point_z", "xaxis_x",
                          "xaxis_y", "xaxis_z", "yaxis_x", "yaxis_y", "yaxis_z"};
  for (std::size_t i = 0; i < 3; ++i) {
    std::vector<double> v;
    for (const char* key : keys) v.push_back(a[i][key].isNull() ? NAN : a[i][key].num());
    EXPECT_EQ(a[i]["n"].num(), double(i + 1));
    check(i, v);
  }
  EXPECT_TRUE(a[2]["amp_db"].isNull());
}

TEST_F(View, InfoDescribesTheArray) {
  writeElements(dir / "a.kel", line(std::vector<double>(16, 1.0)), 10.0f);
  const ProgramRun r = view(dir, {"info", "a.kel", "--unit", "cm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Elements     16\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Frequency    10 GHz"), std::string::npos) << r.out;
  // 15 half-wavelength steps along x.
  EXPECT_NE(r.out.find("7.5000 wavelengths"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("all elements point the same way"), std::string::npos) << r.out;
  // 11.8029 inches at 1 GHz: 2.9980 cm at 10 GHz.
  EXPECT_NE(r.out.find("Wavelength   2.9979"), std::string::npos) << r.out;
}

// ---- bad input, empty arrays ---------------------------------------------

TEST_F(View, BadFilesGetAMessageAndAFailingStatus) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string good;
  {
    writeElements(dir / "g.kel", line({1, 1}));
    good = kaldo::testing::readFile(dir / "g.kel");
  }
  std::string nan = good;
  const float q = NAN;
  std::memcpy(&nan[2 * 68 + 12], &q, 4);
  std::string over = good;
  over[0] = 3;
  std::string negative = good;
  negative[0] = static_cast<char>(0xff);
  negative[1] = static_cast<char>(0xff);
  const Case cases[] = {{"size", "xyz", "hold no 68-byte header record"},
                        {"count", over, "counts 3 elements but the file holds only 2"},
                        {"nan", nan, "element 2 (record 3): word 4 (A_re) is not a finite number"},
                        {"empty", "", "the file is empty"},
                        {"negative", negative, "is negative"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kaldo::testing::writeFile(dir / "bad.kel", c.bytes);
    for (const char* cmd : {"info", "export", "pattern"}) {
      const ProgramRun r = view(dir, {cmd, "bad.kel"});
      EXPECT_EQ(r.status, 1) << cmd;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
  const ProgramRun missing = view(dir, {"info", "nowhere.kel"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"pattern", "g.kel", "--bogus"}, {"pattern", "g.kel", "--element", "sin:2"}, {"frobnicate", "g.kel"},
           {"layout", "g.kel"}, {"export", "g.kel", "--unit", "furlong"}, {"pattern", "g.kel", "--step", "0"}}) {
    const ProgramRun r = view(dir, args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_FALSE(r.err.empty());
  }
  // No frequency: lengths only in wavelengths.
  writeElements(dir / "f0.kel", line({1, 1}), 0.0f);
  EXPECT_EQ(view(dir, {"export", "f0.kel", "--unit", "m"}).status, 1);
  EXPECT_EQ(view(dir, {"export", "f0.kel", "--unit", "wl"}).status, 0);
}

TEST_F(View, EmptyArraysGetASensibleAnswer) {
  writeElements(dir / "e.kel", {});
  const ProgramRun info = view(dir, {"info", "e.kel"});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("no elements"), std::string::npos) << info.out;
  const ProgramRun text = view(dir, {"pattern", "e.kel"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("no elements"), std::string::npos) << text.out;
  const Json j = parseJson(view(dir, {"pattern", "e.kel", "--json"}).out);
  EXPECT_TRUE(j["directivity_dbi"].isNull());
  EXPECT_TRUE(j["cuts"][0]["peak_theta_deg"].isNull());
  EXPECT_EQ(view(dir, {"export", "e.kel", "--format", "json"}).out, "[]\n");
  EXPECT_EQ(view(dir, {"layout", "e.kel", "-o", "e.svg"}).status, 0);
}

// ---- pictures ------------------------------------------------------------

// The SVG renderer, looked up on PATH (Debian: librsvg2-bin).
std::string renderer() {
  const char* path = std::getenv("PATH");
  for (const auto& d : split(path ? path : "", ':')) {
    const fs::path p = fs::path(d) / "rsvg-convert";
    if (!d.empty() && fs::exists(p)) return p.string();
  }
  return "";
}

TEST_F(View, PicturesRender) {
  const std::string rsvg = renderer();
  if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed";
  // A tapered arc of elements pointing outwards, so that every view has strokes.
  std::vector<Record> el;
  for (int i = 0; i < 40; ++i) {
    const double a = -1.2 + 2.4 * i / 39.0;
    const float e1 = static_cast<float>(a), e2 = 1.5707963f;
    el.push_back(element(20 * std::cos(a), 20 * std::sin(a), (i % 4) * 3.0, std::cos(a) * std::cos(a) + 0.05,
                         kaldo::orientationOf(e1, e2, 0)));
  }
  el.back().Are = 0;
  writeElements(dir / "arc.kel", el);
  std::vector<std::string> files;
  for (const char* v : {"top", "side", "front"}) {
    const std::string f = std::string("arc-") + v + ".svg";
    const ProgramRun r = view(dir, {"layout", "arc.kel", "-o", f, "--view", v, "--unit", "cm"});
    ASSERT_EQ(r.status, 0) << r.err;
    files.push_back(f);
  }
  const ProgramRun p = view(dir, {"pattern", "arc.kel", "--phi", "0,90", "--element", "cos:1", "--steer", "20,0", "-o", "pattern.svg"});
  ASSERT_EQ(p.status, 0) << p.err;
  files.push_back("pattern.svg");
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    const std::string png = (dir / (f + ".png")).string();
    const std::string cmd = quote(rsvg) + " -o " + quote(png) + " " + quote((dir / f).string()) + " 2>" + quote((dir / "rsvg.txt").string());
    EXPECT_EQ(std::system(cmd.c_str()), 0) << kaldo::testing::readFile(dir / "rsvg.txt");
    EXPECT_EQ(kaldo::testing::readFile(png).substr(1, 3), "PNG");
  }
}

// ---- import, steer and the guards on files ---------------------------------

Record readRecord(const std::string& bytes, std::size_t n) {
  Record r;
  std::memcpy(&r, bytes.data() + n * kaldo::RECORD_BYTES, kaldo::RECORD_BYTES);
  return r;
}

// The 17 words of element n of a file: position, excitation, Euler angles and
// the nine words of the orientation matrix.
std::vector<float> carriedWords(const std::string& bytes, std::size_t n) {
  const Record r = readRecord(bytes, n);
  std::vector<float> w = {r.X, r.Y, r.Z, r.Are, r.Aim, r.e1, r.e2, r.e3};
  w.insert(w.end(), r.M.begin(), r.M.end());
  return w;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Exports `file` in the unit and format, imports the table into back.kel and
// checks that every word of every element comes back bit for bit.
void expectExportImportIdentity(const fs::path& dir, const std::string& file, const char* unit, const char* format,
                                const char* freq) {
  SCOPED_TRACE(std::string(format) + " " + unit);
  const ProgramRun e = view(dir, {"export", file, "--format", format, "--unit", unit});
  ASSERT_EQ(e.status, 0) << e.err;
  const std::string table = std::string("t.") + format;
  kaldo::testing::writeFile(dir / table, e.out);
  const ProgramRun i = view(dir, {"import", table, "-o", "back.kel", "--freq", freq, "--unit", unit, "--force"});
  ASSERT_EQ(i.status, 0) << i.err;
  const std::string original = kaldo::testing::readFile(dir / file), back = kaldo::testing::readFile(dir / "back.kel");
  ASSERT_EQ(back.size(), original.size());
  long differing = 0;
  for (std::size_t n = 1; n < original.size() / kaldo::RECORD_BYTES; ++n) {
    const auto a = carriedWords(original, n), b = carriedWords(back, n);
    for (std::size_t w = 0; w < a.size(); ++w)
      if (!sameBits(a[w], b[w])) {
        if (++differing <= 5) ADD_FAILURE() << "element " << n << " word " << w << ": " << a[w] << " came back as " << b[w];
      }
    ASSERT_EQ(a.size(), 17u);
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(View, TypedValuesExportAsTyped) {
  // Elements typed into kaldo itself, in each of its length units; export
  // prints each value exactly as it was typed, and import gives back kaldo's words.
  struct Typed {
    const char* position[3];
    const char* excitation[2];
    const char* euler[3];
  };
  struct Case {
    int unit;
    const char* option;
    const char* freq;
    std::vector<Typed> elements;
  };
  const std::vector<Case> cases = {
      {1, "in", "10", {{{"0.1", "-0.6", "12.25"}, {"-3", "45"}, {"90", "0", "0"}},
                       {{"1", "2.5", "-7"}, {"0", "180"}, {"10", "20", "30"}},
                       {{"0.001", "100", "0"}, {"-12.5", "-90"}, {"-45.5", "135", "180"}}}},
      {2, "ft", "9.375", {{{"-0.3", "1.5", "0.125"}, {"-3", "45"}, {"0", "90", "0"}},
                          {{"3.7", "0", "-12.34"}, {"6", "-135.5"}, {"-90", "45", "90"}}}},
      {3, "cm", "10", {{{"1.5", "12.7", "-2.54"}, {"-3", "45"}, {"90", "0", "0"}},
                       {{"0.3", "-1.5", "15"}, {"-40", "270"}, {"33.3", "12.5", "-170"}},
                       {{"2.99792", "-0.75", "0.00001"}, {"-0.5", "0.25"}, {"1", "2", "3"}}}},
      {4, "m", "35", {{{"2.54", "0.0254", "-0.3"}, {"-3", "45"}, {"0", "0", "90"}},
                      {{"-0.0125", "1.25", "0.5"}, {"-20.75", "-180"}, {"5", "175.25", "-5"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    std::string keys = "0\nt.kel\n" + std::to_string(c.unit) + "\nyes\n" + c.freq + "\nad,el," +
                       std::to_string(c.elements.size()) + "\n";
    for (const Typed& t : c.elements)
      keys += std::string(t.position[0]) + " " + t.position[1] + " " + t.position[2] + "\n" + t.excitation[0] + " " +
              t.excitation[1] + "\n" + t.euler[0] + " " + t.euler[1] + " " + t.euler[2] + "\n";
    keys += "ex\nno";
    fs::remove(dir / "t.kel");
    std::vector<kaldo::testing::Section> run = {{"keyboard", "", keys}};
    const auto problems = kaldo::testing::runFixture(run, dir, false);
    ASSERT_TRUE(problems.empty()) << problems.front();

    const ProgramRun csv = view(dir, {"export", "t.kel", "--unit", c.option});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const ProgramRun json = view(dir, {"export", "t.kel", "--unit", c.option, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto rows = split(csv.out, '\n');
    ASSERT_EQ(rows.size(), c.elements.size() + 1);
    for (std::size_t n = 0; n < c.elements.size(); ++n) {
      const Typed& t = c.elements[n];
      const std::vector<std::string> typed = {t.position[0], t.position[1], t.position[2], t.excitation[0],
                                              t.excitation[1], t.euler[0], t.euler[1], t.euler[2]};
      const auto cells = split(rows[n + 1], ',');
      ASSERT_EQ(cells.size(), 18u);
      std::string object = "{\"n\": " + std::to_string(n + 1);
      const char* keysOf[8] = {"x", "y", "z", "amp_db", "phase_deg", "euler1_deg", "euler2_deg", "euler3_deg"};
      for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(cells[k + 1], typed[k]) << "element " << n + 1 << " column " << keysOf[k];
        object += std::string(", \"") + keysOf[k] + "\": " + typed[k];
      }
      EXPECT_NE(json.out.find(object + ", "), std::string::npos) << object << "\n" << json.out;
    }
    for (const char* format : {"csv", "json"}) expectExportImportIdentity(dir, "t.kel", c.option, format, c.freq);
  }
}

TEST_F(View, ExportThenImportGivesBackEveryWord) {
  // Words made by arithmetic: random ones, and excitations a hair beside the
  // axes, zeros of either sign, subnormal parts.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-300, 300), ang(-3.1, 3.1), amp(0.01, 3), share(0, 1);
  std::vector<Record> el;
  const std::pair<float, float> edges[] = {{1, 0},       {1, -0.0f},    {-1, 0},        {-1, -0.0f},   {0, 1},
                                           {-0.0f, 1},   {0, -1},       {-0.0f, -1},    {-1, 1e-9f},   {-1, -1e-9f},
                                           {1e-20f, 1},  {-1e-30f, -1}, {-1, 1e-38f},   {2e-45f, 1},   {0.5f, 3e-45f},
                                           {1e-40f, 0},  {-3e-39f, 7e-39f}, {1e-3f, 0}, {3e30f, -2e30f}, {1e-9f, -1}};
  for (int i = 0; i < 2000; ++i) {
    const float e1 = static_cast<float>(ang(rng)), e2 = static_cast<float>(std::fabs(ang(rng))), e3 = static_cast<float>(ang(rng));
    const double big = std::pow(10.0, 30 * share(rng) - 20);
    // Every other matrix is not quite the one of its angles, as after a turn in kaldo.
    const float h = i % 2 ? 3e-6f : 0.0f;
    Record r = element(pos(rng), pos(rng) * 1e-3, pos(rng) * big, std::polar(amp(rng), ang(rng)),
                       kaldo::orientationOf(e1 + h, e2 - h, e3 + h));
    r.e1 = e1;
    r.e2 = e2;
    r.e3 = e3;
    if (i % 10 == 0) r.X = -0.0f;
    if (static_cast<std::size_t>(i) < std::size(edges)) std::tie(r.Are, r.Aim) = edges[i];
    if (i % 50 == 49) r.Are = r.Aim = 0;
    el.push_back(r);
  }
  writeElements(dir / "a.kel", el, 9.375f);
  for (const char* format : {"csv", "json"})
    for (const char* unit : {"in", "ft", "cm", "m", "wl"}) expectExportImportIdentity(dir, "a.kel", unit, format, "9.375");
}

TEST_F(View, ExportThenImportGivesBackTheWordsAtTheEdgesOfSinglePrecision) {
  // Every finite word comes back: excitations whose magnitude lies beyond the
  // largest float (amp_db above 770.6), the largest and the smallest words in
  // positions, angles and excitations, in every unit, and the zero excitation
  // with each sign of its zeros.
  constexpr float MAX = std::numeric_limits<float>::max(), TINY = std::numeric_limits<float>::denorm_min();
  const std::pair<float, float> excitations[] = {{3.4e38f, 3.4e38f}, {-MAX, MAX},   {MAX, -TINY},       {-TINY, -MAX},
                                                 {MAX, 0},           {TINY, TINY}, {-0.0f, MAX},       {2.9e38f, -3.1e38f},
                                                 {-0.0f, 0.0f},      {0.0f, -0.0f}, {-0.0f, -0.0f},    {0.0f, 0.0f}};
  const float positions[] = {MAX, -MAX, TINY, -TINY, 1e38f, -0.0f, 3e-39f, 0};
  std::vector<Record> el;
  for (std::size_t i = 0; i < std::size(excitations); ++i) {
    Record r = element(positions[i % 8], positions[(i + 3) % 8], positions[(i + 5) % 8]);
    std::tie(r.Are, r.Aim) = excitations[i];
    r.e1 = positions[(i + 1) % 8];
    r.e2 = positions[(i + 2) % 8];
    r.e3 = positions[(i + 4) % 8];
    el.push_back(r);
  }
  writeElements(dir / "a.kel", el, 9.375f);
  for (const char* format : {"csv", "json"})
    for (const char* unit : {"in", "ft", "cm", "m", "wl"}) expectExportImportIdentity(dir, "a.kel", unit, format, "9.375");
}

TEST_F(View, ExportThenImportGivesBackKaldosMergedAndRotatedArrays) {
  // A sub-array copied onto a tilted ring by an ar merge with a final turn, and
  // a ring turned about an offset axis: orientations and excitations that
  // kaldo computed, not typed.
  const std::string keys =
      "0\nm.kel\n3\nyes\n9.375\nad,el,3\n0 0 0\n0 0\n0 0 0\n1.1 0 0\n-3 45\n0 0 0\n0 0 1.3\n-1 -30\n10 0 0\n"
      "ad,ci,7,ar\n-6.5 91\n2.3\n0\nti\n33.3\nex\n71\n1 3\n"
      "ad,ci,5\n-2 17\n1.7\n13\nro,ax\nyes\n0 0 1\n1 0.3 1\n37.7\nyes\nex\n-23\nex\nno";
  std::vector<kaldo::testing::Section> run = {{"keyboard", "", keys}};
  const auto problems = kaldo::testing::runFixture(run, dir, false);
  ASSERT_TRUE(problems.empty()) << problems.front();
  const std::string bytes = kaldo::testing::readFile(dir / "m.kel");
  ASSERT_EQ(bytes.size(), (1u + 3 + 21 + 5) * kaldo::RECORD_BYTES);
  // Most stored matrices are not the matrix of the stored angles.
  int recomputed = 0;
  for (std::size_t n = 1; n <= 29; ++n) {
    const Record r = readRecord(bytes, n);
    recomputed += kaldo::orientationOf(r.e1, r.e2, r.e3) != r.M;
  }
  EXPECT_GT(recomputed, 10);
  for (const char* format : {"csv", "json"})
    for (const char* unit : {"in", "cm", "wl"}) expectExportImportIdentity(dir, "m.kel", unit, format, "9.375");
}

TEST_F(View, ImportTakesReImAndPointingAlone) {
  kaldo::testing::writeFile(dir / "p.csv",
                            "\xEF\xBB\xBFx,y,z,re,im,point_x,point_y,point_z\r\n"
                            "1,2,3,0.5,-0.25,0,0,1\n"
                            "0,0,0,1,0,0,1,0\n"
                            "0,0,0,1,0,0,0,-1\n"
                            "0,0,0,1,0,3,0,4\n");
  const ProgramRun r = view(dir, {"import", "p.csv", "-o", "p.kel", "--freq", "3", "--unit", "wl"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = kaldo::testing::readFile(dir / "p.kel");
  ASSERT_EQ(bytes.size(), 5u * 68);
  const Record a = readRecord(bytes, 1);
  EXPECT_EQ(a.Are, 0.5f);
  EXPECT_EQ(a.Aim, -0.25f);
  EXPECT_FLOAT_EQ(a.X, static_cast<float>(2 * PI));
  const double want[4][3] = {{0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {0.6, 0, 0.8}};
  for (std::size_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const Record e = readRecord(bytes, n);
    // Row 3 is the pointing direction; the frame is the one turn of Z onto it.
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(e.M[kaldo::mix(3, c + 1)], static_cast<float>(want[n - 1][c]));
    const kaldo::Mat3 m = kaldo::orientationOf(e.e1, e.e2, e.e3);
    for (int w = 0; w < 9; ++w) EXPECT_NEAR(m[w], e.M[w], 1e-6);
    EXPECT_NEAR(e.e3, -e.e1, 1e-7);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        double d = 0;
        for (int c = 1; c <= 3; ++c) d += e.M[kaldo::mix(i, c)] * e.M[kaldo::mix(j, c)];
        EXPECT_NEAR(d, i == j ? 1 : 0, 1e-6);
      }
  }
  // The element's x axis stays in the plane of Z and the pointing direction's
  // azimuth (no twist): for (0.6, 0, 0.8) it is (0.8, 0, -0.6).
  const Record t = readRecord(bytes, 4);
  EXPECT_NEAR(t.M[kaldo::mix(1, 1)], 0.8, 1e-6);
  EXPECT_NEAR(t.M[kaldo::mix(1, 2)], 0, 1e-6);
  EXPECT_NEAR(t.M[kaldo::mix(1, 3)], -0.6, 1e-6);
}

TEST_F(View, ImportTakesTheOrientationFromTheColumnsGiven) {
  // The same element with its orientation given three ways: the whole matrix,
  // the Euler angles alone, the pointing direction alone.  The matrix is the
  // frame of angles 30, 40, 50 degrees with a tilt in its x and y axes no
  // angles give exactly.
  const float d = kaldo::DEG;
  const kaldo::Mat3 euler = kaldo::orientationOf(30 * d, 40 * d, 50 * d);
  kaldo::Mat3 given = euler;
  const float c = std::cos(2e-5f), sn = std::sin(2e-5f);  // a small turn about the pointing direction
  for (int j = 1; j <= 3; ++j) {
    given[kaldo::mix(1, j)] = c * euler[kaldo::mix(1, j)] + sn * euler[kaldo::mix(2, j)];
    given[kaldo::mix(2, j)] = -sn * euler[kaldo::mix(1, j)] + c * euler[kaldo::mix(2, j)];
  }
  auto row = [&](int i) {
    std::string t;
    for (int j = 1; j <= 3; ++j) {
      char b[32];
      t += "," + std::string(b, std::to_chars(b, b + sizeof b, given[kaldo::mix(i, j)]).ptr);
    }
    return t;
  };
  const std::string point = row(3), axes = row(1) + row(2);
  struct Case {
    std::string columns, values;
    kaldo::Mat3 want;
    bool anglesAsTyped;
  };
  kaldo::Mat3 pointOnly = kaldo::orientationOf(30 * d, 40 * d, -30 * d);
  for (int j = 1; j <= 3; ++j) pointOnly[kaldo::mix(3, j)] = given[kaldo::mix(3, j)];
  const Case cases[] = {
      {",euler1_deg,euler2_deg,euler3_deg,point_x,point_y,point_z,xaxis_x,xaxis_y,xaxis_z,yaxis_x,yaxis_y,yaxis_z",
       ",30,40,50" + point + axes, given, true},
      {",point_x,point_y,point_z,xaxis_x,xaxis_y,xaxis_z,yaxis_x,yaxis_y,yaxis_z", point + axes, given, false},
      {",euler1_deg,euler2_deg,euler3_deg", ",30,40,50", euler, true},
      {",euler1_deg,euler2_deg,euler3_deg,point_x,point_y,point_z", ",30,40,50" + point, euler, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.columns);
    kaldo::testing::writeFile(dir / "o.csv", "x,y,z,re,im" + k.columns + "\n0,0,0,1,0" + k.values + "\n");
    const ProgramRun r = view(dir, {"import", "o.csv", "-o", "o.kel", "--freq", "10", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Record e = readRecord(kaldo::testing::readFile(dir / "o.kel"), 1);
    for (int w = 0; w < 9; ++w) EXPECT_TRUE(sameBits(e.M[w], k.want[w])) << w << ": " << e.M[w] << " " << k.want[w];
    if (k.anglesAsTyped) {
      EXPECT_EQ(e.e1, 30 * d);
      EXPECT_EQ(e.e2, 40 * d);
      EXPECT_EQ(e.e3, 50 * d);
    } else {
      // The angles of the matrix, as kaldo computes them.
      kaldo::Vec3 a{};
      kaldo::eulerAnglesOf(given, a);
      EXPECT_EQ(e.e1, a[0]);
      EXPECT_EQ(e.e2, a[1]);
      EXPECT_EQ(e.e3, a[2]);
    }
  }
  // The pointing direction alone: the frame that one turn about Z x p carries onto p.
  kaldo::testing::writeFile(dir / "o.csv", "x,y,z,re,im,point_x,point_y,point_z\n0,0,0,1,0" + point + "\n");
  ASSERT_EQ(view(dir, {"import", "o.csv", "-o", "o.kel", "--freq", "10", "--force"}).status, 0);
  const Record p = readRecord(kaldo::testing::readFile(dir / "o.kel"), 1);
  for (int w = 0; w < 9; ++w) EXPECT_NEAR(p.M[w], pointOnly[w], 2e-6) << w;
  EXPECT_NEAR(p.e3, -p.e1, 1e-7);
}

TEST_F(View, ImportRefusesABadTableAndWritesNothing) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"a.csv", "x,y,z,amp_db,phase_deg\n0,0,0,0,0\n\n1,2,oops,0,0\n", "line 4, column 3: z: 'oops' is not a number"},
      {"b.csv", "x,y,z,amp_db,phase_deg,colour\n", "line 1, column 6: unknown column 'colour'"},
      {"c.csv", "x,y,amp_db,phase_deg\n0,0,0,0\n", "the column 'z' is missing"},
      {"d.csv", "x,y,z,amp_db\n0,0,0,0\n", "the column 'phase_deg' is missing"},
      {"e.csv", "x,y,z,amp_db,phase_deg,re,im\n0,0,0,0,0,1,0\n", "both as amp_db, phase_deg and as re, im"},
      {"f.csv", "x,y,z,re,im\n0,0,0,1\n", "line 2, column 5: the row has 4 cells, the header 5"},
      {"g.csv", "x,y,z,re,im\n1e39,0,0,1,0\n", "line 2, column 1: x: '1e39' is too large"},
      {"h.csv", "x,y,z,amp_db,phase_deg\n0,0,0,900,0\n", "line 2, column 4: amp_db: 900 dB is too large"},
      {"i.csv", "x,y,z,re,im,point_x,point_y,point_z\n0,0,0,1,0,0,0,0\n", "line 2, column 6: the pointing direction"},
      {"j.csv", "x,y,z,re,im,euler1_deg,euler2_deg,euler3_deg,point_x,point_y,point_z\n0,0,0,1,0,0,90,0,0,0,1\n",
       "line 2, column 9: the pointing direction is 90"},
      {"n.csv", "x,y,z,re,im,point_x,point_y,point_z,xaxis_x,xaxis_y,xaxis_z\n0,0,0,1,0,0,0,1,1,0,0\n",
       "the column 'yaxis_x' is missing: the element's x and y axes go together"},
      {"o.csv", "x,y,z,re,im,xaxis_x,xaxis_y,xaxis_z,yaxis_x,yaxis_y,yaxis_z\n0,0,0,1,0,1,0,0,0,1,0\n",
       "line 2, column 6: the element's axes are given without the pointing direction"},
      {"p.csv", "x,y,z,re,im,point_x,point_y,point_z,xaxis_x,xaxis_y,xaxis_z,yaxis_x,yaxis_y,yaxis_z\n"
                "0,0,0,1,0,0,0,1,1,0,0,0,1,0\n0,0,0,1,0,0,0,1,0,1,0,1,0,0\n",
       "line 3, column 9: the x axis, y axis and pointing direction are not a right-handed frame"},
      {"q.csv", "x,y,z,re,im,point_x,point_y,point_z,xaxis_x,xaxis_y,xaxis_z,yaxis_x,yaxis_y,yaxis_z\n"
                "0,0,0,1,0,0,0,1,1,0,0,0,1,\n",
       "line 2, column 14: yaxis_z: '' is not a number"},
      {"r.json", "[{\"x\": 0, \"y\": 0, \"z\": 0, \"re\": 1, \"im\": 0, \"point_x\": 0, \"point_y\": 0, \"point_z\": 1,\n"
                 "  \"xaxis_x\": 1, \"xaxis_y\": 0, \"xaxis_z\": 0, \"yaxis_x\": 0, \"yaxis_y\": 1, \"yaxis_z\": 0},\n"
                 " {\"x\": 0, \"y\": 0, \"z\": 0, \"re\": 1, \"im\": 0, \"point_x\": 0, \"point_y\": 0, \"point_z\": 1}]\n",
       "line 3, column 1: the column 'xaxis_x' is missing here but given in the first element"},
      {"k.json", "[\n {\"x\": 0, \"y\": 0, \"z\": 0, \"re\": 1, \"im\": 0},\n {\"x\": 1, \"y\": nope, \"z\": 0, \"re\": 1, \"im\": 0}\n]\n",
       "line 3, column 16: y: 'nope' is not a number"},
      {"l.json", "[{\"x\": 0, \"y\": 0, \"z\": 0, \"re\": 1, \"im\": 0}\n", "line 2, column 1: expected ',' or ']'"},
      {"m.json", "[{\"x\": 0, \"y\": 0, \"z\": 0, \"re\": 1, \"im\": 0, \"x\": 2}]", "line 1, column 45: the column 'x' is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kaldo::testing::writeFile(dir / c.name, c.text);
    const ProgramRun r = view(dir, {"import", c.name, "-o", "out.kel", "--freq", "10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.kel"));
  }
  // Options: no frequency, a bad one.
  EXPECT_EQ(view(dir, {"import", "a.csv", "-o", "out.kel"}).status, 2);
  EXPECT_EQ(view(dir, {"import", "a.csv", "-o", "out.kel", "--freq", "0"}).status, 2);
  EXPECT_EQ(view(dir, {"import", "a.csv", "-o", "out.kel", "--freq", "1e-45"}).status, 2);
}

TEST_F(View, OutputsNeverReplaceTheirInput) {
  writeElements(dir / "a.kel", line({1, 1, 1}));
  const std::string before = kaldo::testing::readFile(dir / "a.kel");
  fs::create_hard_link(dir / "a.kel", dir / "same.kel");
  kaldo::testing::writeFile(dir / "t.csv", "x,y,z,re,im\n0,0,0,1,0\n");
  fs::create_hard_link(dir / "t.csv", dir / "t-link.kel");
  fs::create_directories(dir / "sub");
  const std::vector<std::vector<std::string>> runs = {
      {"layout", "a.kel", "-o", "same.kel"},
      {"pattern", "a.kel", "-o", "sub/../a.kel"},
      {"steer", "a.kel", "-o", "same.kel", "--to", "10,0", "--force"},
      {"import", "t.csv", "-o", "t-link.kel", "--freq", "10", "--force"},
      {"map", "a.kel", "-o", "same.kel"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0]);
    const ProgramRun r = view(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
  }
  EXPECT_EQ(kaldo::testing::readFile(dir / "a.kel"), before);
  EXPECT_EQ(kaldo::testing::readFile(dir / "t.csv"), "x,y,z,re,im\n0,0,0,1,0\n");
  // Another existing file is replaced only with --force.
  writeElements(dir / "b.kel", line({1}));
  const ProgramRun s = view(dir, {"steer", "a.kel", "-o", "b.kel", "--to", "10,0"});
  EXPECT_EQ(s.status, 2);
  EXPECT_NE(s.err.find("already exists; give --force"), std::string::npos) << s.err;
  EXPECT_EQ(view(dir, {"steer", "a.kel", "-o", "b.kel", "--to", "10,0", "--force"}).status, 0);
}

TEST_F(View, OnlyRegularFilesOfBoundedSizeAreRead) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  {
    // One record more than the largest element file, as a sparse file.
    std::ofstream f(dir / "huge.kel", std::ios::binary);
  }
  fs::resize_file(dir / "huge.kel", static_cast<std::uintmax_t>(kaldo::MAX_ELEMENTS + 2) * 68);
  struct Case {
    std::string file, message;
  };
  const Case cases[] = {{(dir / "fifo").string(), "a FIFO, not an element file"},
                        {"/dev/zero", "a character device, not an element file"},
                        {dir.string(), "a directory, not an element file"},
                        {(dir / "huge.kel").string(), "larger than an element file can be"}};
  for (const auto& c : cases)
    for (const char* cmd : {"info", "export", "pattern", "steer"}) {
      SCOPED_TRACE(c.file + " " + cmd);
      std::vector<std::string> args = {cmd, c.file};
      if (std::string(cmd) == "steer") args.insert(args.end(), {"-o", "s.kel", "--to", "0,0"});
      const ProgramRun r = view(dir, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  // An array so large that its cuts would need more samples than are worked.
  writeElements(dir / "wide.kel", {element(0, 0, 0), element(2e6, 0, 0)});
  const ProgramRun w = view(dir, {"pattern", "wide.kel", "--no-directivity"});
  EXPECT_EQ(w.status, 1);
  EXPECT_NE(w.err.find("too large for its cuts to be resolved"), std::string::npos) << w.err;
  // A step so fine that the samples would not fit is refused with the bound.
  writeElements(dir / "a.kel", line({1, 1}));
  const ProgramRun r = view(dir, {"pattern", "a.kel", "--step", "1e-9"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--step 1e-9 asks for 360000000000 samples per cut; the finest step is 0.001 degree"),
            std::string::npos)
      << r.err;
}

TEST_F(View, SteeringWrittenIntoTheFileNeedsNoSteer) {
  // A 12 x 12 grid at 0.6 wavelength spacing with a gentle taper.
  std::vector<Record> el;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      el.push_back(element((i - 5.5) * 1.2 * PI + 7, (j - 5.5) * 1.2 * PI - 3, 0.4 * i, std::polar(1.0 + 0.05 * i, 0.1 * j)));
  writeElements(dir / "a.kel", el);
  const ProgramRun s = view(dir, {"steer", "a.kel", "-o", "s.kel", "--to", "25,30"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("Wrote s.kel: 144 elements, phases added to steer the beam to theta 25, phi 30"), std::string::npos)
      << s.out;
  const ProgramRun a = view(dir, {"pattern", "s.kel", "--phi", "30", "--json", "--no-directivity"});
  const ProgramRun b = view(dir, {"pattern", "a.kel", "--phi", "30", "--json", "--no-directivity", "--steer", "25,30"});
  const Json ja = parseJson(a.out), jb = parseJson(b.out);
  // The steering of the original phases leaves them in; the beam is at the steer only when they are replaced.
  EXPECT_NEAR(ja["cuts"][0]["peak_theta_deg"].num(), jb["cuts"][0]["peak_theta_deg"].num(), 1e-3);
  EXPECT_NEAR(ja["cuts"][0]["peak_sidelobe_db"].num(), jb["cuts"][0]["peak_sidelobe_db"].num(), 1e-3);
  ASSERT_EQ(view(dir, {"steer", "a.kel", "-o", "r.kel", "--to", "25,30", "--replace-phase"}).status, 0);
  const Json jr = parseJson(view(dir, {"pattern", "r.kel", "--phi", "30", "--json"}).out);
  EXPECT_NEAR(jr["cuts"][0]["peak_theta_deg"].num(), 25, 0.01);
  EXPECT_NEAR(jr["directivity_peak"]["theta_deg"].num(), 25, 0.01);
  EXPECT_NEAR(jr["directivity_peak"]["phi_deg"].num(), 30, 0.05);
  // Replaced phases keep the amplitudes.
  const std::string bytes = kaldo::testing::readFile(dir / "r.kel");
  for (std::size_t n = 1; n <= el.size(); ++n) {
    const Record r = readRecord(bytes, n);
    EXPECT_NEAR(std::hypot(r.Are, r.Aim), std::hypot(el[n - 1].Are, el[n - 1].Aim), 1e-6);
  }
}

TEST_F(View, SectorSwitchesOffTheElementsFacingAway) {
  // A ring of 36 elements pointing outwards, every 10 degrees of azimuth.
  std::vector<Record> el;
  for (int i = 0; i < 36; ++i) {
    const float a = static_cast<float>(i * 10 * PI / 180);
    Record r = element(30 * std::cos(a), 30 * std::sin(a), 0, 1.0, kaldo::orientationOf(a, 1.5707964f, 0));
    el.push_back(r);
  }
  writeElements(dir / "ring.kel", el);
  struct Case {
    const char* sector;
    int lit;
  };
  // Beam at phi 0 in the plane of the ring: within 45 degrees, elements -40..40 (9 of them).
  for (const Case c : {Case{"45", 9}, Case{"40", 9}, Case{"5", 1}, Case{"180", 36}}) {
    SCOPED_TRACE(c.sector);
    const ProgramRun s = view(dir, {"steer", "ring.kel", "-o", "lit.kel", "--to", "90,0", "--sector", c.sector, "--force"});
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find("; " + std::to_string(36 - c.lit) + " element"), std::string::npos) << s.out;
    const std::string bytes = kaldo::testing::readFile(dir / "lit.kel");
    int lit = 0;
    for (std::size_t n = 1; n <= 36; ++n) {
      const Record r = readRecord(bytes, n);
      lit += r.Are != 0 || r.Aim != 0;
    }
    EXPECT_EQ(lit, c.lit);
  }
}

// A square grid of n x n isotropic elements at the spacing in wavelengths.
std::vector<Record> grid(int n, double spacing) {
  std::vector<Record> el;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      el.push_back(element((i - 0.5 * (n - 1)) * 2 * PI * spacing, (j - 0.5 * (n - 1)) * 2 * PI * spacing, 0));
  return el;
}

TEST_F(View, MapMarksTheGratingLobesInsideTheVisibleRegion) {
  // 0.8 wavelength spacing steered to theta 40 in phi 0: the grating lobe
  // u0 - 1/0.8 lies inside the unit circle, those at v = +-1.25 outside.
  writeElements(dir / "wide.kel", grid(12, 0.8));
  const ProgramRun r = view(dir, {"map", "wide.kel", "-o", "wide.svg", "--steer", "40,0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("main beam at theta 40.00, phi 0.00\n"), std::string::npos) << r.out;
  const double u = std::sin(40 * PI / 180) - 1.25;
  char lobe[64];
  std::snprintf(lobe, sizeof lobe, "G1  theta %7.2f  phi  180.00  u %7.4f  v  0.0000", std::asin(-u) * 180 / PI, u);
  EXPECT_NE(r.out.find(lobe), std::string::npos) << r.out << lobe;
  EXPECT_EQ(r.out.find("G2"), std::string::npos) << r.out;
  // Half a wavelength: no grating lobe wherever the beam is steered.
  writeElements(dir / "half.kel", grid(12, 0.5));
  const ProgramRun h = view(dir, {"map", "half.kel", "-o", "half.svg", "--steer", "60,30", "--size", "128"});
  ASSERT_EQ(h.status, 0) << h.err;
  EXPECT_NE(h.out.find("No grating lobes inside the visible region."), std::string::npos) << h.out;
  EXPECT_EQ(view(dir, {"map", "half.kel", "-o", "x.svg", "--size", "3"}).status, 2);
  EXPECT_EQ(view(dir, {"map", "half.kel", "-o", "x.svg", "--range-db", "0"}).status, 2);

  // The map itself, the PNG inside the SVG: 256 pixels square, white outside the
  // unit circle, the top colour of the bar at the main beam.
  {
    const std::string svg = kaldo::testing::readFile(dir / "wide.svg");
    const std::size_t at = svg.find("data:image/png;base64,");
    ASSERT_NE(at, std::string::npos);
    const std::string b64 = svg.substr(at + 22, svg.find('"', at) - at - 22);
    std::string bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char ch : b64) {
      const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      const char* p = std::strchr(A, ch);
      if (ch == '=' || !p) break;
      acc = (acc << 6) | static_cast<std::uint32_t>(p - A);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        bytes += static_cast<char>((acc >> bits) & 0xff);
      }
    }
    const auto map = kaldo::testing::decodePng(bytes);
    ASSERT_EQ(map.width, 256);
    ASSERT_EQ(map.height, 256);
    EXPECT_EQ(map.at(0, 0), (std::array<int, 3>{255, 255, 255}));
    const int i = static_cast<int>((std::sin(40 * PI / 180) + 1) / 2 * 256), j = 128;
    const auto beam = map.at(i, j);
    EXPECT_GT(beam[0], 200);  // viridis at the top: (253, 231, 37)
    EXPECT_GT(beam[1], 200);
    EXPECT_LT(beam[2], 90);
  }
  // What a browser shows: bright at the beams, dark between, white outside the circle.
  const std::string rsvg = renderer();
  if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed";
  const std::string png = (dir / "wide.png").string();
  ASSERT_EQ(std::system((quote(rsvg) + " -o " + quote(png) + " " + quote((dir / "wide.svg").string())).c_str()), 0);
  const auto img = kaldo::testing::decodePng(kaldo::testing::readFile(png));
  auto X = [](double uu) { return static_cast<int>(70 + (uu + 1) / 2 * 512); };
  auto Y = [](double vv) { return static_cast<int>(70 + (1 - vv) / 2 * 512); };
  const double u0 = std::sin(40 * PI / 180);
  for (double at : {u0, u}) {
    SCOPED_TRACE(at);
    const auto c = img.at(X(at) + 4, Y(0) + 4);  // within the marker, clear of its strokes
    EXPECT_GT(c[1], 170);
    EXPECT_LT(c[2], 160);
  }
  const auto between = img.at(X(0.5 * (u0 + u)), Y(0.5));
  EXPECT_LT(between[1], 80);
  const auto outside = img.at(X(-0.97), Y(0.97));
  EXPECT_EQ(outside, (std::array<int, 3>{255, 255, 255}));
}

TEST_F(View, ConicalCutsOfALine) {
  // A uniform line of 16 along x at half a wavelength: the field depends on
  // u_x = sin(theta) cos(phi) alone.  Round the cone theta = T the main beam
  // (u_x = 0) is at phi = +-90 and the first nulls where sin(T) cos(phi) = 2/16.
  const Json j = pattern(line(std::vector<double>(16, 1.0)), {"--phi", "0", "--conical", "90,30", "--no-directivity"});
  ASSERT_EQ(j["cuts"].arr().size(), 3u);
  const Json& broad = j["cuts"][0];
  for (std::size_t c = 1; c <= 2; ++c) {
    const Json& cut = j["cuts"][c];
    const double t = c == 1 ? 90 : 30;
    SCOPED_TRACE(t);
    EXPECT_NEAR(cut["theta_deg"].num(), t, 1e-9);
    EXPECT_EQ(std::get<std::string>(cut["cut"].v), "conical");
    EXPECT_NEAR(std::fabs(cut["peak_phi_deg"].num()), 90, 1e-3);
    EXPECT_NEAR(cut["peak_db"].num(), 0, 1e-3);
    EXPECT_TRUE(std::get<bool>(cut["through_main_beam"].v));
    const double nullPhi = std::acos(2.0 / 16 / std::sin(t * PI / 180)) * 180 / PI;
    EXPECT_NEAR(cut["beamwidth_null_deg"].num(), 2 * (90 - nullPhi), 1e-3);
    EXPECT_NEAR(cut["peak_sidelobe_db"].num(), broad["peak_sidelobe_db"].num(), 0.01);
  }
  // Round theta = 90 the cut is the phi = 0 cut turned by 90 degrees.
  EXPECT_NEAR(j["cuts"][1]["beamwidth_3db_deg"].num(), broad["beamwidth_3db_deg"].num(), 1e-3);
  // The samples at the step: theta 10 on the line's axis plane, by hand:
  // |sin(8 psi) / (16 sin(psi / 2))|^2 with psi = pi sin(10 deg).
  const Json& samples = broad["samples"];
  ASSERT_EQ(samples["theta_deg"].arr().size(), 361u);
  EXPECT_NEAR(samples["theta_deg"][190].num(), 10, 1e-9);
  const double psi = PI * std::sin(10 * PI / 180);
  EXPECT_NEAR(samples["db"][190].num(), 20 * std::log10(std::fabs(std::sin(8 * psi) / (16 * std::sin(psi / 2)))), 1e-3);
  EXPECT_NEAR(samples["db"][180].num(), 0, 1e-4);
  EXPECT_EQ(j["cuts"][1]["samples"]["phi_deg"].arr().size(), 361u);
}

// The y of each dB tick label of a pattern plot: the plot's own scale.
std::vector<std::pair<double, double>> dbTicks(const std::string& svg) {
  std::vector<std::pair<double, double>> t;
  for (std::size_t at = svg.find("class=\"db-tick\""); at != std::string::npos; at = svg.find("class=\"db-tick\"", at + 1)) {
    const std::size_t open = svg.rfind("<text", at);
    const std::size_t y = svg.find(" y=\"", open) + 4;
    const std::size_t text = svg.find('>', at) + 1;
    t.push_back({std::stod(svg.substr(text)), std::stod(svg.substr(y)) - 4.5});
  }
  return t;
}

TEST_F(View, CutsReportLevelsAgainstTheMainBeam) {
  // A 10 x 10 grid steered off every principal plane: the cut phi = 0 passes
  // near the beam, a little below its peak; phi = 90 misses it.
  std::vector<Record> el = grid(10, 0.5);
  writeElements(dir / "g.kel", el);
  const ProgramRun r = view(dir, {"pattern", "g.kel", "--steer", "30,4", "--phi", "0,90,0", "--conical", "30",
                               "--json", "-o", "g.svg", "--floor", "-60"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json j = parseJson(r.out);
  const Json& near = j["cuts"][0];
  const Json& miss = j["cuts"][1];
  const Json& cone = j["cuts"][3];
  EXPECT_LT(near["peak_db"].num(), -0.05);
  EXPECT_GT(near["peak_db"].num(), -3);
  EXPECT_TRUE(std::get<bool>(near["through_main_beam"].v));
  EXPECT_NEAR(cone["peak_db"].num(), 0, 0.01);
  EXPECT_NEAR(cone["peak_phi_deg"].num(), 4, 0.01);
  EXPECT_LT(miss["peak_db"].num(), -3);
  EXPECT_FALSE(std::get<bool>(miss["through_main_beam"].v));
  for (const char* k : {"beamwidth_3db_deg", "beamwidth_null_deg", "peak_sidelobe_db"}) EXPECT_TRUE(miss[k].isNull()) << k;
  // Sidelobes relative to the main beam: the cut's own level plus its peak.
  ASSERT_FALSE(near["sidelobes"].arr().empty());
  double highest = -1e9;
  for (const auto& s : near["sidelobes"].arr()) highest = std::max(highest, s["db"].num());
  EXPECT_NEAR(near["peak_sidelobe_db"].num(), highest, 1e-5);

  // In the picture each sidelobe mark sits at the level the table gives, on the plot's own scale.
  const std::string svg = kaldo::testing::readFile(dir / "g.svg");
  const auto ticks = dbTicks(svg);
  ASSERT_GE(ticks.size(), 2u);
  const double perDb = (ticks.back().second - ticks.front().second) / (ticks.back().first - ticks.front().first);
  std::vector<double> marks;
  for (std::size_t at = svg.find("class=\"sidelobe\""); at != std::string::npos; at = svg.find("class=\"sidelobe\"", at + 1))
    marks.push_back(std::stod(svg.substr(svg.find(" y1=\"", at) + 5)));
  ASSERT_EQ(marks.size(), 3u);  // phi 0 twice and the cone; none for the cut that misses the beam
  const double want[3] = {near["peak_sidelobe_db"].num(), j["cuts"][2]["peak_sidelobe_db"].num(), cone["peak_sidelobe_db"].num()};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(ticks.front().first + (marks[static_cast<std::size_t>(k)] - ticks.front().second) / perDb, want[k], 0.01);
  // The identical cuts are drawn with different dashes.
  std::set<std::string> dashes;
  std::size_t curves = 0;
  for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1), ++curves) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    const std::size_t d = tag.find("stroke-dasharray=\"");
    dashes.insert(d == std::string::npos ? "" : tag.substr(d, tag.find('"', d + 18) - d));
  }
  EXPECT_EQ(curves, 4u);
  EXPECT_EQ(dashes.size(), 4u);
  // The table says which cut misses the beam.
  const ProgramRun t = view(dir, {"pattern", "g.kel", "--steer", "30,4", "--phi", "90", "--no-directivity"});
  EXPECT_NE(t.out.find("does not pass through the main beam"), std::string::npos) << t.out;
}

// Whether the SVG renderer has a font to draw text with.
bool rendersText(const fs::path& dir, const std::string& rsvg) {
  kaldo::testing::writeFile(dir / "font.svg",
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"30\"><rect width=\"60\" "
                            "height=\"30\" fill=\"#fff\"/><text x=\"5\" y=\"22\" font-size=\"20\">Hk</text></svg>\n");
  const std::string png = (dir / "font.png").string();
  if (std::system((quote(rsvg) + " -o " + quote(png) + " " + quote((dir / "font.svg").string())).c_str()) != 0) return false;
  const auto img = kaldo::testing::decodePng(kaldo::testing::readFile(png));
  for (std::size_t i = 0; i < img.rgb.size(); ++i)
    if (img.rgb[i] < 128) return true;
  return false;
}

TEST_F(View, TitlesFitOnANarrowArray) {
  const std::string rsvg = renderer();
  if (rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed";
  if (!rendersText(dir, rsvg)) GTEST_SKIP() << "no font to draw the title with";
  // A line along y seen from the top: a plot a few pixels wide under a long name.
  std::vector<Record> el;
  for (int i = 0; i < 20; ++i) el.push_back(element(0, i * PI, 0));
  const std::string name = "a-rather-long-name-for-a-line-of-elements.kel";
  writeElements(dir / name, el);
  ASSERT_EQ(view(dir, {"layout", name, "-o", "n.svg"}).status, 0);
  const std::string png = (dir / "n.png").string();
  ASSERT_EQ(std::system((quote(rsvg) + " -o " + quote(png) + " " + quote((dir / "n.svg").string())).c_str()), 0);
  const auto img = kaldo::testing::decodePng(kaldo::testing::readFile(png));
  // The title row is clear of ink over the last few columns.
  for (int y = 8; y < 36; ++y)
    for (int x = img.width - 6; x < img.width; ++x) EXPECT_EQ(img.at(x, y), (std::array<int, 3>{255, 255, 255})) << x << "," << y;
}

// ---- kaldo's HP-GL plots ---------------------------------------------------

// Where the ink of a picture falls: which cells of a grid laid over the inked
// part of the picture hold ink.
struct InkMap {
  int width = 0, height = 0;
  std::vector<char> ink;
  bool at(int x, int y) const { return ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] != 0; }
};

InkMap inkOfPng(const kaldo::testing::Image& img) {
  InkMap m{img.width, img.height, {}};
  m.ink.resize(img.rgb.size() / 3);
  for (std::size_t i = 0; i < m.ink.size(); ++i)
    m.ink[i] = img.rgb[3 * i] + img.rgb[3 * i + 1] + img.rgb[3 * i + 2] < 3 * 180;
  return m;
}

InkMap inkOfPbm(const std::string& pbm) {
  std::istringstream in(pbm);
  std::string magic;
  InkMap m;
  in >> magic >> m.width >> m.height;
  in.get();
  EXPECT_EQ(magic, "P4");
  const std::size_t stride = (static_cast<std::size_t>(m.width) + 7) / 8;
  const std::string bits = pbm.substr(static_cast<std::size_t>(in.tellg()));
  m.ink.resize(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height));
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const std::size_t b = static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) / 8;
      m.ink[static_cast<std::size_t>(y) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(x)] =
          b < bits.size() && (static_cast<unsigned char>(bits[b]) >> (7 - x % 8)) & 1;
    }
  return m;
}

struct InkGrid {
  double aspect = 0;  // width over height of the inked part
  int cols = 0, rows = 0;
  std::vector<char> cell;
};

InkGrid gridOf(const InkMap& m, int cols) {
  int x0 = m.width, x1 = -1, y0 = m.height, y1 = -1;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (m.at(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  InkGrid g;
  if (x1 < 0) return g;
  g.aspect = static_cast<double>(x1 - x0 + 1) / (y1 - y0 + 1);
  g.cols = cols;
  g.rows = std::max(1, static_cast<int>(std::lround(cols / g.aspect)));
  g.cell.assign(static_cast<std::size_t>(g.cols * g.rows), 0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (m.at(x, y)) {
        const int c = std::min(g.cols - 1, (x - x0) * g.cols / (x1 - x0 + 1));
        const int r = std::min(g.rows - 1, (y - y0) * g.rows / (y1 - y0 + 1));
        g.cell[static_cast<std::size_t>(r * g.cols + c)] = 1;
      }
  return g;
}

// The share of a's inked cells that have ink in b at the same cell or a neighbour.
double inkShared(const InkGrid& a, const InkGrid& b) {
  int inked = 0, shared = 0;
  for (int r = 0; r < a.rows; ++r)
    for (int c = 0; c < a.cols; ++c) {
      if (!a.cell[static_cast<std::size_t>(r * a.cols + c)]) continue;
      ++inked;
      bool found = false;
      for (int dr = -1; dr <= 1 && !found; ++dr)
        for (int dc = -1; dc <= 1 && !found; ++dc) {
          const int rr = r + dr, cc = c + dc;
          found = rr >= 0 && cc >= 0 && rr < b.rows && cc < b.cols && b.cell[static_cast<std::size_t>(rr * b.cols + cc)];
        }
      shared += found;
    }
  return inked ? static_cast<double>(shared) / inked : 0;
}

// The HP-GL of kaldo's plot of a filled-ring construction, from its dialogue fixture.
std::string ringPlot() {
  const std::string dlg = kaldo::testing::readFile(fs::path(KALDO_FIXTURE_DIR) / "ring_filled_taylor_plot.dlg");
  const std::size_t at = dlg.find("=== text taylor.plt\n");
  EXPECT_NE(at, std::string::npos);
  const std::size_t from = at + 20, to = dlg.find("\n=== ", from);
  return dlg.substr(from, to == std::string::npos ? std::string::npos : to - from + 1);
}

// Every instruction kaldo writes, and user scaling, pens 1 to 4, a dot and a turned label.
const char* const SAMPLE_PLOT =
    "IN;SP1;PU;PA 1000,1000;PD;PA 5000,1000,5000,4000,1000,4000,1000,1000;\n"
    "SP2;PU;PA 1500,1500;PD;PR 500,0,0,500;PA 1500,1500;\n"
    "SP3;SI 0.3,0.4;PU;PA 1200,3500;LBHello kaldo\x03\n DI0.,1.\nPU;PA 4800,1200;LBUp the side\x03\n DI1.,0.\n"
    "IP 1000,1000,5000,4000;SC 0,100,0,100;SP4;PU;PA 60,20;PD;PA 90,60;PU;PA 70,70;PD;PU;\n";

TEST_F(View, PlotDrawsInkWhereAnHpglPlotterDoes) {
  const std::string rsvg = renderer();
  std::string hp2xx;
  {
    const char* path = std::getenv("PATH");
    for (const auto& d : split(path ? path : "", ':'))
      if (!d.empty() && fs::exists(fs::path(d) / "hp2xx")) hp2xx = (fs::path(d) / "hp2xx").string();
  }
  if (rsvg.empty() || hp2xx.empty()) GTEST_SKIP() << "rsvg-convert or hp2xx is not installed";
  if (!rendersText(dir, rsvg)) GTEST_SKIP() << "no font to draw labels with";
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"ring", ringPlot()}, {"sample", SAMPLE_PLOT}}) {
    SCOPED_TRACE(name);
    kaldo::testing::writeFile(dir / (name + ".hpgl"), text);
    const ProgramRun r = view(dir, {"plot", name + ".hpgl", "-o", name + ".svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("not drawn"), std::string::npos) << r.out;
    const std::string png = (dir / (name + ".png")).string(), pbm = (dir / (name + ".pbm")).string();
    ASSERT_EQ(std::system((quote(rsvg) + " -o " + quote(png) + " " + quote((dir / (name + ".svg")).string())).c_str()), 0);
    ASSERT_EQ(std::system((quote(hp2xx) + " -q -m pbm -d 150 -f " + quote(pbm) + " " +
                           quote((dir / (name + ".hpgl")).string()) + " >/dev/null 2>&1").c_str()),
              0);
    const InkGrid ours = gridOf(inkOfPng(kaldo::testing::decodePng(kaldo::testing::readFile(png))), 48);
    const InkGrid theirs = gridOf(inkOfPbm(kaldo::testing::readFile(pbm)), 48);
    ASSERT_GT(ours.cols, 0);
    ASSERT_GT(theirs.cols, 0);
    // The same page shape, and ink in the same places.
    EXPECT_NEAR(ours.aspect, theirs.aspect, 0.03 * theirs.aspect);
    EXPECT_GT(inkShared(ours, theirs), 0.93);
    EXPECT_GT(inkShared(theirs, ours), 0.93);
  }
}

TEST_F(View, PlotKeepsPensLabelsAndPage) {
  kaldo::testing::writeFile(dir / "s.hpgl", SAMPLE_PLOT);
  const ProgramRun r = view(dir, {"plot", "s.hpgl", "-o", "s.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Wrote s.svg: 9 pen strokes, 2 labels\n");
  const std::string svg = kaldo::testing::readFile(dir / "s.svg");
  // Pens as colours: the frame black, the triangle red, the labels green, the scaled line blue.
  for (const char* c : {"<polyline stroke=\"#000000\"", "<polyline stroke=\"#d00000\"", "fill=\"#008a00\"",
                        "<polyline stroke=\"#0000d0\""})
    EXPECT_NE(svg.find(c), std::string::npos) << c;
  // The line in user units: 60,20 to 90,60 between P1 = (1000,1000) and P2 = (5000,4000)
  // is 3400,1600 to 4600,2800; the page starts 4 % of 4000 left of and below the frame.
  EXPECT_NE(svg.find("points=\"2560,2560 3760,1360 \""), std::string::npos) << svg;
  // Labels: characters of 0.3 cm (120 units) in cells of 180 units, 0.4 cm high;
  // the second turned to run up the page.
  EXPECT_NE(svg.find("<desc>Hello kaldo</desc><text x=\"60\" y=\"0\">H</text><text x=\"240\" y=\"0\">e</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("font-size=\"219.2\""), std::string::npos);
  EXPECT_NE(svg.find("transform=\"translate(3960 2960) rotate(-90)\"><desc>Up the side</desc>"), std::string::npos) << svg;
  // The page: the frame with its margin, 4320 x 3320 units at 1000 pixels across.
  EXPECT_NE(svg.find("width=\"1000\" height=\"769\" viewBox=\"0 0 4320 3320\""), std::string::npos);
  // Not a plot, and an output that is the input.
  kaldo::testing::writeFile(dir / "empty.hpgl", ";;\n");
  EXPECT_EQ(view(dir, {"plot", "empty.hpgl", "-o", "e.svg"}).status, 1);
  EXPECT_EQ(view(dir, {"plot", "s.hpgl", "-o", "s.hpgl"}).status, 2);
  EXPECT_EQ(kaldo::testing::readFile(dir / "s.hpgl"), SAMPLE_PLOT);
}

TEST_F(View, ReadmeListsEveryOption) {
  // The manual's table of options has a row for every option each command's help names.
  const std::string readme = kaldo::testing::readFile(fs::path(KALDO_SOURCE_DIR) / "docs" / "kaldo-view.md");
  const std::size_t start = readme.find("| Command | Option | Meaning (default) |");
  ASSERT_NE(start, std::string::npos);
  const std::string table = readme.substr(start, readme.find("\n\n", start) - start);
  for (const char* cmd : {"info", "export", "import", "layout", "pattern", "steer", "map", "plot", "report", "tolerance", "scan"}) {
    SCOPED_TRACE(cmd);
    const ProgramRun help = view(dir, {cmd, "--help"});
    ASSERT_EQ(help.status, 0);
    // The options: those of the usage lines and of the lines that describe one option each.
    std::set<std::string> options;
    for (const auto& line : split(help.out, '\n')) {
      const std::size_t lead = line.find_first_not_of(' ');
      if (lead == std::string::npos) continue;
      if (line.rfind("kaldo-view", 0) != 0 && line[lead] != '[' && line[lead] != '-') continue;
      for (std::size_t at = line.find('-'); at != std::string::npos; at = line.find('-', at + 1)) {
        if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '[' && line[at - 1] != '|') continue;
        std::size_t end = at + 1;
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '-')) ++end;
        const std::string opt = line.substr(at, end - at);
        if ((opt.size() > 2 && opt[1] == '-' && std::isalpha(static_cast<unsigned char>(opt[2]))) || opt == "-o")
          options.insert(opt);
      }
    }
    EXPECT_FALSE(options.empty());
    for (const auto& opt : options) {
      bool listed = false;
      for (const auto& row : split(table, '\n')) {
        const auto cells = split(row, '|');
        if (cells.size() < 3) continue;
        const bool forCommand = cells[1].find(cmd) != std::string::npos || cells[1] == " all ";
        listed = listed || (forCommand && cells[2].find("`" + opt) != std::string::npos);
      }
      EXPECT_TRUE(listed) << opt;
    }
  }
}

TEST_F(View, ReadmeConformalExampleRunsAsShown) {
  // The commands of the manual's conformal example, run on its table, print
  // what the manual shows (up to the "..." that stands for the rest of a table).
  const std::string readme = kaldo::testing::readFile(fs::path(KALDO_SOURCE_DIR) / "docs" / "kaldo-view.md");
  const std::size_t section = readme.find("\n## A conformal array brought in from a table\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t open = readme.find("```\n", section) + 4;
  const std::string block = readme.substr(open, readme.find("```\n", open) - open);
  fs::create_directories(dir / "view" / "examples");
  fs::copy_file(fs::path(KALDO_SOURCE_DIR) / "view" / "examples" / "cylinder.csv", dir / "view" / "examples" / "cylinder.csv");
  const int commands = kaldo::testing::expectTranscript(block, dir);
  EXPECT_EQ(commands, 4);
  for (const char* picture : {"lit-pattern.svg", "lit-map.svg"}) EXPECT_TRUE(fs::exists(dir / picture)) << picture;
}

}  // namespace
