// Distribution sampling move commands: the circular Taylor taper and thinning
// ("ta") and the linear distributions ("li"), on batches written straight into
// the working file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "generators/generators.hpp"
#include "session/context.hpp"
#include "main/kaldo.hpp"
#include "numeric/random.hpp"
#include "store/units.hpp"
#include "tests/batch_session.hpp"
#include "tests/dialogue_harness.hpp"

using namespace kaldo;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;
using kaldo::testing::writeFile;

namespace {

namespace fs = std::filesystem;

Record element(float x, float y, float re = 1.0f, float im = 0.0f) {
  Record r;
  r.X = x;
  r.Y = y;
  r.Z = 0.25f;
  r.Are = re;
  r.Aim = im;
  r.e1 = 0.1f;
  r.M = identity3();
  return r;
}

// A square grid of n x n elements, spacing 1, centred on the origin, row by row.
std::vector<Record> grid(int n, float re = 1.0f, float im = 0.0f) {
  std::vector<Record> b;
  const float h = static_cast<float>(n - 1) / 2.0f;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) b.push_back(element(static_cast<float>(i) - h, static_cast<float>(j) - h, re, im));
  return b;
}

bool isZero(const Record& r) { return r.Are == 0.0f && r.Aim == 0.0f; }


using kaldo::testing::sameRecord;

struct Session : kaldo::testing::BatchSession {
  Session(const std::string& keyboard, const std::vector<Record>& batch, int lengthUnit = 1)
      : BatchSession("sample", keyboard, batch, lengthUnit) {}
  void ta() { sampleCircularTaylor(*c, 0, c->run.count, KALDO_TTP, c->run.lengthUnit); }
  void li() { sampleLinearDistribution(*c, 0, c->run.count, KALDO_TTP, c->run.lengthUnit); }
};

// The distribution value at every element, from an amplitude taper of a batch
// of unit excitations.
std::vector<float> taperOf(const std::vector<Record>& batch, const std::string& distribution) {
  std::vector<Record> unit = batch;
  for (Record& r : unit) {
    r.Are = 1.0f;
    r.Aim = 0.0f;
  }
  Session s(distribution + "no\n", unit);
  s.ta();
  std::vector<float> g;
  for (const Record& r : s.batch()) g.push_back(r.Are);
  return g;
}

// Thinning as first described, on the batch in memory: one draw per element in
// order; the mirror images of a removed element are looked for by a pass over
// the whole batch; the compaction moves the later elements down one by one.
std::vector<Record> plainThinning(std::vector<Record> b, const std::vector<float>& g, float k, int sym) {
  RandomState ran;
  int seed = -1;
  uniformDeviate(ran, seed);
  seed = 0;
  float dmin2 = 5000.0f;
  for (size_t j = 1; j < std::min<size_t>(b.size(), 10); ++j) {
    float dx = b[j].X - b[0].X, dy = b[j].Y - b[0].Y;
    dmin2 = std::min(dmin2, dx * dx + dy * dy);
  }
  for (size_t i = 0; i < b.size(); ++i) {
    float u = uniformDeviate(ran, seed);
    bool drawn = sym == -1 || (sym == 1 && b[i].X >= 0.0f && b[i].Y >= 0.0f);
    if (!(g[i] * k < u && drawn)) continue;
    b[i].Are = b[i].Aim = 0.0f;
    if (sym != 1) continue;
    for (size_t j = 0; j < b.size(); ++j) {
      float ex = std::fabs(b[j].X) - std::fabs(b[i].X), ey = std::fabs(b[j].Y) - std::fabs(b[i].Y);
      if (j != i && ex * ex + ey * ey < dmin2 / 4.0f && !isZero(b[j])) b[j].Are = b[j].Aim = 0.0f;
    }
  }
  int last = static_cast<int>(b.size());
  for (int i = last; i >= 1; --i) {
    if (!isZero(b[static_cast<size_t>(i - 1)])) continue;
    for (int j = i + 1; j <= last; ++j) b[static_cast<size_t>(j - 2)] = b[static_cast<size_t>(j - 1)];
    --last;
  }
  b.resize(static_cast<size_t>(last));
  return b;
}

// ---------------------------------------------------------------- sampleCircularTaylor

TEST(SampleCircularTaylor, AmplitudeTaperOverTheEllipse) {
  // Radii 10 and 4, the first at 30 degrees.  Half-way out along either radius
  // is the same normalised radius; the edge and beyond it are both rho = 1.
  const float a = 30.0f * DEG, b = a + 90.0f * DEG;
  std::vector<Record> in = {element(0, 0, 2, -1),
                            element(5 * std::cos(a), 5 * std::sin(a), 0.5f, 0.5f),
                            element(2 * std::cos(b), 2 * std::sin(b)),
                            element(10 * std::cos(a), 10 * std::sin(a)),
                            element(-4 * std::cos(b), -4 * std::sin(b), 0, 3),
                            element(0, 30)};
  Session s("25\n4\n10 4 30\nno\n", in);
  s.ta();
  auto out = s.batch();
  ASSERT_EQ(out.size(), in.size());
  std::vector<float> g;
  for (size_t i = 0; i < out.size(); ++i) {
    float gi = std::fabs(in[i].Are) > 0 ? out[i].Are / in[i].Are : out[i].Aim / in[i].Aim;
    EXPECT_FLOAT_EQ(out[i].Aim, gi * in[i].Aim) << i;
    EXPECT_EQ(out[i].X, in[i].X);
    g.push_back(gi);
  }
  EXPECT_NEAR(g[0], 1.0f, 1e-6f);  // g(0) = 1
  EXPECT_NEAR(g[1], g[2], 1e-5f);
  EXPECT_NEAR(g[3], g[4], 1e-5f);
  EXPECT_NEAR(g[3], g[5], 1e-5f);
  EXPECT_LT(g[3], g[1]);
  EXPECT_LT(g[1], g[0]);
  EXPECT_EQ(s.console(),
            " Circular Taylor Distribution Sampling\n"
            " Enter Sidelobe Level (dB)  Enter Number of First Unchanged Zero of Uniform Distribution "
            " Maximum Radius =     30.000\n"
            " Enter Normalizing Ellipse Radii, Angle of 1st Radius  Density taper w/ uniform amplitude? ");
}

// One call of "ta" per case: the examples and the points left open.
TEST(SampleCircularTaylor, Cases) {
  struct Case {
    const char* name;
    std::string keyboard;
    std::vector<Record> in;
    int wantCount;       // after the command
    bool unchanged;      // every record as it was
    std::string consoleTail;
  };
  std::vector<Record> ring;  // four elements at (+-1, +-1), first quadrant first
  for (auto [x, y] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
    ring.push_back(element(static_cast<float>(x), static_cast<float>(y)));
  const std::vector<Case> cases = {
      {"n-bar 1 is uniform", "30\n1\n5 5 0\nno\n", grid(5), 25, true, "uniform amplitude? "},
      {"a very large k keeps every element", "30\n5\n2 2 0\nyes\nno\n1e6\nyes\n", grid(9), 81, true,
       "   81 Elements in array, OK? "},
      {"neither yes nor no to symmetric thinning removes nothing", "30\n5\n2 2 0\nyes\n?\n0\nyes\n", grid(5), 25,
       true, "   25 Elements in array, OK? "},
      // A refusal is said after every answer the command asks for.
      {"n-bar above 20 changes nothing", "30\n21\n5 5 0\nyes\nno\n1\nno\n2\nyes\n", grid(3), 9, true,
       "    9 Elements in array, OK?  The number of the first unchanged zero must be 1 to 20: batch unchanged\n"},
      {"a normalizing radius of 0", "30\n4\n0 5 0\nno\n", grid(3), 9, true,
       " A normalizing radius of 0: batch unchanged\n"},
      {"a sidelobe level beyond single precision", "1e30\n4\n5 5 0\nno\n", grid(3), 9, true,
       " Sidelobe level out of range: batch unchanged\n"},
      // Fewer than ten elements: dmin is taken over the elements there are; the
      // first quadrant's element takes its three mirror images with it.
      {"symmetric thinning of four elements", "30\n1\n5 5 0\nyes\nyes\n0\nyes\n", ring, 0, false,
       "    0 Elements in array, OK? "},
      {"symmetric thinning of one element", "30\n1\n5 5 0\nyes\nyes\n0\nyes\n", {element(2, 3)}, 0, false,
       "    0 Elements in array, OK? "},
      {"one element outside the first quadrant is never drawn", "30\n1\n5 5 0\nyes\nyes\n0\nyes\n",
       {element(-2, 3)}, 1, true, "    1 Elements in array, OK? "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Session s(k.keyboard, k.in);
    s.ta();
    EXPECT_EQ(s.count(), k.wantCount);
    auto out = s.batch();
    for (const Record& r : out)
      for (float v : {r.X, r.Y, r.Are, r.Aim}) EXPECT_TRUE(std::isfinite(v));
    if (k.unchanged) {
      for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(sameRecord(out[i], k.in[i])) << i;
    }
    std::string con = s.console();
    EXPECT_TRUE(con.ends_with(k.consoleTail)) << con;
  }
}

// The mirror-image search keeps the result of the plain algorithm: a grid with
// a few elements off it, near and away from the mirror images of others.
TEST(SampleCircularTaylor, ThinningAsThePlainAlgorithm) {
  std::vector<Record> batch = grid(15, 0.5f, -0.25f);
  for (auto [x, y] : {std::pair{3.3f, 2.2f}, {-3.1f, -2.4f}, {3.1f, -2.45f}, {-5.2f, 0.6f}, {0.2f, 0.2f}})
    batch.push_back(element(x, y, 0.5f, -0.25f));
  const std::string dist = "25\n4\n8 6 20\n";
  std::vector<float> g = taperOf(batch, dist);
  for (auto [answer, sym] : {std::pair{"yes", 1}, {"no", -1}}) {
    SCOPED_TRACE(answer);
    Session s(dist + "yes\n" + answer + "\n1\nyes\n", batch);
    s.ta();
    auto want = plainThinning(batch, g, 1.0f, sym);
    auto got = s.batch();
    ASSERT_EQ(got.size(), want.size());
    EXPECT_LT(got.size(), batch.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(sameRecord(got[i], want[i])) << i;
    char shown[40];
    std::snprintf(shown, sizeof shown, "%5d Elements in array, OK? ", static_cast<int>(want.size()));
    EXPECT_TRUE(s.console().ends_with(shown));
  }
}

TEST(SampleCircularTaylor, SymmetricThinningKeepsBothMirrorSymmetries) {
  Session s("30\n5\n10 10 0\nyes\nyes\n0.5\nyes\n", grid(21));
  s.ta();
  std::set<std::pair<float, float>> kept;
  for (const Record& r : s.batch()) kept.insert({r.X, r.Y});
  ASSERT_GT(kept.size(), 0u);
  ASSERT_LT(kept.size(), 441u);
  int axisRemoved = 0;
  for (int i = 1; i <= 10; ++i) {
    float v = static_cast<float>(i);
    axisRemoved += !kept.count({v, 0.0f}) + !kept.count({0.0f, v});
  }
  EXPECT_GT(axisRemoved, 0);  // elements on the positive axes are drawn too
  for (auto [x, y] : kept) {
    EXPECT_TRUE(kept.count({-x, y})) << x << " " << y;
    EXPECT_TRUE(kept.count({x, -y})) << x << " " << y;
  }
}

// After a refused trial answered no, the next draw re-seeds the generator: it
// returns the value that the start-up seeding returned and then repeats the
// run's sequence.  After an answer that is neither, the sequence goes on.
TEST(SampleCircularTaylor, DrawsAfterARefusedTrial) {
  const int n = 12;
  std::vector<Record> line;
  for (int i = 0; i < n; ++i) line.push_back(element(static_cast<float>(i), 0, 0.5f, 0.5f));
  RandomState ref;
  int seed = -1;
  std::vector<float> d;  // d[0]: the start-up value
  for (int i = 0; i < 3 * n; ++i) d.push_back(uniformDeviate(ref, seed));
  struct Case {
    const char* refusal;
    int firstDraw;  // index into d of the first draw of the second trial
  };
  for (Case k : {Case{"no", 0}, Case{"x", n + 1}}) {
    SCOPED_TRACE(k.refusal);
    // n-bar 1: g = 1, so with k = 0.5 an element goes when its draw is above 0.5.
    Session s(std::string("30\n1\n50 50 0\nyes\nno\n0.5\n") + k.refusal + "\n0.5\nyes\n", line);
    s.ta();
    int firstKept = 0;
    std::vector<float> want;
    for (int i = 0; i < n; ++i) {
      firstKept += d[static_cast<size_t>(1 + i)] <= 0.5f;
      if (d[static_cast<size_t>(k.firstDraw + i)] <= 0.5f) want.push_back(static_cast<float>(i));
    }
    std::vector<float> got;
    for (const Record& r : s.batch()) {
      got.push_back(r.X);
      EXPECT_EQ(r.Are, 0.5f);  // restored
    }
    EXPECT_EQ(got, want);
    char shown[80];
    std::snprintf(shown, sizeof shown, "%5d Elements in array, OK? ", firstKept);
    EXPECT_NE(s.console().find(shown), std::string::npos) << s.console();
  }
}

// A refused trial gives every element back its own excitation: a batch with a
// phase taper, or whose first element is off, comes back as it was and not as
// copies of element 1.
TEST(SampleCircularTaylor, RefusedTrialRestoresEachElementsOwnExcitation) {
  std::vector<Record> line;
  for (int i = 0; i < 8; ++i) {
    float re = 0, im = 0;
    excitationOf(-static_cast<float>(i), 20.0f * static_cast<float>(i), re, im);
    if (i == 0) re = im = 0;  // the first element is off
    line.push_back(element(static_cast<float>(i), 0, re, im));
  }
  // k = 0: every element drawn goes; refused, then k very large: every one stays.
  Session s("30\n1\n50 50 0\nyes\nno\n0\nno\n1e30\nyes\n", line);
  s.ta();
  std::vector<Record> after = s.batch();
  ASSERT_EQ(after.size(), 7u);  // only the element that was off leaves
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].Are, line[i + 1].Are) << i;
    EXPECT_EQ(after[i].Aim, line[i + 1].Aim) << i;
  }
}

// ---------------------------------------------------------------- in the move loop

struct LoopRun {
  std::string console;
  std::string records;
  std::vector<Record> merged;
};

const char* const THINNING_ANSWERS = "25\n3\n2.5 2.5 0\nyes\nno\n0.8\nno\n0.8\nyes\n0\n";

// "ta" with every answer from a command file: density thinning, one refused
// trial, compaction and the merge into a new element file.
LoopRun thinInTheMoveLoop() {
  Session s("ta\nex\n", grid(5));
  s.answersFromFile(THINNING_ANSWERS);
  s.newElementFile("t.kel", 1.0f);
  Ctx& c = *s.c;
  moveLoop(c);
  EXPECT_FALSE(fs::exists(s.dir / "kaldo.ttp"));
  LoopRun out{s.console(), kaldo::testing::decodeRecords(s.dir / "t.kel"), {}};
  out.merged.resize(static_cast<size_t>(c.run.elementCount));
  for (int i = 1; i <= c.run.elementCount; ++i) c.files.read(ELEMENT_FILE, i + 1, out.merged[static_cast<size_t>(i - 1)]);
  return out;
}

TEST(SampleCircularTaylorMoveLoop, ThinningWithARefusedTrialReplaysIdentically) {
  LoopRun a = thinInTheMoveLoop();
  LoopRun b = thinInTheMoveLoop();
  EXPECT_EQ(a.console, b.console);
  EXPECT_EQ(a.records, b.records);

  // The first trial draws the run's values 1..25; after its refusal (no) the
  // second draws the start-up value and then 1..24.
  std::vector<Record> g5 = grid(5);
  std::vector<float> g = taperOf(g5, "25\n3\n2.5 2.5 0\n");
  RandomState ref;
  int seed = -1;
  std::vector<float> d;
  for (int i = 0; i <= 25; ++i) d.push_back(uniformDeviate(ref, seed));
  int first = 0;
  std::vector<std::pair<float, float>> want, got;
  const float k = wavenumber(1.0f);
  for (size_t i = 0; i < g5.size(); ++i) {
    first += !(g[i] * 0.8f < d[i + 1]);
    if (!(g[i] * 0.8f < d[i])) want.push_back({g5[i].X * k, g5[i].Y * k});
  }
  for (const Record& r : a.merged) {
    got.push_back({r.X, r.Y});
    EXPECT_EQ(r.Are, 1.0f);
    EXPECT_EQ(r.Aim, 0.0f);
  }
  EXPECT_EQ(got, want);
  char line1[40], line2[40];
  std::snprintf(line1, sizeof line1, "%5d", first);
  std::snprintf(line2, sizeof line2, "%5d", static_cast<int>(want.size()));
  EXPECT_EQ(a.console, std::string(" move:  Circular Taylor Distribution Sampling\n"
                                   " Enter Sidelobe Level (dB)  25\n"
                                   " Enter Number of First Unchanged Zero of Uniform Distribution  3\n"
                                   " Maximum Radius =      2.828\n"
                                   " Enter Normalizing Ellipse Radii, Angle of 1st Radius  2.5 2.5 0\n"
                                   " Density taper w/ uniform amplitude? yes                 \n"
                                   " Symmetrical thinning? no                  \n"
                                   " Enter density factor k (k=1 natural)  0.8\n") +
                           line1 +
                           " Elements in array, OK? no                  \n"
                           " Enter density factor k (k=1 natural)  0.8\n" +
                           line2 +
                           " Elements in array, OK? yes                 \n"
                           " move:  Enter Final New Z axis Rotation of Antennas (array)  0\n");
}

// ---------------------------------------------------------------- sampleLinearDistribution

TEST(SampleLinearDistribution, Cases) {
  // Five elements along X at -2..2 (off the axis in Y, which does not count).
  std::vector<Record> in;
  for (int i = -2; i <= 2; ++i) in.push_back(element(static_cast<float>(i), 0.3f * static_cast<float>(i), 0.6f, -0.8f));
  const float U = -1;  // record unchanged
  struct Case {
    const char* name;
    std::string keyboard;
    std::vector<float> factor;
    std::string consoleTail;
  };
  const float c4 = 0.1f + 0.9f * std::cos(3.1415927f / 4.0f);
  const std::vector<Case> cases = {
      {"cosine, N = 1, pedestal 20 dB", "2\n1\n20\n0\n0 2\n", {0.1f, 0.7364f, 1, 0.7364f, 0.1f}, "Radius in. "},
      {"cosine, N = 0", "2\n0\n20\n0\n0 2\n", {1, 1, 1, 1, 1}, ""},
      {"cosine, pedestal 0 dB", "2\n3\n0\n0\n0 2\n", {1, 1, 1, 1, 1}, ""},
      {"Taylor 30 dB, n-bar 5, the batch's own extent", "1\n30\n5\n0\n0 2\n", {0.2494f, 0.6638f, 1, 0.6638f, 0.2494f},
       ""},
      {"beyond the half-length: at the end", "2\n1\n-20\n0\n1 2\n", {0.1f, 0.1f, c4, 1, c4}, ""},
      {"axis along Y", "2\n1\n20\n90\n0 0.6\n", {0.1f, c4, 1, c4, 0.1f}, ""},
      {"another choice", "3\n1\n20\n0\n0 2\n", {U, U, U, U, U}, " The distribution must be 1 or 2: batch unchanged\n"},
      {"a half-length of 0", "2\n1\n20\n0\n0 0\n", {U, U, U, U, U}, " A half-length of 0: batch unchanged\n"},
      {"n-bar above 34", "1\n30\n35\n0\n0 2\n", {U, U, U, U, U},
       " The first unchanged zero must be 1 to 34: batch unchanged\n"},
      {"a negative exponent", "2\n-1\n20\n0\n0 2\n", {U, U, U, U, U},
       " The exponent must be 0 or above: batch unchanged\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Session s(k.keyboard, in);
    s.li();
    auto out = s.batch();
    for (size_t i = 0; i < out.size(); ++i) {
      if (k.factor[i] == U) {
        EXPECT_TRUE(sameRecord(out[i], in[i])) << i;
        continue;
      }
      EXPECT_NEAR(out[i].Are, 0.6f * k.factor[i], 3e-5f) << i;
      EXPECT_NEAR(out[i].Aim, -0.8f * k.factor[i], 4e-5f) << i;
      EXPECT_EQ(out[i].X, in[i].X);
      EXPECT_EQ(out[i].Z, in[i].Z);
    }
    std::string con = s.console();
    EXPECT_TRUE(con.ends_with(k.consoleTail)) << con;
  }
}

TEST(SampleLinearDistribution, Prompts) {
  Session s("1\n30\n5\n0\n0 2\n", {element(-2, 0), element(2, 0)}, 3);
  s.li();
  EXPECT_EQ(s.console(),
            " Enter 1) Taylor Distribution\n"
            "       2) Cosine**N + Pedestal Distribution "
            " Linear Taylor Distribution Enter Sidelobe dB "
            " Enter # of First Unchanged Zero of Uniform Distr. "
            " Enter Phi direction of Axis in X-Y Plane "
            " Center location:    0.000  Radius:    5.080\n"
            " Enter Center, Radius cm  ");
}

}  // namespace
