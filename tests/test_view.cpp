// kaldo-view, run as a separate program on element files written here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "store/record.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::Record;

namespace {

constexpr double PI = 3.141592653589793;

// ---- element files -------------------------------------------------------

Record element(double x, double y, double z, std::complex<double> a = 1.0, kaldo::Mat3 m = kaldo::identity3()) {
  Record r;
  r.X = static_cast<float>(x);
  r.Y = static_cast<float>(y);
  r.Z = static_cast<float>(z);
  r.Are = static_cast<float>(a.real());
  r.Aim = static_cast<float>(a.imag());
  r.M = m;
  return r;
}

void writeElements(const fs::path& p, const std::vector<Record>& el, float freq = 10.0f, int nel = -1) {
  std::ofstream f(p, std::ios::binary);
  const Record h = kaldo::encodeHeader(nel < 0 ? static_cast<int>(el.size()) : nel, freq);
  f.write(reinterpret_cast<const char*>(&h), kaldo::RECORD_BYTES);
  for (const auto& r : el) f.write(reinterpret_cast<const char*>(&r), kaldo::RECORD_BYTES);
}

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

struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ToolRun view(const fs::path& dir, const std::vector<std::string>& args) {
  std::string cmd = quote(KALDO_VIEW_BINARY);
  for (const auto& a : args) cmd += " " + quote(a);
  const fs::path o = dir / "stdout.txt", e = dir / "stderr.txt";
  cmd = "cd " + quote(dir.string()) + " && " + cmd + " >" + quote(o.string()) + " 2>" + quote(e.string());
  const int raw = std::system(cmd.c_str());
  ToolRun r;
  // A crash is a failure of its own: the status must be a plain exit.
  EXPECT_TRUE(WIFEXITED(raw)) << cmd;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = kaldo::testing::readFile(o);
  r.err = kaldo::testing::readFile(e);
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
    const ToolRun r = view(dir, args);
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
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(v[8 + static_cast<std::size_t>(c)], r.M[kaldo::mix(3, c + 1)], 1e-7);
  };

  const ToolRun csv = view(dir, {"export", "a.kel", "--unit", "cm"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const auto rows = split(csv.out, '\n');
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "n,x,y,z,amp_db,phase_deg,euler1_deg,euler2_deg,euler3_deg,point_x,point_y,point_z");
  for (std::size_t i = 0; i < 3; ++i) {
    const auto cells = split(rows[i + 1], ',');
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(cells[0], std::to_string(i + 1));
    std::vector<double> v;
    for (std::size_t c = 1; c < 12; ++c) v.push_back(std::stod(cells[c]));
    check(i, v);
  }
  EXPECT_EQ(split(rows[3], ',')[4], "-Inf");

  const ToolRun js = view(dir, {"export", "a.kel", "--unit", "cm", "--format", "json"});
  ASSERT_EQ(js.status, 0) << js.err;
  const Json a = parseJson(js.out);
  ASSERT_EQ(a.arr().size(), 3u);
  const char* keys[11] = {"x", "y", "z", "amp_db", "phase_deg", "euler1_deg", "euler2_deg", "euler3_deg", "point_x", "point_y", "point_z"};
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
  const ToolRun r = view(dir, {"info", "a.kel", "--unit", "cm"});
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
  const Case cases[] = {{"size", good + "xyz", "not a multiple of the 68-byte record"},
                        {"count", over, "counts 3 elements but the file holds only 2"},
                        {"nan", nan, "element 2 (record 3): word 4 (A_re) is not a finite number"},
                        {"empty", "", "the file is empty"},
                        {"negative", negative, "is negative"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kaldo::testing::writeFile(dir / "bad.kel", c.bytes);
    for (const char* cmd : {"info", "export", "pattern"}) {
      const ToolRun r = view(dir, {cmd, "bad.kel"});
      EXPECT_EQ(r.status, 1) << cmd;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
  const ToolRun missing = view(dir, {"info", "nowhere.kel"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"pattern", "g.kel", "--bogus"}, {"pattern", "g.kel", "--element", "sin:2"}, {"frobnicate", "g.kel"},
           {"layout", "g.kel"}, {"export", "g.kel", "--unit", "furlong"}, {"pattern", "g.kel", "--step", "0"}}) {
    const ToolRun r = view(dir, args);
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
  const ToolRun info = view(dir, {"info", "e.kel"});
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("no elements"), std::string::npos) << info.out;
  const ToolRun text = view(dir, {"pattern", "e.kel"});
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
    const ToolRun r = view(dir, {"layout", "arc.kel", "-o", f, "--view", v, "--unit", "cm"});
    ASSERT_EQ(r.status, 0) << r.err;
    files.push_back(f);
  }
  const ToolRun p = view(dir, {"pattern", "arc.kel", "--phi", "0,90", "--element", "cos:1", "--steer", "20,0", "-o", "pattern.svg"});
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

}  // namespace
