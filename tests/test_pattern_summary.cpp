// The pattern at the prompt ("pa"): its figures are those kaldo-view gives for
// the same file, they agree with textbook values where there are some, the
// batch is summarised as it would merge, and nothing is changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/rotations.hpp"
#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo::testing;
using kaldo::Record;

constexpr double kPi = 3.14159265358979323846;

// An nx by ny grid in the X-Y plane, spacing d phase radians (pi is half a
// wavelength), every element pointing along +Z, with the amplitudes amp(i, j).
template <class Amp>
std::vector<Record> grid(int nx, int ny, double d, Amp amp) {
  std::vector<Record> el;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      Record r;
      r.X = static_cast<float>(i * d);
      r.Y = static_cast<float>(j * d);
      r.Are = static_cast<float>(amp(i, j));
      r.M = kaldo::identity3();
      el.push_back(r);
    }
  return el;
}

// The figures a "pa" printed, read back from its lines.
struct Shown {
  double beamTheta = NAN, beamPhi = NAN, dbi = NAN, efficiency = NAN;
  std::vector<double> width, sidelobe;   // of the principal cuts, in order
  std::vector<std::string> cuts;         // their labels
  std::vector<double> gratingTheta, gratingPhi, gratingDb;  // or other beams near the main beam's level
  bool noGrating = false;
};

Shown readSummary(const std::string& console, size_t from = 0) {
  Shown s;
  std::istringstream in(console.substr(console.find(" Main beam at theta", from)));
  std::string line;
  while (std::getline(in, line)) {
    double a = 0, b = 0, c = 0;
    char label[32] = {};
    if (std::sscanf(line.c_str(), " Main beam at theta %lf, phi %lf", &a, &b) == 2) {
      s.beamTheta = a;
      s.beamPhi = b;
    } else if (std::sscanf(line.c_str(), " Directivity %lf dBi", &a) == 1) {
      s.dbi = a;
    } else if (std::sscanf(line.c_str(), " Taper efficiency %lf", &a) == 1) {
      s.efficiency = a;
    } else if (std::sscanf(line.c_str(), "   %31[a-z] %lf %lf deg %lf dB", label, &a, &b, &c) == 4) {
      s.cuts.push_back(std::string(label) + " " + std::to_string(a));
      s.width.push_back(b);
      s.sidelobe.push_back(c);
    } else if (std::sscanf(line.c_str(), "   theta %lf, phi %lf, %lf dB", &a, &b, &c) == 3) {
      s.gratingTheta.push_back(a);
      s.gratingPhi.push_back(b);
      s.gratingDb.push_back(c);
    } else if (line.rfind(" No grating lobe", 0) == 0 || line.rfind(" No other beam", 0) == 0) {
      s.noGrating = true;
    } else if (line.rfind(" kaldo:", 0) == 0 || line.rfind(" move:", 0) == 0) {
      break;
    }
  }
  return s;
}

// The value after "key": in text, from the position at on; at moves past it.
double jsonNumber(const std::string& text, const std::string& key, size_t& at) {
  at = text.find("\"" + key + "\": ", at);
  if (at == std::string::npos) return NAN;
  at += key.size() + 4;
  return text.compare(at, 4, "null") == 0 ? NAN : std::stod(text.substr(at, 32));
}

// v rounded as the summary shows it, with d decimals.
double shown(double v, int d) {
  char s[64];
  std::snprintf(s, sizeof s, "%.*f", d, v);
  return std::stod(s);
}

std::string runPa(const fs::path& dir, const std::string& answers) {
  std::istringstream kb("0\nf.kel\n1\nn\npa\n" + answers + "ex\nn\n");
  std::ostringstream con, err;
  EXPECT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  return con.str();
}

std::string view(const fs::path& dir, const std::vector<std::string>& args) {
  const ProgramRun r = runProgram(KALDO_VIEW_BINARY, dir, args);
  EXPECT_EQ(r.status, 0) << r.command << "\n" << r.err;
  return r.out;
}

// The main beam, the directivity, the principal cuts and the grating lobes of
// "pa" are kaldo-view's for the same file: pattern --json for the beam, the
// directivity and the cuts (given the cuts through the beam), map for the
// grating lobes.
TEST(PatternSummary, FiguresAreThoseOfKaldoView) {
  struct Case {
    const char* name;
    std::vector<Record> elements;
    const char* answers;            // after "pa"
    std::vector<std::string> opts;  // the same choices for kaldo-view
  };
  auto taylorish = [](int i, int j) { return (1.0 + std::cos((i - 3.5) / 8.0 * 2 * kPi)) * (1.2 - std::fabs(j - 3.5) / 8); };
  const std::vector<Case> cases = {
      {"uniform grid at broadside, cos elements", grid(8, 8, kPi, [](int, int) { return 1.0; }), "2\n1.5\nn\nn\n",
       {"--element", "cos:1.5"}},
      {"tapered grid steered off broadside", grid(8, 6, kPi, taylorish), "1\ny\n30 20\nn\n",
       {"--steer", "30,20"}},
      {"a sparse grid with grating lobes", grid(6, 6, 3 * kPi, [](int, int) { return 1.0; }), "2\n1\ny\n10 0\nn\n",
       {"--element", "cos:1", "--steer", "10,0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const fs::path dir = freshDirectory("pa-view");
    writeElements(dir / "f.kel", k.elements, 1.0f);
    const std::string console = runPa(dir, k.answers);
    const Shown s = readSummary(console);

    std::vector<std::string> args = {"pattern", "f.kel", "--json"};
    args.insert(args.end(), k.opts.begin(), k.opts.end());
    const std::string json = view(dir, args);
    size_t at = 0;
    EXPECT_EQ(s.dbi, shown(jsonNumber(json, "directivity_dbi", at), 2)) << console << json;
    EXPECT_EQ(s.beamTheta, shown(jsonNumber(json, "theta_deg", at), 2)) << json;
    EXPECT_EQ(s.beamPhi, shown(jsonNumber(json, "phi_deg", at), 2)) << json;

    // The cuts through the main beam.
    std::vector<std::string> cutArgs = args;
    ASSERT_EQ(s.cuts.size(), 2u) << console;
    const bool broadside = s.beamTheta <= 1;
    char phi[32], theta[32];
    std::snprintf(phi, sizeof phi, "%.17g", broadside ? 0.0 : jsonNumber(json, "phi_deg", at = 0));
    std::snprintf(theta, sizeof theta, "%.17g", jsonNumber(json, "theta_deg", at = json.find("directivity_peak")));
    if (broadside) {
      cutArgs.insert(cutArgs.end(), {"--phi", "0,90"});
    } else {
      at = json.find("directivity_peak");
      std::snprintf(phi, sizeof phi, "%.17g", jsonNumber(json, "phi_deg", at));
      cutArgs.insert(cutArgs.end(), {"--phi", phi, "--conical", theta});
    }
    const std::string cutJson = view(dir, cutArgs);
    at = cutJson.find("\"cuts\"");
    for (size_t c = 0; c < 2; ++c) {
      const double sidelobe = jsonNumber(cutJson, "peak_sidelobe_db", at);
      const double width = jsonNumber(cutJson, "beamwidth_3db_deg", at);
      EXPECT_EQ(s.sidelobe[c], shown(sidelobe, 2)) << s.cuts[c] << "\n" << cutJson;
      EXPECT_EQ(s.width[c], shown(width, 3)) << s.cuts[c] << "\n" << cutJson;
    }

    // The grating lobes: those of kaldo-view's map, as it lists them.
    std::vector<std::string> mapArgs = {"map", "f.kel", "-o", "m.svg"};
    mapArgs.insert(mapArgs.end(), k.opts.begin(), k.opts.end());
    const std::string map = view(dir, mapArgs);
    std::vector<double> lobes;
    for (size_t g = map.find("  G"); g != std::string::npos; g = map.find("  G", g + 1)) {
      double t = 0, p = 0, u = 0, v = 0, db = 0;
      int n = 0;
      ASSERT_EQ(std::sscanf(map.c_str() + g, "  G%d theta %lf phi %lf u %lf v %lf %lf dB", &n, &t, &p, &u, &v, &db), 6)
          << map;
      lobes.insert(lobes.end(), {t, p, db});
    }
    EXPECT_EQ(s.noGrating, lobes.empty()) << map << console;
    ASSERT_EQ(s.gratingTheta.size() * 3, lobes.size()) << map << console;
    for (size_t g = 0; g < s.gratingTheta.size(); ++g) {
      EXPECT_EQ(s.gratingTheta[g], lobes[3 * g]) << map;
      EXPECT_EQ(s.gratingPhi[g], lobes[3 * g + 1]) << map;
      EXPECT_EQ(s.gratingDb[g], lobes[3 * g + 2]) << map;
    }
    if (std::string(k.name).find("grating") != std::string::npos) {
      EXPECT_FALSE(s.gratingTheta.empty()) << console;
    }
    fs::remove_all(dir);
  }
}

// Against textbook values: N isotropic elements in a line, half a wavelength
// apart, have a directivity of N (their cross terms integrate to zero), and
// the taper efficiency is (sum of |a|)^2 / (N sum of |a|^2).
TEST(PatternSummary, AgreesWithTextbookValues) {
  const fs::path dir = freshDirectory("pa-textbook");
  writeElements(dir / "f.kel", grid(8, 1, kPi, [](int, int) { return 1.0; }), 1.0f);
  Shown s = readSummary(runPa(dir, "1\nn\nn\n"));
  EXPECT_EQ(s.dbi, shown(10 * std::log10(8.0), 2));
  EXPECT_EQ(s.efficiency, 1.0);

  auto amp = [](int i, int j) { return 1.0 / (1 + i) + 0.25 * j; };
  double sum = 0, power = 0;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i) {
      sum += amp(i, j);
      power += amp(i, j) * amp(i, j);
    }
  writeElements(dir / "f.kel", grid(5, 3, kPi, amp), 1.0f);
  s = readSummary(runPa(dir, "2\n1\nn\nn\n"));
  EXPECT_EQ(s.efficiency, shown(sum * sum / (15 * power), 4));
  fs::remove_all(dir);
}

// "pa" at " move: " summarises the batch as it would merge with a final
// rotation of 0: its lines are those "pa" gives for the file once the batch is
// merged so.  Neither "pa" changes the element file or the batch.
TEST(PatternSummary, TheBatchIsSummarisedAsItWouldMerge) {
  const std::string pa = "pa\n2\n1.5\ny\n20 45\nn\n";
  const std::string batch = "ad,re,24\n0 0\n6\n1.5 1.5\n1\n3\n25\n4\n0\n1\n7\n25\n0\nro,pl\n30\ny\ntr,pl\n1 2\n";
  const std::string start = "0\nf.kel\n3\ny\n10\nad,el,1\n-9 0 0\n-6 30\n0 0 0\n";
  const fs::path dir = freshDirectory("pa-batch");
  std::istringstream kb(start + batch + pa + "ex\n0\nli,fi\n" + pa + "ex\nn\n");
  std::ostringstream con, err;
  ASSERT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  const std::string console = con.str();
  const size_t first = console.find(" Main beam at theta");
  const size_t second = console.find(" Main beam at theta", first + 1);
  ASSERT_NE(second, std::string::npos) << console;
  auto block = [&](size_t at) { return console.substr(at, console.find(" kaldo:", at) - at); };
  // The batch's block ends at " move: ", the file's at " kaldo: ".
  const std::string batchLines = console.substr(first, console.find(" move:", first) - first);
  const std::string fileLines = block(second);
  // The file also holds the element added before the batch, so the two differ;
  // a run without it must give the batch's lines exactly.
  EXPECT_NE(batchLines, fileLines);
  const fs::path alone = freshDirectory("pa-batch-alone");
  std::istringstream kb2("0\nf.kel\n3\ny\n10\n" + batch + "ex\n0\n" + pa + "ex\nn\n");
  std::ostringstream con2, err2;
  ASSERT_EQ(kaldo::runKaldo(kb2, con2, err2, alone), 0) << err2.str();
  const std::string c2 = con2.str();
  const size_t at = c2.find(" Main beam at theta");
  ASSERT_NE(at, std::string::npos) << c2;
  EXPECT_EQ(c2.substr(at, c2.find(" kaldo:", at) - at), batchLines);

  // "pa" leaves the file and the batch as they are: the same session without
  // them writes the same element file.
  const fs::path plain = freshDirectory("pa-batch-plain");
  std::istringstream kb3(start + batch + "ex\n0\nex\nn\n");
  std::ostringstream con3, err3;
  ASSERT_EQ(kaldo::runKaldo(kb3, con3, err3, plain), 0) << err3.str();
  EXPECT_EQ(readFile(dir / "f.kel"), readFile(plain / "f.kel"));
  for (const fs::path& d : {dir, alone, plain}) fs::remove_all(d);
}

// A file of no elements or of zero excitations has no pattern, a refused
// exponent is told after every answer is read, and the picture of the cuts is
// written when asked for (never over a file kaldo is using).
TEST(PatternSummary, NothingToShowAndThePicture) {
  const fs::path dir = freshDirectory("pa-edges");
  writeElements(dir / "f.kel", {}, 1.0f);
  EXPECT_NE(runPa(dir, "1\nn\nn\n").find(" There are no elements: there is no pattern\n"), std::string::npos);
  writeElements(dir / "f.kel", grid(2, 2, kPi, [](int, int) { return 0.0; }), 1.0f);
  EXPECT_NE(runPa(dir, "1\nn\nn\n").find(" Every excitation is zero: the array radiates nothing\n"), std::string::npos);
  writeElements(dir / "f.kel", grid(3, 3, kPi, [](int, int) { return 1.0; }), 1.0f);
  std::string console = runPa(dir, "2\n2000\ny\n10 0\nn\n");
  EXPECT_NE(console.find(" The exponent Q must be 0 to 1000: no pattern\n kaldo:"), std::string::npos) << console;
  const std::string before = readFile(dir / "f.kel");
  console = runPa(dir, "1\nn\ny\ncuts.svg\n");
  EXPECT_NE(console.find(" The cuts are drawn in cuts.svg\n"), std::string::npos) << console;
  EXPECT_NE(readFile(dir / "cuts.svg").find("<svg"), std::string::npos);
  console = runPa(dir, "1\nn\ny\nf.kel\n");
  EXPECT_NE(console.find(" That file is one kaldo is using: no picture is written\n"), std::string::npos) << console;
  EXPECT_NE(console.find(" Main beam at theta"), std::string::npos) << console;
  EXPECT_EQ(readFile(dir / "f.kel"), before);
  fs::remove_all(dir);
}

}  // namespace
