// The confinement commands ci, re, po and co,sp on a batch written straight into
// the working file, and the polygon and sorting routines they use.  Whole runs,
// with the merge that follows, are the confine_*.dlg fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "confine/confine.hpp"
#include "confine/polygon.hpp"
#include "confine/spline_boundary.hpp"
#include "input/fatal.hpp"
#include "session/context.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"

using namespace kaldo;
using kaldo::testing::freshDirectory;
using kaldo::testing::writeFile;
namespace fs = std::filesystem;

namespace {

using Command = void (*)(Ctx&, int, int&, int, int);

struct El {
  float x, y, re = 1, im = 0;
};

// Element i of a batch: the given position and excitation, and fields that only
// a copy keeps (Z, e1, e3, a matrix word) set from i.
Record recordOf(const El& e, int i) {
  Record r;
  r.X = e.x;
  r.Y = e.y;
  r.Z = 0.25f * static_cast<float>(i);
  r.Are = e.re;
  r.Aim = e.im;
  r.e1 = 0.5f * static_cast<float>(i);
  r.e3 = -1.0f;
  r.M = identity3();
  r.M[static_cast<size_t>(mix(1, 2))] = static_cast<float>(i);
  return r;
}

// A keyboard that notes whether "kaldo.tmp" exists each time it is read.
class ProbeKeyboard : public std::streambuf {
 public:
  ProbeKeyboard(std::string text, fs::path watched) : text_(std::move(text)), watched_(std::move(watched)) {}
  bool seen = false;

 protected:
  int_type underflow() override {
    if (fs::exists(watched_)) seen = true;
    if (next_ >= text_.size()) return traits_type::eof();
    char* at = text_.data() + next_;
    setg(at, at, at + 1);
    ++next_;
    return traits_type::to_int_type(*at);
  }

 private:
  std::string text_;
  fs::path watched_;
  size_t next_ = 0;
};

// A run context with a batch in "kaldo.ttp" (records 2 .. count + 1) and the
// answers typed at the keyboard.
struct Batch {
  Batch(const std::string& tag, const std::string& keyboard, const std::vector<El>& elements, int lengthUnit = 1)
      : dir(freshDirectory(tag)),
        probe(keyboard, dir / "kaldo.tmp"),
        kb(&probe),
        c(kb, con, dir),
        count(static_cast<int>(elements.size())),
        lu(lengthUnit) {
    c.run.lengthUnit = lengthUnit;
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    for (int i = 1; i <= count; ++i) c.files.write(KALDO_TTP, i + 1, recordOf(elements[static_cast<size_t>(i - 1)], i));
  }

  void file(const std::string& name, const std::string& text) { writeFile(dir / name, text); }

  // Answers taken from a command file instead of the keyboard.
  void commandFile(const std::string& text) {
    file("cmd.txt", text);
    c.io.inputUnit = COMMAND_FILE;
    c.io.openCommandFile("cmd.txt", dir / "cmd.txt");
  }

  void run(Command cmd) {
    cmd(c, 0, count, KALDO_TTP, lu);
    c.io.flush();
  }

  Record record(int r) {
    Record x;
    c.files.read(KALDO_TTP, r, x);
    return x;
  }

  // Positions of the batch elements, in record order.
  std::vector<std::pair<float, float>> positions() {
    std::vector<std::pair<float, float>> p;
    for (int i = 1; i <= count; ++i) {
      Record r = record(i + 1);
      p.emplace_back(r.X, r.Y);
    }
    return p;
  }

  bool scratchLeft() const { return fs::exists(dir / "kaldo.tmp"); }

  fs::path dir;
  ProbeKeyboard probe;
  std::istream kb;
  std::ostringstream con;
  Ctx c;
  int count;
  int lu;
};

using Positions = std::vector<std::pair<float, float>>;

const std::vector<El> SQUARE_GRID = [] {
  // 11 x 11 elements at -10, -8, ..., 10 in X and Y, each excited differently.
  std::vector<El> g;
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i <= 10; ++i)
      g.push_back({static_cast<float>(2 * i - 10), static_cast<float>(2 * j - 10), 0.1f * static_cast<float>(i), 0});
  return g;
}();

Positions gridInside(bool (*inside)(float, float)) {
  Positions p;
  for (const El& e : SQUARE_GRID)
    if (inside(e.x, e.y)) p.emplace_back(e.x, e.y);
  return p;
}

// ------------------------------------------------------------ circle and rectangle

TEST(Circle, TranscriptOfALargerSecondTrial) {
  // (0, 2) lies on the first circle, on the Y axis.
  Batch b("ci-trials", "2 2 0\nn\n3,3,0\ny\n", {{1, 0, 0.5f, 0.25f}, {0, 2, 1, 0}, {0, -3, 0, 0}, {3, 0, 1, 1}});
  b.run(confineToEllipse);
  EXPECT_EQ(b.con.str(),
            " Maximum Radius =      3.000\n"
            " Enter Normalizing Ellipse Radii, Angle of 1st Radius     2 Elements in array, OK? "
            " Maximum Radius =      3.000\n"
            " Enter Normalizing Ellipse Radii, Angle of 1st Radius     4 Elements in array, OK? ");
  ASSERT_EQ(b.count, 4);
  for (int i = 1; i <= 4; ++i) {
    Record r = b.record(i + 1);
    // Every element, the one at zero excitation too, now has the first one's excitation.
    EXPECT_EQ(r.Are, 0.5f) << i;
    EXPECT_EQ(r.Aim, 0.25f) << i;
    EXPECT_EQ(r.e1, 0.5f * static_cast<float>(i)) << i;
  }
  EXPECT_FALSE(b.scratchLeft());
  EXPECT_TRUE(b.probe.seen);
}

TEST(Circle, EllipseAndItsDirection) {
  const std::vector<El> batch = {{4, 0}, {3.9f, 0}, {4.1f, 0}, {0, 2}, {0, 2.5f}, {0, -2}, {-4, 0}, {2, 0}, {0, 4}};
  struct Case {
    const char* answers;
    Positions kept;
  };
  const Case cases[] = {
      // First radius 4 along X: the boundary points on both axes stay.
      {"4 2 0\ny\n", {{4, 0}, {3.9f, 0}, {0, 2}, {0, -2}, {-4, 0}, {2, 0}}},
      // First radius along Y.
      {"4 2 90\ny\n", {{0, 2}, {0, 2.5f}, {0, -2}, {2, 0}, {0, 4}}},
  };
  for (const Case& k : cases) {
    Batch b("ci-ellipse", k.answers, batch);
    b.run(confineToEllipse);
    EXPECT_EQ(b.positions(), k.kept) << k.answers;
  }
}

TEST(Circle, LengthsInTheCurrentUnit) {
  // Centimetres: the maximum radius of 2 inches shows as 5.080, and a typed
  // radius of 3.81 cm is 1.5 inches.
  Batch b("ci-cm", "3.81 3.81 0\ny\n", {{1, 0}, {2, 0}, {0, -1.4f}}, 3);
  b.run(confineToEllipse);
  EXPECT_EQ(b.con.str().substr(0, 28), " Maximum Radius =      5.080");
  EXPECT_EQ(b.positions(), (Positions{{1, 0}, {0, -1.4f}}));
}

TEST(Circle, RadiusAboveTheMaximumKeepsAllAndChangesOnlyExcitations) {
  Batch b("ci-all", "100 100 0\ny\n", SQUARE_GRID);
  b.run(confineToEllipse);
  ASSERT_EQ(b.count, static_cast<int>(SQUARE_GRID.size()));
  for (int i = 1; i <= b.count; ++i) {
    Record want = recordOf(SQUARE_GRID[static_cast<size_t>(i - 1)], i);
    want.Are = SQUARE_GRID[0].re;
    want.Aim = SQUARE_GRID[0].im;
    Record got = b.record(i + 1);
    EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << i;
  }
}

TEST(Rectangle, TranscriptEdgesAndTheRectangleShownAgain) {
  Batch b("re-trials", "0 2 0 1\nn\n-1 3 -1 0.5\ny\n", {{0, 0}, {2, 1}, {1, 0.5f}, {3, -1}, {2.5f, 0.5f}});
  b.run(confineToRectangle);
  EXPECT_EQ(b.con.str(),
            " X range:   0.00000E+00    3.00000E+00\n"
            " Y range:  -1.00000E+00    1.00000E+00\n"
            " Enter rectangle Xmin,Xmax,Ymin,Ymax in.     3 Elements in array, OK? "
            " X range:   0.00000E+00    2.00000E+00\n"
            " Y range:   0.00000E+00    1.00000E+00\n"
            " Enter rectangle Xmin,Xmax,Ymin,Ymax in.     4 Elements in array, OK? ");
  EXPECT_EQ(b.positions(), (Positions{{0, 0}, {1, 0.5f}, {3, -1}, {2.5f, 0.5f}}));
}

TEST(Rectangle, PackingKeepsTheOrderAndLeavesLaterRecords) {
  Batch b("re-order", "-5 5 -3 3\ny\n", SQUARE_GRID);
  b.run(confineToRectangle);
  EXPECT_EQ(b.positions(), gridInside([](float x, float y) { return std::fabs(x) <= 5 && std::fabs(y) <= 3; }));
  // Records past the new count are those of the batch before.
  const int n = static_cast<int>(SQUARE_GRID.size());
  Record last = b.record(n + 1);
  Record want = recordOf(SQUARE_GRID.back(), n);
  EXPECT_EQ(std::memcmp(&last, &want, sizeof want), 0);
}

TEST(Rectangle, NothingInsideEmptiesTheBatch) {
  Batch b("re-empty", "20 30 20 30\ny\n", SQUARE_GRID);
  b.run(confineToRectangle);
  EXPECT_EQ(b.count, 0);
}

// A first element at zero excitation: the elements inside stay, all at that
// excitation, and the count is the number of records packed.
TEST(Confine, FirstElementAtZeroExcitationKeepsTheInsideElements) {
  const std::vector<El> batch = {{1, 1, 0, 0}, {2, 2, 1, 0}, {9, 9, 1, 0}, {3, 1, 0.5f, 0.5f}};
  const Positions inside = {{1, 1}, {2, 2}, {3, 1}};
  struct Case {
    const char* name;
    Command cmd;
    const char* answers;
  };
  const Case cases[] = {
      {"ci", confineToEllipse, "5 5 0\ny\n"},
      {"re", confineToRectangle, "0 4 0 4\ny\n"},
      {"po", confineToPolygon, "sq.txt\n4\ny\n"},
  };
  for (const Case& k : cases) {
    Batch b(std::string("zero-first-") + k.name, k.answers, batch);
    b.file("sq.txt", "4\n0 0\n1 0\n1 1\n0 1\n");
    b.run(k.cmd);
    ASSERT_EQ(b.count, 3) << k.name;
    EXPECT_EQ(b.positions(), inside) << k.name;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(b.record(i + 1).Are, 0.0f) << k.name;
      EXPECT_EQ(b.record(i + 1).Aim, 0.0f) << k.name;
    }
    EXPECT_NE(b.con.str().find("    3 Elements in array, OK? "), std::string::npos) << k.name;
  }
}

// ------------------------------------------------------------ polygon routines

TEST(PolygonRoutines, BlockMovedIntoSpaceAndRays) {
  // The unit square turned from the X-Y plane into the X-Z plane (rows of r:
  // X, Z, -Y) and moved to Y = 5.
  const float square[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  Mat3 r{};
  r[static_cast<size_t>(mix(1, 1))] = 1;
  r[static_cast<size_t>(mix(2, 3))] = 1;
  r[static_cast<size_t>(mix(3, 2))] = -1;
  float block[polygonBlockSize(4)];
  placePolygon(square, 4, Vec3{0, 5, 0}, r, block);
  EXPECT_EQ(block[0], 4.0f);
  EXPECT_EQ((Vec3{block[1], block[2], block[3]}), (Vec3{0, -1, 0}));
  EXPECT_EQ((Vec3{block[10], block[11], block[12]}), (Vec3{1, 5, 1}));  // vertex 3

  struct Ray {
    Vec3 p0, d;
    float hit;
  };
  const Ray rays[] = {
      {{0.5f, 0, 0.5f}, {0, 1, 0}, 1},   // meets it at s = 5
      {{0.5f, 0, 0.5f}, {0, -1, 0}, 0},  // the plane lies behind
      {{0.5f, 0, 0.5f}, {1, 0, 0}, 0},   // parallel to the plane
      {{2, 0, 0.5f}, {0, 1, 0}, 0},      // passes beside it
      {{0.5f, 9, 0.5f}, {0, -1, 0}, 1},  // from the other side
      {{0.2f, 0, 0.2f}, {0.1f, 1, 0.1f}, 1},
  };
  for (const Ray& y : rays) EXPECT_EQ(rayMeetsPolygon(block, y.p0, y.d), y.hit) << y.p0[0] << " " << y.d[0];

  float s = 0;
  Vec3 x{};
  int flag = 0;
  linePlaneIntersection({0.5f, 0, 0.5f}, {0, 2, 0}, {0, 5, 0}, {0, -1, 0}, s, x, flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(s, 2.5f);
  EXPECT_EQ(x, (Vec3{0.5f, 5, 0.5f}));
  s = 7;
  linePlaneIntersection({0, 0, 0}, {1, 0, 0}, {0, 5, 0}, {0, -1, 0}, s, x, flag);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(s, 7.0f);
}

TEST(PolygonRoutines, NormalAndWindingEitherWayRound) {
  const float ccw[] = {0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0};  // an L
  float cw[18];
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) cw[3 * i + j] = ccw[3 * (5 - i) + j];
  Vec3 n;
  polygonNormal(ccw, n);
  EXPECT_EQ(n, (Vec3{0, 0, 1}));
  polygonNormal(cw, n);
  EXPECT_EQ(n, (Vec3{0, 0, -1}));
  const float line[] = {0, 0, 0, 1, 1, 0, 3, 3, 0};
  polygonNormal(line, n);
  EXPECT_EQ(n, (Vec3{0, 0, 0}));

  struct Point {
    Vec3 x;
    int in;
  };
  const Point points[] = {{{0.5f, 0.5f, 0}, 1}, {{1.5f, 0.5f, 0}, 1}, {{0.5f, 1.5f, 0}, 1},
                          {{1.5f, 1.5f, 0}, -1}, {{3, 0.5f, 0}, -1}, {{-0.1f, 1, 0}, -1}};
  for (const Point& p : points) {
    EXPECT_EQ(windingSide(p.x, ccw, 6, Vec3{0, 0, 1}), p.in) << p.x[0] << "," << p.x[1];
    EXPECT_EQ(windingSide(p.x, cw, 6, Vec3{0, 0, 1}), p.in) << p.x[0] << "," << p.x[1];
    EXPECT_EQ(windingSide(p.x, ccw, 6, Vec3{0, 0, -1}), p.in) << p.x[0] << "," << p.x[1];
  }
}

// ------------------------------------------------------------ polygon command

TEST(Polygon, TranscriptFromACommandFileWithALargerSecondTrial) {
  Batch b("po-trials", "", {{5, 5, 0.5f, 0}, {15, 15, 1, 0}, {-1, 5, 1, 0}, {9.5f, 0.5f, 1, 0}});
  b.file("sq.txt", "4\n0 0\n1 0\n1 1\n0 1\n");
  b.commandFile("sq.txt\n10\nno\n20\ny\n");
  b.run(confineToPolygon);
  const std::string ranges =
      " Polygon ranges\n"
      " X range:   0.00000E+00    1.00000E+00\n"
      " Y range:   0.00000E+00    1.00000E+00\n"
      " Enter scale factor ";
  EXPECT_EQ(b.con.str(),
            " X range:  -1.00000E+00    1.50000E+01\n"
            " Y range:   5.00000E-01    1.50000E+01\n"
            "\n"
            " Polygon defined by vertices listed in file:\n"
            " Number of vertices arranged CCW in X-Y plane\n"
            "\n"
            " Number\n"
            " X-axis, Y-axis vertex, etc.\n"
            "\n"
            " Enter Polygon file sq.txt                                  \n" +
                ranges + " 10\n    2 Elements in array, OK? no                  \n" + ranges +
                " 20\n    3 Elements in array, OK? y                   \n");
  EXPECT_EQ(b.positions(), (Positions{{5, 5}, {15, 15}, {9.5f, 0.5f}}));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(b.record(i + 1).Are, 0.5f);
  EXPECT_FALSE(b.scratchLeft());
}

TEST(Polygon, SquareEitherWayRoundAndTheLNotch) {
  struct Case {
    const char* file;
    const char* scale;
    bool (*inside)(float, float);
  };
  auto square = [](float x, float y) { return x > 0 && x < 10 && y > 0 && y < 10; };
  auto ell = [](float x, float y) { return x > 0 && y > 0 && x < 8 && y < 8 && (x < 4 || y < 4); };
  const Case cases[] = {
      {"4\n0 0\n1 0\n1 1\n0 1\n", "10", square},
      {"4\n0 1\n1 1\n1 0\n0 0\n", "10", square},  // clockwise
      {"6\n0 0\n2 0\n2 1\n1 1\n1 2\n0 2\n", "4", ell},
      {"6\n0 2\n1 2\n1 1\n2 1\n2 0\n0 0\n", "4", ell},  // clockwise
  };
  for (const Case& k : cases) {
    // Shift the grid by 1 so that no element lies on an edge.
    std::vector<El> grid;
    for (const El& e : SQUARE_GRID) grid.push_back({e.x + 1, e.y + 1, e.re, e.im});
    Batch b("po-shapes", std::string("p.txt\n") + k.scale + "\ny\n", grid);
    b.file("p.txt", k.file);
    b.run(confineToPolygon);
    Positions want;
    for (const El& e : grid)
      if (k.inside(e.x, e.y)) want.emplace_back(e.x, e.y);
    EXPECT_EQ(b.positions(), want) << k.file;
  }
}

TEST(Polygon, VerticesInTheCurrentUnitAndRangesAsRead) {
  // Feet: a square of 1 ft is 12 inches; the ranges show the file's values.
  Batch b("po-ft", "p.txt\n1\ny\n", {{6, 6}, {13, 6}, {11.9f, 0.1f}}, 2);
  b.file("p.txt", "4\n0 0\n1 0\n1 1\n0 1\n");
  b.run(confineToPolygon);
  EXPECT_NE(b.con.str().find(" Polygon ranges\n X range:   0.00000E+00    1.00000E+00\n"), std::string::npos);
  EXPECT_EQ(b.positions(), (Positions{{6, 6}, {11.9f, 0.1f}}));
}

// ------------------------------------------------------------ spline boundary

TEST(SortPairs, SortsAndCarriesTheCompanion) {
  const std::vector<std::vector<float>> inputs = {
      {2, 1}, {1, 2}, {5, 4, 3, 2, 1, 0, -1}, {3, 1, 2, 1, 3, 0.5f, 7, -2}, {1, 1, 1}};
  for (const auto& in : inputs) {
    std::vector<float> a = in, b;
    for (float v : in) b.push_back(10 * v + 1);  // b follows a
    sortPairs(static_cast<int>(a.size()), a, b);
    std::vector<float> want = in;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(a, want);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], 10 * a[i] + 1);
  }
}

// The elements tried against a flat curve at Y = 5 over X = 0..10.
const std::vector<El> PROBES = {{5, 5},    {5, 6},  {5, 4},  {-1, 4}, {11, 0}, {0, 0},  {10, 5},
                                {5, 4.5f}, {2, 0},  {12, 0}, {13, 0}, {13.5f, 0}, {0.5f, 0}, {5, 3.9f}};

TEST(Spline, TranscriptOfATrialRepeated) {
  Batch b("sp-trials", "t.txt\n1 2\n0 0\n0 0\n1\nn\nt.txt\n1,2\n0 0\n0 0\n-1\ny\n", {{5, 6}, {5, 4, 0.5f, 0.5f}});
  b.file("t.txt", "0 5\n10 5\n");
  b.run(confineBySpline);
  const std::string trial =
      " Maximum Radius =   7.81025E+00\n"
      " X-axis  Min:   5.00000E+00  Max:   5.00000E+00\n"
      " Y-axis  Min:   4.00000E+00  Max:   6.00000E+00\n"
      "\n"
      " Spline of Y points along X-axis\n"
      " X, Y values with points counted\n"
      " Enter file with table of X and Y "
      " Enter columns with X, Y data "
      " File X-axis Max:   1.00000E+01 Min:   0.00000E+00\n"
      "      Y-axis Max:   5.00000E+00 Min:   5.00000E+00\n"
      " Enter X-axis shift, Y boundary increase "
      " Enter size of array element X,Y "
      " Remove elements: +1 above, -1 below spline curve ";
  EXPECT_EQ(b.con.str(), trial + "    1 Elements in array, OK? " + trial + "    1 Elements in array, OK? ");
  EXPECT_EQ(b.positions(), (Positions{{5, 6}}));
  EXPECT_EQ(b.record(2).Are, 1.0f);  // its own excitation
  EXPECT_FALSE(b.scratchLeft());
}

TEST(Spline, FlatTableSidesSizesAndShift) {
  struct Case {
    const char* answers;  // shift and increase, element size, side code
    Positions kept;
  };
  const Case cases[] = {
      // Above the curve and outside 0..10 removed; on the curve and at the ends kept.
      {"0 0\n0 0\n1\n", {{5, 5}, {5, 4}, {0, 0}, {10, 5}, {5, 4.5f}, {2, 0}, {0.5f, 0}, {5, 3.9f}}},
      {"0 0\n0 0\n-1\n", {{5, 5}, {5, 6}, {10, 5}}},
      // Any other side code: only the range.
      {"0 0\n0 0\n0\n", {{5, 5}, {5, 6}, {5, 4}, {0, 0}, {10, 5}, {5, 4.5f}, {2, 0}, {0.5f, 0}, {5, 3.9f}}},
      // Element size 2 x 2: the upper corners of (5, 4.5) reach 5.5; those of
      // (0.5, 0) reach X = -0.5.
      {"0 0\n2 2\n1\n", {{5, 4}, {2, 0}, {5, 3.9f}}},
      // Shift 3: the range becomes 3..13; an increase of 1 raises the curve to 6.
      {"3 1\n0 0\n1\n", {{5, 5}, {5, 6}, {5, 4}, {11, 0}, {10, 5}, {5, 4.5f}, {12, 0}, {13, 0}, {5, 3.9f}}},
  };
  for (const Case& k : cases) {
    Batch b("sp-flat", std::string("t.txt\n1 2\n") + k.answers + "y\n", PROBES);
    b.file("t.txt", "0 5\n10 5\n");
    b.run(confineBySpline);
    EXPECT_EQ(b.positions(), k.kept) << k.answers;
  }
}

TEST(Spline, EveryCornerCounts) {
  // Straight boundaries y = x and y = 10 - x, elements 2 x 2, the side below
  // removed: (5, 6) reaches below with one lower corner only, (5, 7) touches.
  const char* tables[] = {"0 0\n10 10\n", "0 10\n10 0\n"};
  for (const char* t : tables) {
    Batch b("sp-corners", "t.txt\n1 2\n0 0\n2 2\n-1\ny\n", {{5, 6}, {5, 7}});
    b.file("t.txt", t);
    b.run(confineBySpline);
    EXPECT_EQ(b.positions(), (Positions{{5, 7}})) << t;
  }
}

TEST(Spline, DescendingRowsColumnsAndUnits) {
  // A tent through (0, 0), (5, 5), (10, 0) shifted by 2.54 cm = 1 inch: the
  // natural spline is 1.5 t - 0.02 t^3 from either end (t in inches), 5 at the
  // top.  Element size 0.2 cm: corners 0.03937 inches from the centre, so the
  // element at the end X = 1 reaches outside the range.
  const std::vector<El> batch = {{6, 4.9f}, {6, 5.1f}, {1, 0}, {1.1f, 0}, {0.9f, 0}, {11, 0}, {3, -1}};
  const Positions kept = {{6, 4.9f}, {1.1f, 0}, {3, -1}};
  const char* tables[] = {
      "0 0\n5 5\n10 0\n",
      "10 0\n5 5\n0 0\n",
      "\n9 10 0\n9 5 5\n9 0 0 8\n\n",  // X in column 2, Y in column 3, blank lines
  };
  const char* columns[] = {"1 2", "1 2", "2 3"};
  for (int i = 0; i < 3; ++i) {
    Batch b("sp-tent", std::string("t.txt\n") + columns[i] + "\n2.54 0\n0.2 0\n1\ny\n", batch, 3);
    b.file("t.txt", tables[i]);
    b.run(confineBySpline);
    EXPECT_EQ(b.positions(), kept) << tables[i];
  }
}

TEST(Spline, ElementAlreadyAtZeroIsDropped) {
  Batch b("sp-zero", "t.txt\n1 2\n0 0\n0 0\n1\ny\n", {{1, 1, 0, 0}, {2, 1, 0.5f, -0.5f}, {3, 9, 1, 0}, {4, 1, 0, 2}});
  b.file("t.txt", "0 5\n10 5\n");
  b.run(confineBySpline);
  EXPECT_NE(b.con.str().find("    2 Elements in array, OK? "), std::string::npos);
  ASSERT_EQ(b.count, 2);
  EXPECT_EQ(b.positions(), (Positions{{2, 1}, {4, 1}}));
  EXPECT_EQ(b.record(2).Are, 0.5f);
  EXPECT_EQ(b.record(2).Aim, -0.5f);
  EXPECT_EQ(b.record(3).Aim, 2.0f);
}

TEST(Spline, TableOf501RowsIsTaken) {
  std::string table;
  for (int i = 0; i < 501; ++i) table += std::to_string(i) + " 5\n";
  Batch b("sp-501", "t.txt\n1 2\n0 0\n0 0\n1\ny\n", {{250, 4}, {501, 4}, {499, 6}});
  b.file("t.txt", table);
  b.run(confineBySpline);
  EXPECT_EQ(b.positions(), (Positions{{250, 4}}));
}

// ------------------------------------------------------------ unusable files

// The rest of each trial is still answered (the scale factor, or the shift,
// element size and side), and the batch offered unchanged until a trial is
// accepted, so that a replay stays in step.
TEST(Confine, UnusableFilesEndTheCommandWithTheBatchUnchanged) {
  std::string rows502;
  for (int i = 0; i < 502; ++i) rows502 += std::to_string(i) + " 5\n";
  std::string vertices37 = "37\n";
  for (int i = 0; i < 37; ++i) vertices37 += std::to_string(i) + " " + std::to_string(i * i) + "\n";
  struct Case {
    Command cmd;
    const char* file;  // content of f.txt
    const char* answers;
    const char* message;
  };
  const Case cases[] = {
      {confineToPolygon, "", "none.txt\n1\ny\n", "Cannot open polygon file none.txt (No such file or directory)"},
      {confineToPolygon, "", "f.txt\n1\ny\n", "Polygon file f.txt: cannot read the number of vertices"},
      {confineToPolygon, "four\n0 0\n", "f.txt\n1\ny\n", "Polygon file f.txt: cannot read the number of vertices"},
      {confineToPolygon, "2\n0 0\n1 0\n", "f.txt\n1\ny\n", "Polygon file f.txt: 2 vertices, 3 to 36 are needed"},
      {confineToPolygon, vertices37.c_str(), "f.txt\n1\ny\n", "Polygon file f.txt: 37 vertices, 3 to 36 are needed"},
      {confineToPolygon, "3\n0 0\n1 a\n0 1\n", "f.txt\n1\ny\n", "Polygon file f.txt: cannot read vertex 2"},
      {confineToPolygon, "3\n0 0\n1\n0 1\n", "f.txt\n1\ny\n", "Polygon file f.txt: cannot read vertex 2"},
      {confineToPolygon, "4\n0 0\n1 0\n1 1\n", "f.txt\n1\ny\n", "Polygon file f.txt: cannot read vertex 4"},
      {confineToPolygon, "4\n0 0\n1 0\n2 0\n1 1\n", "f.txt\n1\ny\n", "Polygon file f.txt: the first three vertices lie in one line"},
      {confineBySpline, "", "none.txt\n1 2\n0 0\n0 0\n1\ny\n", "Cannot open table file none.txt (No such file or directory)"},
      {confineBySpline, "0 5\n10 5\n", "f.txt\n0 2\n0 0\n0 0\n1\ny\n", "The columns must be 1 to 20"},
      {confineBySpline, "0 5\n10 5\n", "f.txt\n1 21\n0 0\n0 0\n1\ny\n", "The columns must be 1 to 20"},
      {confineBySpline, "", "f.txt\n1 2\n0 0\n0 0\n1\ny\n", "Table file f.txt: 0 rows, at least 2 are needed"},
      {confineBySpline, "0 5\n", "f.txt\n1 2\n0 0\n0 0\n1\ny\n", "Table file f.txt: 1 row, at least 2 are needed"},
      {confineBySpline, "0 5\n3 1\n0 6\n", "f.txt\n1 2\n0 0\n0 0\n1\ny\n", "Table file f.txt: two rows have X = 0"},
      {confineBySpline, rows502.c_str(), "f.txt\n1 2\n0 0\n0 0\n1\ny\n", "Table file f.txt: more than 501 rows"},
      {confineBySpline, "0 5\nten 5\n", "f.txt\n1 2\n0 0\n0 0\n1\ny\n", "Table file f.txt: cannot read 2 numbers from row 2"},
      // A short row is not completed from the next one.
      {confineBySpline, "0 5\n10\n20 5\n", "f.txt\n1 2\n0 0\n0 0\n1\ny\n", "Table file f.txt: cannot read 2 numbers from row 2"},
      {confineBySpline, "0 5\n10 5\n", "f.txt\n3 1\n0 0\n0 0\n1\ny\n", "Table file f.txt: cannot read 3 numbers from row 1"},
  };
  const std::vector<El> batch = {{0.5f, 0.5f, 0.5f, 0}, {5, 5}, {20, 20}};
  for (const Case& k : cases) {
    Batch b("bad-file", k.answers, batch);
    if (std::string(k.answers).rfind("f.txt", 0) == 0) b.file("f.txt", k.file);
    b.run(k.cmd);
    const std::string line = std::string(" ") + k.message + "; array unchanged\n";
    const std::string con = b.con.str();
    EXPECT_TRUE(con.size() >= line.size() && con.compare(con.size() - line.size(), line.size(), line) == 0)
        << k.message << "\n" << con;
    EXPECT_EQ(b.count, 3) << k.message;
    for (int i = 1; i <= 3; ++i) {
      Record want = recordOf(batch[static_cast<size_t>(i - 1)], i), got = b.record(i + 1);
      EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << k.message;
    }
    EXPECT_TRUE(b.probe.seen) << k.message;
    EXPECT_FALSE(b.scratchLeft()) << k.message;
  }
}

TEST(Confine, ScratchFileGoneAfterAFatalStop) {
  Batch b("fatal", "3 3\n", {{1, 1}});  // the keyboard ends in the middle of the answer
  EXPECT_THROW(b.run(confineToEllipse), FatalError);
  EXPECT_FALSE(b.scratchLeft());
}

}  // namespace
