// kaldo-view report, run as a program on element files written here: its
// size for the largest array, a page that names nothing outside itself, its
// maps against a double-precision sum written for the test, its summary
// figures, and its command line.  tests/browser/ drives the page in chromium.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "store/record.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"
#include "tests/element_records.hpp"

namespace fs = std::filesystem;
using kaldo::Record;
using kaldo::testing::ProgramRun;
using kaldo::testing::element;

namespace {

constexpr double PI = 3.141592653589793;

ProgramRun view(const fs::path& dir, const std::vector<std::string>& args) {
  ProgramRun r = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, args);
  EXPECT_TRUE(r.exited) << r.command;
  return r;
}

// A report could not be written because this kaldo-view was built without
// plotly.js: the test is skipped, unless KALDO_REQUIRE_BROWSER=1 asks for it.
bool builtWithoutPlotly(const ProgramRun& r) {
  return r.status != 0 && r.err.find("built without plotly.js") != std::string::npos;
}

#define WRITE_REPORT(dir, args)                                                                  \
  ProgramRun written = view(dir, args);                                                          \
  if (builtWithoutPlotly(written)) {                                                             \
    const char* required = std::getenv("KALDO_REQUIRE_BROWSER");                                 \
    if (required && std::string(required) == "1") FAIL() << written.err;                         \
    GTEST_SKIP() << written.err;                                                                 \
  }                                                                                              \
  ASSERT_EQ(written.status, 0) << written.err

// The report's data: the text of the script element that holds it.
std::string reportData(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"report-data\">";
  const std::size_t from = page.find(open);
  if (from == std::string::npos) return {};
  const std::size_t start = from + open.size();
  return page.substr(start, page.find("</script>", start) - start);
}

// The numbers of the array "key": [...] that follows `after` in the data; a
// null is NaN.
std::vector<double> numberArray(const std::string& data, const std::string& after, const std::string& key) {
  std::size_t at = data.find(after);
  if (at == std::string::npos) return {};
  at = data.find("\"" + key + "\":[", at);
  if (at == std::string::npos) return {};
  at += key.size() + 4;
  std::vector<double> out;
  while (at < data.size() && data[at] != ']') {
    if (data.compare(at, 4, "null") == 0) {
      out.push_back(NAN);
      at += 4;
    } else {
      char* end = nullptr;
      out.push_back(std::strtod(data.c_str() + at, &end));
      at = static_cast<std::size_t>(end - data.c_str());
    }
    if (data[at] == ',') ++at;
  }
  return out;
}

// A number "key":v that follows `after` in the data.
double numberAfter(const std::string& data, const std::string& after, const std::string& key) {
  std::size_t at = data.find(after);
  if (at == std::string::npos) return NAN;
  at = data.find("\"" + key + "\":", at);
  return at == std::string::npos ? NAN : std::strtod(data.c_str() + at + key.size() + 3, nullptr);
}

// The text of the summary's row `key`.
std::string summaryRow(const std::string& page, const std::string& key) {
  const std::size_t row = page.find("<tr data-key=\"" + key + "\">");
  if (row == std::string::npos) return {};
  const std::size_t cell = page.find("<td>", row) + 4;
  return page.substr(cell, page.find("</td>", cell) - cell);
}

// |F|^2 towards the unit vector u in double precision, as the manual defines
// it: the sum of A g(u) exp(+j r . u), the steering phase -(r . u0) added to
// each excitation, g = (p . u)^q in front of the element and 0 behind it.
double power(const std::vector<Record>& el, const double u[3], const double u0[3], double q) {
  std::complex<double> f = 0;
  for (const Record& r : el) {
    const double pos[3] = {r.X, r.Y, r.Z};
    const double p[3] = {r.M[kaldo::mix(3, 1)], r.M[kaldo::mix(3, 2)], r.M[kaldo::mix(3, 3)]};
    double phase = 0, facing = 0;
    for (int i = 0; i < 3; ++i) {
      phase += pos[i] * (u[i] - u0[i]);
      facing += p[i] * u[i];
    }
    if (facing <= 0) continue;
    f += std::complex<double>(r.Are, r.Aim) * std::pow(facing, q) * std::polar(1.0, phase);
  }
  return std::norm(f);
}

class Report : public ::testing::Test {
 protected:
  fs::path dir = kaldo::testing::freshDirectory("report");
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
};

TEST_F(Report, TheLargestArrayFitsInAMail) {
  // 32767 elements, the most an element file holds, on a cylinder (every
  // element pointing its own way, so that no column of the data repeats):
  // with the default options the page stays under 15 MB.
  std::vector<Record> el;
  const int columns = 151, rows = 217;
  const double spacing = PI;  // half a wavelength, in phase radians
  const double radius = columns * spacing / (2 * PI);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const double a = 2 * PI * c / columns;
      const kaldo::Mat3 m = kaldo::orientationOf(static_cast<float>(a), static_cast<float>(PI / 2), 0.0f);
      el.push_back(element(radius * std::cos(a), radius * std::sin(a), (r - (rows - 1) / 2.0) * spacing,
                           std::polar(1.0 - 0.5 * std::fabs(r - 108.0) / 108.0, 0.01 * c), m));
    }
  ASSERT_EQ(el.size(), static_cast<std::size_t>(kaldo::MAX_ELEMENTS));
  kaldo::testing::writeElements(dir / "big.kel", el);
  WRITE_REPORT(dir, std::vector<std::string>({"report", "big.kel", "-o", "big.html"}));
  const auto bytes = fs::file_size(dir / "big.html");
  EXPECT_LT(bytes, 15'000'000u);
  RecordProperty("bytes", std::to_string(bytes));
  const std::string page = kaldo::testing::readFile(dir / "big.html");
  EXPECT_EQ(summaryRow(page, "elements"), "32767");
  EXPECT_EQ(numberArray(reportData(page), "\"extentText\"", "x").size(), el.size());
}

TEST_F(Report, ReadmeExamplesRunAsShown) {
  // The worked example typed at kaldo, then each report command of the
  // manual's section on the report: each prints the line the manual shows.
  const fs::path source = KALDO_SOURCE_DIR;
  const ProgramRun kaldo =
      kaldo::testing::runProgram(KALDO_BINARY, dir, {}, source / "tests" / "browser" / "taylor-keyboard.txt");
  ASSERT_EQ(kaldo.status, 0) << kaldo.err;
  const std::string readme = kaldo::testing::readFile(source / "docs" / "kaldo-view.md");
  const std::size_t section = readme.find("\n## The report: one file for any browser\n");
  ASSERT_NE(section, std::string::npos);
  const std::size_t end = readme.find("\n## ", section + 1);
  int commands = 0;
  for (std::size_t command = readme.find("$ build/kaldo-view ", section); command < end;
       command = readme.find("$ build/kaldo-view ", command + 1)) {
    const std::size_t shown = readme.find('\n', command) + 1;
    const std::string line = readme.substr(command, shown - 1 - command);
    SCOPED_TRACE(line);
    std::vector<std::string> args;
    std::istringstream words(line.substr(std::string("$ build/kaldo-view ").size()));
    for (std::string w; words >> w;) args.push_back(w);
    WRITE_REPORT(dir, args);
    EXPECT_EQ(written.out, readme.substr(shown, readme.find('\n', shown) + 1 - shown));
    ++commands;
  }
  EXPECT_EQ(commands, 3);
}

TEST_F(Report, ThePageNamesNothingOutsideItself) {
  std::vector<Record> el;
  for (int i = 0; i < 8; ++i) el.push_back(element(i * PI, 0, 0, 1.0, kaldo::identity3()));
  kaldo::testing::writeElements(dir / "line.kel", el);
  WRITE_REPORT(dir, std::vector<std::string>({"report", "line.kel", "-o", "line.html"}));
  const std::string page = kaldo::testing::readFile(dir / "line.html");
  // plotly.js is inside, whole, as npm installed it.
  const fs::path plotly = fs::path(KALDO_SOURCE_DIR) / "node_modules" / "plotly.js-dist-min" / "plotly.min.js";
  const std::string library = kaldo::testing::readFile(plotly);
  ASSERT_GT(library.size(), 1'000'000u);
  EXPECT_NE(page.find("<script>\n" + library + "\n</script>"), std::string::npos);
  // Nothing the browser would fetch: no script, style sheet, image or frame
  // from a file or an address, no import or url() in the style.
  std::string own = page;
  own.erase(own.find(library), library.size());
  for (const char* outside : {"src=", "<link", "@import", "url(", "http:", "https:", "<iframe", "<object", "<embed"})
    EXPECT_EQ(own.find(outside), std::string::npos) << outside;
  // The scripts and the data cannot end their script element early.
  EXPECT_EQ(kaldo::testing::countOf(page, "</script>"), 3);
}

// Small arrays whose rear hemisphere radiates: a cone of elements each
// pointing its own way, and a flat 16 x 16 grid (which the engine sums through
// its grid) of elements tilted to look behind the array.
std::vector<std::pair<std::string, std::vector<Record>>> arraysLookingBack() {
  std::vector<Record> cone, grid;
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * PI * i / 12, tilt = 0.4 + 0.1 * (i % 3);
    const kaldo::Mat3 m = kaldo::orientationOf(static_cast<float>(a), static_cast<float>(PI - tilt), 0.0f);
    cone.push_back(element(4 * std::cos(a), 4 * std::sin(a), -1.5 * (i % 3), std::polar(1.0 - 0.05 * i, 0.3 * i), m));
  }
  const kaldo::Mat3 back = kaldo::orientationOf(0.3f, 2.1f, 0.0f);
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      grid.push_back(element((i - 7.5) * 0.8 * PI, (j - 7.5) * 1.1 * PI, 0, std::polar(1.0, 0.2 * i - 0.1 * j), back));
  return {{"cone", cone}, {"grid", grid}};
}

TEST_F(Report, MapsAreThePatternOfEachDirection) {
  // Each level of the rear u-v map and of the azimuth/elevation map, less the
  // level of the main beam, is |F|^2 of a double-precision sum towards that
  // pixel's direction, the beam steered.
  const double t0 = 150 * PI / 180, p0 = 45 * PI / 180;
  const double u0[3] = {std::sin(t0) * std::cos(p0), std::sin(t0) * std::sin(p0), std::cos(t0)};
  for (const auto& [name, el] : arraysLookingBack()) {
    SCOPED_TRACE(name);
    kaldo::testing::writeElements(dir / "a.kel", el);
    WRITE_REPORT(dir, std::vector<std::string>({"report", "a.kel", "-o", "a.html", "--element", "cos:1.5", "--steer",
                                                "150,45", "--size", "32"}));
    const std::string data = reportData(kaldo::testing::readFile(dir / "a.html"));
    struct Map {
      const char* id;
      int columns, rows;
    };
    double offset = NAN, worst = 0;
    std::string worstAt;
    int compared = 0;
    for (const Map& m : {Map{"\"id\":\"rear\"", 32, 32}, Map{"\"id\":\"azel\"", 65, 33}}) {
      const std::vector<double> db = numberArray(data, m.id, "db");
      ASSERT_EQ(db.size(), static_cast<std::size_t>(m.columns * m.rows)) << m.id;
      for (int row = 0; row < m.rows; ++row)
        for (int col = 0; col < m.columns; ++col) {
          const double level = db[static_cast<std::size_t>(row * m.columns + col)];
          double u[3];
          if (m.columns == m.rows) {
            // u and v at pixel centres from -1 to 1; rows from the foot up; behind the array.
            u[0] = -1 + (col + 0.5) * 2.0 / m.columns;
            u[1] = -1 + (row + 0.5) * 2.0 / m.rows;
            const double w = 1 - u[0] * u[0] - u[1] * u[1];
            if (w <= 0) {
              EXPECT_TRUE(std::isnan(level)) << col << " " << row;
              continue;
            }
            u[2] = -std::sqrt(w);
          } else {
            // Azimuth from -180 to 180 and elevation from -90 to 90, both ends sampled.
            const double az = (-180 + 360.0 * col / (m.columns - 1)) * PI / 180;
            const double elev = (-90 + 180.0 * row / (m.rows - 1)) * PI / 180;
            u[0] = std::cos(elev) * std::sin(az);
            u[1] = std::sin(elev);
            u[2] = std::cos(elev) * std::cos(az);
          }
          const double p = power(el, u, u0, 1.5);
          // Where single precision no longer holds 0.01 dB, nothing is compared.
          if (!(p > 0) || std::isnan(level) || level < -60) continue;
          const double reference = 10 * std::log10(p);
          if (std::isnan(offset)) offset = level - reference;
          if (std::fabs(level - reference - offset) > worst) {
            worst = std::fabs(level - reference - offset);
            worstAt = std::string(m.id) + " column " + std::to_string(col) + " row " + std::to_string(row);
          }
          ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
    // Levels are kept to 0.01 dB.
    EXPECT_LE(worst, 0.012) << worstAt;
    // The offset is the level of the main beam, where the maps mark it.
    const std::string main = data.substr(data.rfind('{', data.find("\"label\":\"main beam\"")));
    const double theta = numberAfter(main, "{", "theta") * PI / 180;
    const double beam[3] = {numberAfter(main, "{", "u"), numberAfter(main, "{", "v"), std::cos(theta)};
    EXPECT_NEAR(offset, -10 * std::log10(power(el, beam, u0, 1.5)), 0.05);
  }
}

TEST_F(Report, SummaryGivesTheTaperEfficiency) {
  // (sum of |a|)^2 / (N sum of |a|^2) over the N elements that radiate,
  // worked here for each array.
  struct Case {
    const char* name;
    std::vector<double> amplitudes;
  };
  const std::vector<Case> cases = {
      {"uniform", std::vector<double>(16, 1.0)},
      {"half switched off", {1, 1, 1, 1, 0, 0, 0, 0}},
      {"triangular", {0.2, 0.4, 0.6, 0.8, 1.0, 0.8, 0.6, 0.4, 0.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Record> el;
    double sum = 0, squares = 0;
    int radiating = 0;
    for (std::size_t i = 0; i < c.amplitudes.size(); ++i) {
      el.push_back(element(static_cast<double>(i) * PI, 0, 0, std::polar(c.amplitudes[i], 0.7 * static_cast<double>(i)), kaldo::identity3()));
      sum += c.amplitudes[i];
      squares += c.amplitudes[i] * c.amplitudes[i];
      radiating += c.amplitudes[i] > 0;
    }
    kaldo::testing::writeElements(dir / "t.kel", el);
    WRITE_REPORT(dir, std::vector<std::string>({"report", "t.kel", "-o", "t.html", "--size", "16"}));
    const double eta = sum * sum / (radiating * squares);
    char expected[120];
    std::snprintf(expected, sizeof expected, "%.4f, loss %.2f dB, over the %d elements that radiate", eta,
                  0.0 - 10 * std::log10(eta), radiating);
    EXPECT_EQ(summaryRow(kaldo::testing::readFile(dir / "t.html"), "taper_efficiency"), expected);
  }
}

TEST_F(Report, ArraysThatRadiateNothingStillGetAPage) {
  // An empty file and one whose excitations are all zero: a page that says so.
  kaldo::testing::writeElements(dir / "empty.kel", {});
  kaldo::testing::writeElements(dir / "zero.kel", {element(0, 0, 0, 0.0, kaldo::identity3()),
                                                   element(PI, 0, 0, 0.0, kaldo::identity3())});
  for (const char* file : {"empty.kel", "zero.kel"}) {
    SCOPED_TRACE(file);
    WRITE_REPORT(dir, std::vector<std::string>({"report", file, "-o", "r.html", "--size", "16"}));
    const std::string page = kaldo::testing::readFile(dir / "r.html");
    EXPECT_NE(summaryRow(page, "radiation").find(std::string(file) == "empty.kel" ? "no elements" : "radiates nothing"),
              std::string::npos);
  }
}

TEST_F(Report, TheLineWrittenCountsWhatThePageHolds) {
  // One of each: the words are singular.
  kaldo::testing::writeElements(dir / "one.kel", {element(0, 0, 0, 1.0, kaldo::identity3())});
  WRITE_REPORT(dir, std::vector<std::string>({"report", "one.kel", "-o", "one.html", "--size", "16", "--phi", "0",
                                              "--trials", "1", "--amp-sigma", "1", "--scan", "0", "--scan-phi", "0"}));
  EXPECT_EQ(written.out.substr(0, written.out.find(" (")),
            "Wrote one.html: 1 element, 1 cut, maps 16 x 16, 1 tolerance trial, 1 scan direction");
}

TEST_F(Report, WrongCommandLinesAreRefused) {
  kaldo::testing::writeElements(dir / "a.kel", {element(0, 0, 0, 1.0, kaldo::identity3())});
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"report", "a.kel"}, 2, "report needs -o REPORT.html"},
      {{"report", "a.kel", "-o", "a.kel"}, 2, "a.kel"},
      {{"report", "a.kel", "-o", "r.html", "--size", "8"}, 2, "--size takes a whole number of pixels from 16 to 1024"},
      {{"report", "a.kel", "-o", "r.html", "--range-db", "0"}, 2, "--range-db takes a span from 1 to 300 dB"},
      {{"report", "a.kel", "-o", "r.html", "--unit", "yd"}, 2, "unknown unit 'yd'"},
      {{"report", "a.kel", "-o", "r.html", "--step", "0"}, 2, "--step must be above 0"},
      {{"report", "a.kel", "-o", "r.html", "--json"}, 2, "unknown option '--json'"},
      {{"report", "missing.kel", "-o", "r.html"}, 1, "missing.kel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ProgramRun r = view(dir, c.args);
    if (builtWithoutPlotly(r)) GTEST_SKIP() << r.err;
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "r.html"));
  }
  EXPECT_EQ(fs::file_size(dir / "a.kel"), 2u * kaldo::RECORD_BYTES);
}

}  // namespace
