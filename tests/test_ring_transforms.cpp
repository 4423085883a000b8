// The ring, arc, ellipse and hexagon generators, the rotations, the tilt, the
// translation and the element-count guard of the merge, run on a scratch file
// of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/ellipse_arc.hpp"
#include "generators/generators.hpp"
#include "geometry/rotations.hpp"
#include "input/fatal.hpp"
#include "session/context.hpp"
#include "main/kaldo.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"
#include "transforms/transforms.hpp"

namespace kaldo {
namespace {

// These tests script the keyboard answers of one array routine, let it run, and then compare its
// console text and the records it left in the scratch file. A Session supplies the input, the
// console and the context. Generators are called directly or through generate(), while the moving
// routines work on a record planted by oneElement(). Element i of a batch lies in record base + i
// + 1, so with base 0 the first element is record 2. The last tests carry a batch on into the
// element file through merge() and moveLoop().
constexpr float PI = std::numbers::pi_v<float>;

// One routine's run: the answers it will read, its console, a context whose
// working file is "kaldo.ttp".
struct Session {
  // The order of the members matters: c is built from kb, con and dir, and members are constructed
  // in the order they are declared. Moving c up would hand it streams that do not exist yet.
  std::filesystem::path dir;
  std::istringstream kb;
  std::ostringstream con;
  Ctx c;
  // lengthUnit selects the unit of the typed lengths: 1 is inches, 2 feet, 3 centimetres and 4
  // metres. Stored positions are expected in inches whatever the unit. Two sessions alive at once
  // need different tags, as in ring-in and ring-cm.
  Session(const std::string& tag, const std::string& answers, int lengthUnit = 1)
      : dir(testing::freshDirectory(tag)), kb(answers), c(kb, con, dir) {
    c.run.lengthUnit = lengthUnit;
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
  }
  // The directory goes while c still exists, because a destructor's body runs before the members
  // are destroyed. The error_code form keeps a failed removal from throwing out of the destructor.
  ~Session() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Record at(int r) {
    Record x;
    c.files.read(KALDO_TTP, r, x);
    return x;
  }
  void put(int r, const Record& x) { c.files.write(KALDO_TTP, r, x); }
  long records() { return c.files.unit(KALDO_TTP).records(); }
  std::string console() {
    // Text may still be held in c.io, so it is flushed before the string is taken. The typed
    // answers and their line ends are not part of this text, which is why successive prompts run
    // together in the expected strings.
    c.io.flush();
    return con.str();
  }
};

// A template whose every word is recognisable.
Record templateRecord() {
  Record t;
  t.X = 9;
  t.Y = 8;
  t.Z = 7;
  t.Are = 5;
  t.Aim = 4;
  t.e1 = 0.3f;
  t.e2 = 0.1f;
  t.e3 = 0.2f;
  t.M = orientationOf(0.4f, 0.5f, 0.6f);
  return t;
}

// The indices given to mix() count from 1. The rows of M are the element's own axes in array
// coordinates: the tests read row 1 as its x axis and row 3 as its pointing direction.
Vec3 row(const Mat3& m, int i) { return {m[mix(i, 1)], m[mix(i, 2)], m[mix(i, 3)]}; }

void expectVecNear(const Vec3& got, const Vec3& want, float tol, const std::string& what) {
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << ", component " << k;
}

// Two angles that name the same direction.
void expectSameAngle(float got, float want, float tol, const std::string& what) {
  // The remainder brings the difference into -pi to pi before it is compared. For 3 pi / 2 against
  // -pi / 2 the difference is 2 pi, which leaves 0, so the two count as equal.
  EXPECT_NEAR(std::remainder(static_cast<double>(got) - want, 2.0 * std::numbers::pi), 0.0, tol) << what;
}

// This is stricter than comparing values: 0.0 and -0.0 have different bits and so count as
// different. It suits records that must not have been touched or recomputed at all.
bool sameBits(const Record& a, const Record& b) { return std::memcmp(&a, &b, sizeof(Record)) == 0; }

using Generator = void (*)(Ctx&, int, int&, Record&, float, float, int&, int, int);

// Runs a generator on a fresh file with base 0 and the excitation 0 dB, 0 deg.
int generate(Session& s, Generator g, int count, Record tmpl = Record{}) {
  int done = 0;
  // An all-zero matrix is no orientation, so a template without one gets the identity. A template
  // that brings its own matrix keeps it.
  if (tmpl.M == Mat3{}) tmpl.M = identity3();
  // The generators take the count by reference. Here it is generate()'s own copy, so a caller who
  // wants to see whether the routine changes it must call the generator directly, as the template
  // test does.
  g(s.c, 0, count, tmpl, 0.0f, 0.0f, done, KALDO_TTP, s.c.run.lengthUnit);
  return done;
}

// ---------------------------------------------------------------- rings and arcs

struct RingCase {
  const char* name;
  Generator gen;
  int lengthUnit;
  const char* answers;
  int count;
  std::vector<Vec3> want;  // X, Y (inches) and e1 (radians, not folded)
};

// A ring spreads its elements over the full turn: 3 elements from 30 degrees lie at 30, 150 and
// 270, and 0.5 ft gives a radius of 6 in. An arc reads radius, increment and start, so "1, -90,
// 90" gives 90, 0 and -90 degrees.
TEST(CircularArrays, RingsAndArcsLieAtTheirAngles) {
  const float c30 = std::sqrt(3.0f) / 2.0f;
  const float r2 = std::sqrt(2.0f);
  const RingCase cases[] = {
      {"ring of 4, 1 in.", ringArray, 1, "1\n0\n", 4, {{1, 0, 0}, {0, 1, PI / 2}, {-1, 0, PI}, {0, -1, 1.5f * PI}}},
      {"ring of 4, 2.54 cm", ringArray, 3, "2.54\n0\n", 4, {{1, 0, 0}, {0, 1, PI / 2}, {-1, 0, PI}, {0, -1, 1.5f * PI}}},
      {"ring of 3, 0.5 ft from 30", ringArray, 2, "0.5\n30\n", 3,
       {{6 * c30, 3, PI / 6}, {-6 * c30, 3, 5 * PI / 6}, {0, -6, 1.5f * PI}}},
      {"clockwise arc", arcArray, 1, "1\n-90\n90\n", 3, {{0, 1, PI / 2}, {1, 0, 0}, {0, -1, -PI / 2}}},
      {"arc with step 0 stacks", arcArray, 1, "2\n0\n45\n", 3, {{r2, r2, PI / 4}, {r2, r2, PI / 4}, {r2, r2, PI / 4}}},
      {"arc past a full turn", arcArray, 4, "0.0254\n90\n0\n", 5,
       {{1, 0, 0}, {0, 1, PI / 2}, {-1, 0, PI}, {0, -1, 1.5f * PI}, {1, 0, 2 * PI}}},
  };
  for (const RingCase& rc : cases) {
    Session s("ring", rc.answers, rc.lengthUnit);
    ASSERT_EQ(generate(s, rc.gen, rc.count), 1) << rc.name;
    // The file holds one record more than the batch has elements, because the first element goes
    // to record 2 and record 1 is left before it.
    ASSERT_EQ(s.records(), rc.count + 1) << rc.name;
    for (int i = 1; i <= rc.count; ++i) {
      Record r = s.at(i + 1);
      const Vec3& w = rc.want[static_cast<size_t>(i - 1)];
      std::string what = std::string(rc.name) + ", element " + std::to_string(i);
      // The tolerance is scaled by 6, the largest radius in the table, since the rounding error of
      // a float position grows with its size.
      EXPECT_NEAR(r.X, w[0], 2e-6f * 6) << what;
      EXPECT_NEAR(r.Y, w[1], 2e-6f * 6) << what;
      EXPECT_EQ(r.Z, 0.0f) << what;
      // The angle is compared directly and not modulo a turn: the fifth element of the arc with 90
      // degree steps must carry 2 pi, not 0.
      EXPECT_NEAR(r.e1, w[2], 1e-6f) << what;
    }
  }
}

// Equal bits demand that 2.54 cm converts to exactly 1 in. A conversion that is off in the last
// place would pass the tolerances of the table test and fail here.
TEST(CircularArrays, RingInCentimetresWritesTheSameRecordsAsInInches) {
  Session in("ring-in", "1\n0\n", 1);
  Session cm("ring-cm", "2.54\n0\n", 3);
  ASSERT_EQ(generate(in, ringArray, 4), 1);
  ASSERT_EQ(generate(cm, ringArray, 4), 1);
  for (int r = 2; r <= 5; ++r) EXPECT_TRUE(sameBits(in.at(r), cm.at(r))) << "record " << r;
}

// The generator contract: records base + 2 .. base + count + 1, each a copy of
// the template with position, Z = 0, excitation and e1 set; the records before
// the batch untouched; the prompts exactly as the user sees them.
TEST(CircularArrays, RingKeepsTheTemplateAndTheRecordsBeforeTheBatch) {
  Session s("ring-contract", "2\n0\n", 1);
  Record sentinel;
  sentinel.X = -99;
  for (int r = 1; r <= 3; ++r) s.put(r, sentinel);
  Record tmpl = templateRecord();
  int count = 2, done = 0;
  // With base 2 and two elements the batch fills records 4 and 5, so the sentinels in records 1 to
  // 3 show a write that starts too early. The excitation of -6 dB and 90 degrees must replace the
  // 5 and 4 of the template.
  ringArray(s.c, 2, count, tmpl, -6.0f, 90.0f, done, KALDO_TTP, 1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(s.console(), " Circular Array in X-Y Plane\n Enter Radius in.  Enter Start Rotation Angle ");
  ASSERT_EQ(s.records(), 5);
  for (int r = 1; r <= 3; ++r) EXPECT_TRUE(sameBits(s.at(r), sentinel)) << "record " << r;
  float re = 0, im = 0;
  excitationOf(-6.0f, 90.0f, re, im);
  for (int r = 4; r <= 5; ++r) {
    Record got = s.at(r);
    EXPECT_EQ(got.Z, 0.0f);
    EXPECT_EQ(got.Are, re);
    EXPECT_EQ(got.Aim, im);
    EXPECT_EQ(got.e2, tmpl.e2);
    EXPECT_EQ(got.e3, tmpl.e3);
    EXPECT_EQ(got.M, tmpl.M);
  }
  // Two elements on a ring starting at 0 degrees lie at 0 and 180, so a radius of 2 in. gives X =
  // 2 and X = -2.
  EXPECT_NEAR(s.at(4).X, 2.0f, 1e-6f);
  EXPECT_NEAR(s.at(5).X, -2.0f, 1e-6f);
}

// The increment is asked for before the start angle, the reverse of what one might type. The unit
// name is padded to three characters, so "cm" is followed by one more space than "in.".
TEST(CircularArrays, ArcAsksForItsStep) {
  Session s("arc-prompts", "1\n10\n0\n", 3);
  ASSERT_EQ(generate(s, arcArray, 2), 1);
  EXPECT_EQ(s.console(),
            " Circular Arc Array in X-Y Plane\n Enter Radius cm   Enter Angle Increment  Enter Start Rotation Angle ");
}

// ---------------------------------------------------------------- ellipse

TEST(EllipticalArray, ArcIntegrandIsTheEllipseSpeed) {
  struct Case {
    float t, r, want;
  } cases[] = {
      {0.0f, 0.25f, 0.5f},                        // sqrt(r) at the end of the major axis
      {PI / 2, 0.25f, 1.0f},                      // 1 at the end of the minor axis
      {PI / 4, 1.0f, 1.0f},                       // a circle: 1 everywhere
      {PI / 3, 0.0f, std::sqrt(3.0f) / 2.0f},     // a flat ellipse: |sin t|
  };
  for (const Case& k : cases) {
    // P holds the parameter t and then r, the square of minor over major axis. The expected value
    // is sqrt(sin^2 t + r cos^2 t): for t = 0 and r = 0.25 it is sqrt(0.25) = 0.5.
    float P[2] = {k.t, k.r};
    EXPECT_NEAR(ellipseArcIntegrand(P), k.want, 1e-6f) << "t = " << k.t << ", r = " << k.r;
  }
}

TEST(EllipticalArray, ArcTableOfACircleAndOfAnEllipse) {
  EllipseArcTable T;
  ellipseArcTable(1.0f, DEG, 1.0f, T);
  EXPECT_EQ(T[0], 0.0f);
  // T has one entry per degree of the parameter t from 0 to 90, and T[j - 1] is the arc length up
  // to j - 1 degrees. On the unit circle that length is the angle itself in radians.
  for (int j = 1; j <= 91; ++j)
    EXPECT_NEAR(T[static_cast<size_t>(j - 1)], static_cast<float>(j - 1) * DEG, 1e-6f) << "j = " << j;
  // Semi-axes 1 and 0.5: a quarter of the perimeter is E(0.75) = 1.2110560.
  ellipseArcTable(0.25f, DEG, 1.0f, T);
  EXPECT_NEAR(T[90], 1.2110560f, 2e-6f);
  // ellipseAngle() inverts the table: it takes an arc length and returns the parameter angle in
  // degrees. The table covers one quadrant only, and longer arcs are traced back to it by
  // symmetry, as the 315 degree check shows.
  EXPECT_EQ(ellipseAngle(0.0f, T), 0.0f);
  EXPECT_NEAR(ellipseAngle(T[90], T), 90.0f, 1e-4f);
  EXPECT_NEAR(ellipseAngle(T[45], T), 45.0f, 1e-4f);
  EXPECT_NEAR(ellipseAngle(0.5f * (T[10] + T[11]), T), 10.5f, 0.01f);  // nearly linear there
  EXPECT_NEAR(ellipseAngle(4.0f * T[90] - T[45], T), 315.0f, 1e-3f);  // unfolded from the fourth quadrant
}

struct EllipseCase {
  const char* name;
  const char* answers;
  int count;
  std::vector<Vec3> want;  // X, Y (inches) and e1 (radians, any turn)
};

// The answers are full diameters, so "4 2" means semi-axes 2 and 1. On the flat ellipse the
// perimeter is 8, and four elements 2 apart fall at x = 2, 0, -2 and 0. The two at the origin
// differ only in their normals, +Y and -Y.
TEST(EllipticalArray, PointsAndNormals) {
  const float h = std::sqrt(3.0f) / 2.0f;
  const EllipseCase cases[] = {
      {"4 elements on 4 x 2: the ends of the axes", "4 2\n", 4, {{2, 0, 0}, {0, 1, PI / 2}, {-2, 0, PI}, {0, -1, -PI / 2}}},
      {"6 elements on a circle of diameter 2", "2 2\n", 6,
       {{1, 0, 0}, {0.5f, h, PI / 3}, {-0.5f, h, 2 * PI / 3}, {-1, 0, PI}, {-0.5f, -h, -2 * PI / 3},
        {0.5f, -h, -PI / 3}}},
      {"a flat ellipse (minor 0)", "4 0\n", 4, {{2, 0, 0}, {0, 0, PI / 2}, {-2, 0, PI}, {0, 0, -PI / 2}}},
  };
  for (const EllipseCase& ec : cases) {
    Session s("ellipse", ec.answers);
    ASSERT_EQ(generate(s, ellipticalArray, ec.count), 1) << ec.name;
    for (int i = 1; i <= ec.count; ++i) {
      Record r = s.at(i + 1);
      const Vec3& w = ec.want[static_cast<size_t>(i - 1)];
      std::string what = std::string(ec.name) + ", element " + std::to_string(i);
      EXPECT_NEAR(r.X, w[0], 1e-5f) << what;
      EXPECT_NEAR(r.Y, w[1], 1e-5f) << what;
      EXPECT_EQ(r.Z, 0.0f) << what;
      // The flat ellipse has a minor axis of 0, where a normal computed by dividing by that axis
      // could become 0 / 0. The check names that failure plainly before the angles are compared.
      ASSERT_FALSE(std::isnan(r.e1)) << what;
      expectSameAngle(r.e1, w[2], 1e-5f, what);
    }
  }
}

// Arc length along x = a cos t, y = b sin t from t = 0, by Simpson's rule.
double arcLength(double a, double b, double t) {
  // Simpson's rule needs an even number of intervals: the inner weights run 4, 2, ..., 4 between
  // the two ends of weight 1. An odd n would break that pattern at the far end.
  const int n = 20000;
  auto f = [&](double u) { return std::sqrt(a * a * std::sin(u) * std::sin(u) + b * b * std::cos(u) * std::cos(u)); };
  double h = t / n, sum = f(0) + f(t);
  for (int i = 1; i < n; ++i) sum += f(i * h) * (i % 2 ? 4 : 2);
  return sum * h / 3;
}

TEST(EllipticalArray, EqualArcLengthsAndOutwardNormals) {
  const double a = 2, b = 0.5;  // diameters 4 and 1
  const int N = 12;
  Session s("ellipse-arcs", "4 1\n");
  ASSERT_EQ(generate(s, ellipticalArray, N), 1);
  const double perimeter = arcLength(a, b, 2 * std::numbers::pi);
  for (int i = 1; i <= N; ++i) {
    Record r = s.at(i + 1);
    std::string what = "element " + std::to_string(i);
    double x = r.X, y = r.Y;
    EXPECT_NEAR(x * x / (a * a) + y * y / (b * b), 1.0, 1e-5) << what;
    // This is the parameter t of the ellipse, not the polar angle of the point, because
    // arcLength() integrates over t. Dividing by the semi-axes first maps the ellipse to the unit
    // circle.
    double t = std::atan2(y / b, x / a);
    // atan2 gives -pi to pi, while the arc is measured forward from 0. The small margin protects
    // element 1: if rounding put it just below 0, adding a turn would make its arc the whole
    // perimeter instead of 0.
    if (t < -1e-6) t += 2 * std::numbers::pi;
    // Element i must lie (i - 1) / 12 of the way round. Element 4, for example, is at 3 / 12, a
    // quarter of the perimeter, which is the upper end of the minor axis.
    EXPECT_NEAR(arcLength(a, b, t), (i - 1) * perimeter / N, 1e-5 * perimeter) << what;
    // The outward normal of the ellipse has the direction (x / a^2, y / b^2), which differs from
    // the direction of the position vector except at the ends of the axes.
    expectSameAngle(r.e1, static_cast<float>(std::atan2(y / (b * b), x / (a * a))), 1e-5f, what);
  }
}

// Both diameters are read before the refusal, and a minor diameter of 2 does not rescue a major
// one of 0. The caller learns of it through done, which stays 0, and no record is written.
TEST(EllipticalArray, ZeroMajorDiameterMakesNoElements) {
  for (const char* answers : {"0 2\n", "0 0\n"}) {
    Session s("ellipse-zero", answers, 3);
    EXPECT_EQ(generate(s, ellipticalArray, 4), 0) << answers;
    EXPECT_EQ(s.records(), 0) << answers;
    EXPECT_EQ(s.console(),
              " Elliptical Array in X-Y Plane\n Enter Major, Minor Diameter cm   The major diameter must not be 0: no "
              "elements made\n");
  }
}

// ---------------------------------------------------------------- hexagon

TEST(HexagonalArray, CentreAndOneRing) {
  Session s("hex7", "0\n1\n");
  Record tmpl = templateRecord();
  ASSERT_EQ(generate(s, hexagonalArray, 7, tmpl), 1);
  EXPECT_EQ(s.console(), " Enter Rotation of Hex  Enter Element Spacing in. ");
  ASSERT_EQ(s.records(), 8);
  Record centre = s.at(2);
  EXPECT_EQ(centre.X, 0.0f);
  EXPECT_EQ(centre.Y, 0.0f);
  EXPECT_EQ(centre.Z, 0.0f);
  EXPECT_EQ(centre.e1, tmpl.e1);  // the centre keeps the template's direction
  EXPECT_EQ(centre.M, tmpl.M);
  // Element 1 is the centre, so ring 1 is elements 2 to 7, at 0, 60, ..., 300 degrees from the hex
  // rotation.
  for (int i = 2; i <= 7; ++i) {
    Record r = s.at(i + 1);
    float ang = static_cast<float>(i - 2) * 60.0f * DEG;
    std::string what = "corner " + std::to_string(i - 1);
    EXPECT_NEAR(r.X, std::cos(ang), 1e-6f) << what;
    EXPECT_NEAR(r.Y, std::sin(ang), 1e-6f) << what;
    EXPECT_EQ(r.Z, 0.0f) << what;
    expectSameAngle(r.e1, ang, 1e-6f, what);
    EXPECT_EQ(r.e2, tmpl.e2) << what;
  }
}

// 19 elements turned by 15 degrees with a spacing of 2.54 cm: ring 1 has its
// corners at 15 + 60 k; ring 2 holds 12 elements alternately at a corner
// (distance 2) and at the middle of a side (distance sqrt 3), each 1 in. from
// the next, the last 1 in. from the first.
TEST(HexagonalArray, SecondRingWalksTheHexagonInSteps) {
  Session s("hex19", "15\n2.54\n", 3);
  ASSERT_EQ(generate(s, hexagonalArray, 19), 1);
  ASSERT_EQ(s.records(), 20);
  for (int i = 2; i <= 7; ++i) {
    Record r = s.at(i + 1);
    float ang = (15.0f + static_cast<float>(i - 2) * 60.0f) * DEG;
    EXPECT_NEAR(r.X, std::cos(ang), 1e-6f) << "ring 1, element " << i;
    EXPECT_NEAR(r.Y, std::sin(ang), 1e-6f) << "ring 1, element " << i;
  }
  for (int j = 0; j < 12; ++j) {
    Record r = s.at(8 + j + 1);
    // Ring 2 starts at element 8, which is record 9. The modulus closes the ring: for j = 11 the
    // neighbour is element 8 again, so the last gap is checked as well.
    Record next = s.at(8 + (j + 1) % 12 + 1);
    float dist = std::hypot(r.X, r.Y);
    EXPECT_NEAR(dist, j % 2 == 0 ? 2.0f : std::sqrt(3.0f), 2e-6f) << "ring 2, element " << j + 1;
    EXPECT_NEAR(std::hypot(next.X - r.X, next.Y - r.Y), 1.0f, 2e-6f) << "ring 2, element " << j + 1;
    expectSameAngle(r.e1, std::atan2(r.Y, r.X), 1e-6f, "ring 2 direction");
  }
  expectSameAngle(std::atan2(s.at(9).Y, s.at(9).X), 15.0f * DEG, 1e-6f, "ring 2 starts at the hex rotation");
}

// 10 elements: the centre, ring 1 and the first three of ring 2 (the corner at
// the hex rotation and distance 2d, the middle of the first side, the corner
// at rotation + 60); nothing is written past the batch.
TEST(HexagonalArray, PartOfASecondRingStopsAtTheCount) {
  Session s("hex10", "30\n1\n");
  Record sentinel;
  sentinel.X = -99;
  // Ten elements fill records 2 to 11, so record 12 is the first one past the batch. A generator
  // that completed the ring of 12 would overwrite it.
  s.put(12, sentinel);
  ASSERT_EQ(generate(s, hexagonalArray, 10), 1);
  EXPECT_TRUE(sameBits(s.at(12), sentinel));
  const float r3 = std::sqrt(3.0f);
  // With the hex turned by 30 degrees, the corners at distance 2 are at 30 and 90 degrees, (sqrt
  // 3, 1) and (0, 2). The element between them is their midpoint, (sqrt 3 / 2, 1.5).
  const Vec3 want[] = {{r3, 1, 0}, {r3 / 2, 1.5f, 0}, {0, 2, 0}};
  for (int i = 8; i <= 10; ++i) {
    Record r = s.at(i + 1);
    expectVecNear({r.X, r.Y, r.Z}, want[i - 8], 2e-6f, "element " + std::to_string(i));
  }
}

// Both questions are asked even though neither answer can move a lone centre, so scripted input
// must still supply the two lines.
TEST(HexagonalArray, OneElementIsTheCentreAlone) {
  Session s("hex1", "30\n1\n");
  ASSERT_EQ(generate(s, hexagonalArray, 1), 1);
  EXPECT_EQ(s.console(), " Enter Rotation of Hex  Enter Element Spacing in. ");
  EXPECT_EQ(s.records(), 2);
}

// The input is empty, so the first question ends in FatalError. By then the centre is already in
// record 2: a record in the file does not mean a finished batch, only done does.
TEST(HexagonalArray, CentreIsWrittenBeforeTheFirstQuestion) {
  Session s("hex-early", "");
  int count = 7, done = 0;
  Record tmpl = templateRecord();
  EXPECT_THROW(hexagonalArray(s.c, 0, count, tmpl, 0.0f, 0.0f, done, KALDO_TTP, 1), FatalError);
  EXPECT_EQ(done, 0);
  ASSERT_EQ(s.records(), 2);
  EXPECT_EQ(s.at(2).X, 0.0f);
}

// ---------------------------------------------------------------- rotateInPlane

// Writes one element at record base + 2 with base 1, so that records 1 and 2
// are outside the batch.
Record oneElement(Session& s, const Vec3& p, float e1, const Mat3& m) {
  Record outside;
  outside.X = -99;
  s.put(1, outside);
  s.put(2, outside);
  // The template gives the fields that a rotation must leave alone distinct non-zero values, so
  // one that is cleared or swapped shows up.
  Record r = templateRecord();
  r.X = p[0];
  r.Y = p[1];
  r.Z = p[2];
  r.e1 = e1;
  r.M = m;
  s.put(3, r);
  return r;
}

void expectOutsideUntouched(Session& s) {
  EXPECT_EQ(s.at(1).X, -99.0f);
  EXPECT_EQ(s.at(2).X, -99.0f);
}

// A positive angle turns the array clockwise here: 90 takes (1, 0) to (0, -1), and -30 takes (0,
// 2) to (-1, sqrt 3). e1 drops by the same angle whether or not the axes are turned, and only M
// depends on the second answer.
TEST(RotateInPlane, TurnsPositionsAndOptionallyTheAxes) {
  struct Case {
    const char* answers;
    Vec3 from, to;
    float a;         // radians
    bool axesTurn;
  } cases[] = {
      {"90\nno\n", {1, 0, 0}, {0, -1, 0}, PI / 2, false},
      {"90\nyes\n", {1, 0, 0}, {0, -1, 0}, PI / 2, true},
      {"-30\nn\n", {0, 2, 5}, {-1, std::sqrt(3.0f), 5}, -PI / 6, false},
      {"0\nyes\n", {1.5f, -2.5f, 3}, {1.5f, -2.5f, 3}, 0, true},
  };
  const Mat3 m0 = orientationOf(0.4f, 0.5f, 0.6f);
  for (const Case& k : cases) {
    Session s("rotate-in-plane", k.answers);
    Record before = oneElement(s, k.from, 0.25f, m0);
    int count = 1;
    rotateInPlane(s.c, 1, count, KALDO_TTP);
    EXPECT_EQ(s.console(), " Enter angle of rotation about Z-axis  Rotate z-axis of antenna elements as well? ");
    Record r = s.at(3);
    expectVecNear({r.X, r.Y, r.Z}, k.to, 1e-6f, k.answers);
    EXPECT_NEAR(r.e1, 0.25f - k.a, 1e-6f) << k.answers;
    if (k.axesTurn) {
      Mat3 rz;
      axisRotation(-k.a, 3, rz);
      // The rotation stands on the right because the axes are the rows of M: each row is turned as
      // a vector in array coordinates. The other order would turn about the element's own z axis.
      Mat3 want = matrixProduct(m0, rz);
      for (int i = 1; i <= 3; ++i) expectVecNear(row(r.M, i), row(want, i), 1e-6f, k.answers);
    } else {
      EXPECT_EQ(r.M, m0) << k.answers;
    }
    EXPECT_EQ(r.e2, before.e2);
    EXPECT_EQ(r.e3, before.e3);
    EXPECT_EQ(r.Are, before.Are);
    EXPECT_EQ(r.Aim, before.Aim);
    expectOutsideUntouched(s);
  }
}

TEST(RotateInPlane, ZeroAngleChangesNothing) {
  Session s("rotate-in-plane-0", "0\nyes\n");
  Record before = oneElement(s, {1.5f, -2.5f, 3}, 0.25f, orientationOf(0.4f, 0.5f, 0.6f));
  int count = 1;
  rotateInPlane(s.c, 1, count, KALDO_TTP);
  EXPECT_TRUE(sameBits(s.at(3), before));
}

TEST(RotateInPlane, ElementAxesTurnWithThePositions) {
  // With the axes turned, an element whose x axis pointed along its position
  // vector still does: (1, 0) -> (0, -1) and its x axis from +X to -Y.
  Session s("rotate-in-plane-axes", "90\nyes\n");
  oneElement(s, {1, 0, 0}, 0, identity3());
  int count = 1;
  rotateInPlane(s.c, 1, count, KALDO_TTP);
  expectVecNear(row(s.at(3).M, 1), {0, -1, 0}, 1e-6f, "x axis");
  expectVecNear(row(s.at(3).M, 3), {0, 0, 1}, 1e-6f, "pointing");
}

// ---------------------------------------------------------------- rotateAboutAxisThrough

TEST(RotateAboutAxis, PointsTurnAboutTheAxisThroughItsEnds) {
  struct Case {
    const char* name;
    const char* answers;
    Vec3 from, to;
    bool axesTurn;
    Vec3 wantX, wantZ;  // element x axis and pointing direction when the axes turn
    Mat3 m = identity3();
  } cases[] = {
      {"Z axis, 90", "yes\n0 0 0\n0 0 1\n90\nyes\n", {1, 0, 0}, {0, 1, 0}, true, {0, 1, 0}, {0, 0, 1}},
      {"axis parallel to Z at z = 5, 180", "y\n0 0 5\n0 0 6\n180\nno\n", {1, 0, 5}, {-1, 0, 5}, false, {}, {}},
      {"equal ends: Z axis through them", "y\n2 0 0\n2 0 0\n90\nno\n", {3, 0, 0}, {2, 1, 0}, false, {}, {}},
      {"X axis, 90", "y\n0 0 0\n1 0 0\n90\nyes\n", {0, 1, 0}, {0, 0, 1}, true, {1, 0, 0}, {0, -1, 0}},
      {"offset axis along -Y, 90", "y\n1 1 0\n1 0 0\n90\nyes\n", {2, 0, 0}, {1, 0, 1}, true, {0, 0, 1}, {-1, 0, 0}},
      // The element's own axes turn with it: an x axis along +Y goes to +Z.
      {"X axis, 90, element turned by 90", "y\n0 0 0\n1 0 0\n90\nyes\n", {0, 1, 0}, {0, 0, 1}, true, {0, 0, 1},
       {0, -1, 0}, orientationOf(0, 0, PI / 2)},
  };
  for (const Case& k : cases) {
    Session s("rotate-about-axis", k.answers);
    Record before = oneElement(s, k.from, 0.25f, k.m);
    int count = 1;
    rotateAboutAxisThrough(s.c, 1, count, KALDO_TTP);
    Record r = s.at(3);
    expectVecNear({r.X, r.Y, r.Z}, k.to, 2e-6f, k.name);
    if (k.axesTurn) {
      expectVecNear(row(r.M, 1), k.wantX, 1e-6f, k.name);
      expectVecNear(row(r.M, 3), k.wantZ, 1e-6f, k.name);
    } else {
      EXPECT_EQ(r.M, k.m) << k.name;
    }
    // Unlike rotateInPlane, this rotation leaves e1 alone, even when the element axes are turned.
    EXPECT_EQ(r.e1, before.e1) << k.name;
    expectOutsideUntouched(s);
  }
}

TEST(RotateAboutAxis, NotReadyAsksNothingMore) {
  Session s("rotate-about-axis-no", "no\n0 0 0\n");
  Record before = oneElement(s, {1, 2, 3}, 0.25f, identity3());
  int count = 1;
  rotateAboutAxisThrough(s.c, 1, count, KALDO_TTP);
  EXPECT_EQ(s.console(), " Array must orientated in X-Y plane before it is Rotated, ready? ");
  EXPECT_TRUE(sameBits(s.at(3), before));
  std::string rest;
  std::getline(s.kb, rest);
  EXPECT_EQ(rest, "0 0 0");  // the next answer is still unread
}

TEST(RotateAboutAxis, Prompts) {
  Session s("rotate-about-axis-prompts", "yes\n0 0 0\n0 0 1\n10\nno\n");
  // An empty batch still goes through the whole dialogue, which lets the prompts be checked
  // without any record in the file.
  int count = 0;
  rotateAboutAxisThrough(s.c, 0, count, KALDO_TTP);
  EXPECT_EQ(s.console(),
            " Array must orientated in X-Y plane before it is Rotated, ready? "
            " Enter Lower End Point (X,Y,Z) of Axis of Rotation "
            " Enter Upper End Point (X,Y,Z) of Axis of Rotation "
            " Enter Rotation Angle about Axis "
            " Rotate element pointing? ");
  EXPECT_EQ(s.records(), 0);
}

// ---------------------------------------------------------------- tiltElements

TEST(Tilt, LeansThePointingDirectionTowardsTheFirstEulerAngle) {
  const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f, r2 = std::sqrt(0.5f);
  struct Case {
    const char* name;
    const char* answers;
    float e1;
    Mat3 m;
    Vec3 wantZ, wantX;
  } cases[] = {
      {"30 towards +X", "30\n", 0, identity3(), {s30, 0, c30}, {c30, 0, -s30}},
      {"30 towards +Y", "30\n", PI / 2, identity3(), {0, s30, c30}, {0, c30, -s30}},
      {"0 turns the axes by e1", "0\n", PI / 4, identity3(), {0, 0, 1}, {r2, r2, 0}},
      // The turn is taken in the element's own frame: an element whose x
      // axis lies along +Y leans towards +Y.
      {"30 on an element turned by 90", "30\n", 0, orientationOf(0, 0, PI / 2), {0, s30, c30}, {0, c30, -s30}},
  };
  for (const Case& k : cases) {
    Session s("tilt", k.answers);
    Record before = oneElement(s, {1, 2, 3}, k.e1, k.m);
    int count = 1;
    tiltElements(s.c, 1, count, KALDO_TTP);
    EXPECT_EQ(s.console(), " Enter Angle w.r.t. Z axis ");
    Record r = s.at(3);
    expectVecNear(row(r.M, 3), k.wantZ, 1e-6f, k.name);
    expectVecNear(row(r.M, 1), k.wantX, 1e-6f, k.name);
    EXPECT_EQ(r.X, before.X);
    EXPECT_EQ(r.Y, before.Y);
    EXPECT_EQ(r.Z, before.Z);
    EXPECT_EQ(r.e1, before.e1);
    EXPECT_EQ(r.e2, before.e2);
    EXPECT_EQ(r.e3, before.e3);
    expectOutsideUntouched(s);
  }
}

// ---------------------------------------------------------------- translateBatch

TEST(Translate, ShiftsEveryElementInTheLengthUnit) {
  struct Case {
    const char* name;
    int mode, lengthUnit;
    const char* answers;
    const char* prompt;
    Vec3 shift;  // inches
  } cases[] = {
      {"in plane, 2.54 cm", 1, 3, "2.54 0\n", " Enter Translation X,Y  cm  ", {1, 0, 0}},
      {"in plane reads two values", 1, 1, "1 2 3\n", " Enter Translation X,Y  in. ", {1, 2, 0}},
      {"in general, metres", 2, 4, "0.0254 0 -0.0254\n", " Enter Translation X,Y,Z  m.  ", {1, 0, -1}},
      {"in general, feet", 2, 2, "1 0.5 0\n", " Enter Translation X,Y,Z  ft. ", {12, 6, 0}},
  };
  for (const Case& k : cases) {
    Session s("translate", k.answers, k.lengthUnit);
    Record before = oneElement(s, {1, 2, 3}, 0.25f, orientationOf(0.4f, 0.5f, 0.6f));
    int count = 1;
    translateBatch(s.c, 1, count, k.mode, KALDO_TTP, k.lengthUnit);
    EXPECT_EQ(s.console(), k.prompt) << k.name;
    Record r = s.at(3);
    expectVecNear({r.X, r.Y, r.Z}, {1 + k.shift[0], 2 + k.shift[1], 3 + k.shift[2]}, 2e-6f, k.name);
    // Putting the old position back into a copy lets one bitwise comparison cover all the other
    // fields at once.
    Record rest = r;
    rest.X = before.X;
    rest.Y = before.Y;
    rest.Z = before.Z;
    EXPECT_TRUE(sameBits(rest, before)) << k.name << ": only the position changes";
    expectOutsideUntouched(s);
  }
}

TEST(Translate, ExactInchAndZeroShifts) {
  Session s("translate-exact", "2.54 0\n0 0 0\n", 3);
  Record before = oneElement(s, {1, 2, 3}, 0.25f, identity3());
  int count = 1;
  translateBatch(s.c, 1, count, 1, KALDO_TTP, 3);
  EXPECT_EQ(s.at(3).X, 2.0f);  // 2.54 / 2.54 is exactly 1
  EXPECT_EQ(s.at(3).Z, 3.0f);
  translateBatch(s.c, 1, count, 2, KALDO_TTP, 3);
  Record r = s.at(3);
  r.X = before.X;
  EXPECT_TRUE(sameBits(r, before));
}

TEST(Translate, EmptyBatchAsksButReadsNoRecord) {
  Session s("translate-empty", "1 1 1\n");
  int count = 0;
  translateBatch(s.c, 0, count, 2, KALDO_TTP, 1);  // a record read would be fatal: the file is empty
  EXPECT_EQ(s.console(), " Enter Translation X,Y,Z  in. ");
  EXPECT_EQ(s.records(), 0);
}

// ---------------------------------------------------------------- merge guard

struct MergeCase {
  const char* name;
  bool subArray;
  int N, count;
  const char* answers;
  bool merged;
};

// A batch that would take the element file past 32767 elements is refused
// before anything is written; one that just fits is merged.
TEST(Merge, ElementCountMayNotPass32767) {
  // The limit applies to the total after the merge. A plain batch adds its count: 32763 + 4 =
  // 32767 fits. A sub-array is copied once per batch point: 3 elements at 4 points add 12, so
  // 32755 just fits and 32760 would reach 32772.
  const MergeCase cases[] = {
      {"plain batch one too many", false, 32764, 4, "0\n", false},
      {"plain batch that just fits", false, 32763, 4, "0\n", true},
      {"sub-array copies past the limit", true, 32760, 4, "0\n1 3\n", false},
      {"sub-array copies that just fit", true, 32755, 4, "0\n1 3\n", true},
  };
  for (const MergeCase& k : cases) {
    Session s("merge-limit", k.answers);
    Ctx& c = s.c;
    c.files.open(ELEMENT_FILE, "m.kel", OpenMode::New);
    c.files.open(KALDOT, "KALDOT", OpenMode::Unknown);
    c.run.fileOpen = true;
    c.run.freq = 1;
    c.run.k = wavenumber(1);
    // The count is only claimed, since the file really holds the three elements written below.
    // That brings the test to the limit without writing some 32000 records.
    c.run.elementCount = k.N;
    Record e;
    e.M = identity3();
    e.Are = 1;
    for (int n = 1; n <= 3; ++n) c.files.write(ELEMENT_FILE, n + 1, e);  // the sub-array
    // The unit that holds the batch decides how merge() treats it: in KALDOT the points are places
    // for copies of a sub-array, in KALDO_TTP they are the elements themselves.
    c.run.workUnit = k.subArray ? KALDOT : KALDO_TTP;
    c.run.count = k.count;
    c.run.base = 0;
    for (int i = 1; i <= k.count; ++i) c.files.write(c.run.workUnit, i + 1, e);
    merge(c);
    std::string con = s.console();
    bool refused = con.find(" The element file can hold at most 32767 elements: nothing merged") != std::string::npos;
    EXPECT_EQ(refused, !k.merged) << k.name;
    if (k.merged) {
      EXPECT_EQ(c.run.elementCount, 32767) << k.name;
      EXPECT_EQ(c.files.unit(ELEMENT_FILE).records(), 32768) << k.name;
    } else {
      EXPECT_EQ(c.run.elementCount, k.N) << k.name;
      // Four records are record 1 and the three elements of the sub-array, so a refused merge has
      // added nothing.
      EXPECT_EQ(c.files.unit(ELEMENT_FILE).records(), 4) << k.name << ": nothing written";
    }
    EXPECT_EQ(c.files.isOpen(KALDO_TTP), k.subArray) << k.name << ": kaldo.ttp is deleted after a plain batch";
  }
}

// After a projection "ro" with any second word is the axis rotation, "tr" with
// any second word the general translation, and the flat-only commands (here
// the tilt) are ignored.
TEST(MoveLoop, AfterAProjectionOnlyAxisRotationTranslationAndFeedRemain) {
  // The script relies on ignored commands reading no answers: "ti" is skipped, and its "30" is
  // then read as another unknown command, hence three move prompts in a row. "ex" leaves the loop
  // and merges, and the last 0 answers the final rotation question.
  Session s("move-projected", "ro,pl\nno\nti\n30\ntr,xx\n0 0 1\nex\n0\n");
  Ctx& c = s.c;
  c.files.open(ELEMENT_FILE, "p.kel", OpenMode::New);
  c.run.fileOpen = true;
  c.run.freq = 1;
  c.run.k = wavenumber(1);
  Record e;
  e.M = identity3();
  s.put(2, e);
  c.run.workUnit = KALDO_TTP;
  c.run.count = 1;
  c.run.projection = 1;
  moveLoop(c);
  EXPECT_EQ(s.console(),
            " move:  Array must orientated in X-Y plane before it is Rotated, ready?  move:  move:  move: "
            " Enter Translation X,Y,Z  in.  move:  Enter Final New Z axis Rotation of Antennas (array) ");
  EXPECT_EQ(c.run.elementCount, 1);
  Record r;
  c.files.read(ELEMENT_FILE, 2, r);
  EXPECT_EQ(r.Z, c.run.k);  // moved up by 1 in. by tr,xx; the line "30" was taken as a move command
}

}  // namespace
}  // namespace kaldo
