// The projections onto cone, helix and bullet, the elliptical arc length and the
// space-feed illumination, driven as move commands on a working file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/rotations.hpp"
#include "geometry/vectors.hpp"
#include "session/context.hpp"
#include "main/kaldo.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"
#include "transforms/helix_projection.hpp"
#include "transforms/transforms.hpp"

namespace fs = std::filesystem;
using namespace kaldo;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double D2R = PI / 180.0;

using Command = void (*)(Ctx&, int, int&, int, int);

// A run context with a working file "kaldo.ttp" and the answers typed at the
// keyboard.
struct Session {
  std::istringstream kb;
  std::ostringstream con;
  fs::path dir;
  Ctx c;

  explicit Session(const std::string& answers, int lengthUnit = 1)
      : kb(answers), dir(kaldo::testing::freshDirectory("projections")), c(kb, con, dir) {
    c.run.lengthUnit = lengthUnit;
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    c.run.workUnit = KALDO_TTP;
    c.run.base = 0;
  }
  ~Session() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void batch(const std::vector<Record>& rs) {
    c.files.write(KALDO_TTP, 1, Record{});
    for (size_t i = 0; i < rs.size(); ++i) c.files.write(KALDO_TTP, static_cast<int>(i) + 2, rs[i]);
    c.run.count = static_cast<int>(rs.size());
  }
  Record rec(int k) {
    Record r;
    c.files.read(KALDO_TTP, k + 1, r);
    return r;
  }
  std::vector<Record> all() {
    std::vector<Record> v;
    for (int k = 1; k <= c.run.count; ++k) v.push_back(rec(k));
    return v;
  }
  void run(Command cmd) { cmd(c, c.run.base, c.run.count, c.run.workUnit, c.run.lengthUnit); }
  // The element file the merge writes into.
  void openElementFile(float freq) {
    c.files.open(ELEMENT_FILE, "array.dat", OpenMode::Unknown);
    c.run.fileOpen = true;
    c.run.freq = freq;
    c.run.k = wavenumber(freq);
    c.run.elementCount = 0;
    writeHeader(c);
  }
  std::string nextKeyboardLine() {
    std::string s;
    std::getline(kb, s);
    return s;
  }
};

// An element of a flat batch: pointing along +Z, with marks in the fields the
// projections must leave alone.
Record flat(float x, float y, float are = 1.0f, float aim = 0.5f) {
  Record r;
  r.X = x;
  r.Y = y;
  r.Z = 0.75f;  // ignored by the projections
  r.Are = are;
  r.Aim = aim;
  r.e1 = 0.25f;
  r.e2 = 0.125f;
  r.e3 = -0.5f;
  r.M = identity3();
  return r;
}

struct V {
  double x = 0, y = 0, z = 0;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(V a) { return std::sqrt(dot(a, a)); }
V unit(V a) { return (1.0 / norm(a)) * a; }

V pos(const Record& r) { return {r.X, r.Y, r.Z}; }
V row(const Mat3& m, int i) { return {m[mix(i, 1)], m[mix(i, 2)], m[mix(i, 3)]}; }
V axisOf(double thetaDeg, double phiDeg) {
  const double t = thetaDeg * D2R, p = phiDeg * D2R;
  return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

#define EXPECT_VEC_NEAR(a, b, tol)     \
  do {                                 \
    const V a_ = (a), b_ = (b);        \
    EXPECT_NEAR(a_.x, b_.x, tol);      \
    EXPECT_NEAR(a_.y, b_.y, tol);      \
    EXPECT_NEAR(a_.z, b_.z, tol);      \
  } while (0)

// The rows of M are an orthonormal right-handed frame.
void expectRotation(const Mat3& m) {
  const V r1 = row(m, 1), r2 = row(m, 2), r3 = row(m, 3);
  EXPECT_NEAR(norm(r1), 1.0, 1e-5);
  EXPECT_NEAR(norm(r2), 1.0, 1e-5);
  EXPECT_NEAR(dot(r1, r2), 0.0, 1e-5);
  EXPECT_VEC_NEAR(cross(r1, r2), r3, 1e-5);
}

bool sameBytes(const Record& a, const Record& b) { return std::memcmp(&a, &b, sizeof(Record)) == 0; }

// Arc length of the ellipse (a cos t, b sin t) from 0 to t, by Simpson's rule in
// double precision.
double ellipseArc(double a, double b, double t) {
  const int n = 20000;
  const double h = t / n;
  auto f = [&](double u) { return std::sqrt(a * a * std::sin(u) * std::sin(u) + b * b * std::cos(u) * std::cos(u)); };
  double s = f(0) + f(t);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * f(i * h);
  return s * h / 3.0;
}

const char* CONE_DIALOGUE =
    " Projection of Array from X-Y plane to Cone\n"
    " Is the array orientated so that the X-axis will be around\n"
    " the cone and Y axis along the cone axis? "
    " Enter Radius of Cone at Center of Array  in. "
    " Enter Cone Angle (0 for cylinder) "
    " Enter Rotation from X-axis of Center of array on Cone "
    " Enter Orientation of Cone Axis: Theta, Phi ";

// ---------------------------------------------------------------- cone

TEST(ConeProjection, CylinderHalfWayRoundAndAxisAlongX) {
  Session s("y\n10\n0\n0\n0 0\n");
  s.batch({flat(0, 0), flat(10.0f * static_cast<float>(PI), 3)});
  s.run(projectOntoCone);
  EXPECT_EQ(s.con.str(), CONE_DIALOGUE);
  Record a = s.rec(1), b = s.rec(2);
  EXPECT_VEC_NEAR(pos(a), (V{10, 0, 0}), 1e-5);
  EXPECT_VEC_NEAR(row(a.M, 3), (V{1, 0, 0}), 1e-6);
  EXPECT_VEC_NEAR(pos(b), (V{-10, 0, 3}), 1e-4);
  EXPECT_VEC_NEAR(row(b.M, 3), (V{-1, 0, 0}), 1e-6);
  // Excitation and stored Euler angles pass through.
  EXPECT_EQ(b.Are, 1.0f);
  EXPECT_EQ(b.Aim, 0.5f);
  EXPECT_EQ(b.e1, 0.25f);
  EXPECT_EQ(b.e3, -0.5f);

  Session tilted("y\n10\n0\n0\n90 0\n");
  tilted.batch({flat(0, 0)});
  tilted.run(projectOntoCone);
  EXPECT_VEC_NEAR(pos(tilted.rec(1)), (V{0, 0, -10}), 1e-5);
  EXPECT_VEC_NEAR(row(tilted.rec(1).M, 3), (V{0, 0, -1}), 1e-6);

  Session turned("y\n25.4\n0\n90\n0 0\n", 3);  // cm
  turned.batch({flat(0, 0)});
  turned.run(projectOntoCone);
  EXPECT_VEC_NEAR(pos(turned.rec(1)), (V{0, 10, 0}), 1e-5);
  EXPECT_NE(turned.con.str().find("Array  cm   Enter Cone"), std::string::npos);
}

TEST(ConeProjection, NoAtFirstQuestionAsksNothingMore) {
  Session s("n\n10\n");
  s.batch({flat(1, 2), flat(-3, 4)});
  const auto before = s.all();
  s.run(projectOntoCone);
  EXPECT_EQ(s.con.str(),
            " Projection of Array from X-Y plane to Cone\n"
            " Is the array orientated so that the X-axis will be around\n"
            " the cone and Y axis along the cone axis? ");
  EXPECT_EQ(s.nextKeyboardLine(), "10");
  const auto after = s.all();
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(sameBytes(before[i], after[i]));
}

// Over several cones: every element on the cone of the radius typed, row 3 of M
// the outward normal, Y the distance along the surface line and X the arc
// length around the cone at the element's own radius.
TEST(ConeProjection, ElementsLieOnTheConeAlongItsNormal) {
  struct Geometry {
    float rc;  // typed, in the length unit
    float ca, psi0, theta, phi;
    int lengthUnit;
  } const geometries[] = {
      {10, 0, 0, 0, 0, 1}, {25.4f, 20, 30, 40, 60, 3}, {10, -15, -45, 120, -30, 1}, {1.5f, 35, 200, 75, 170, 2},
  };
  const float xs[] = {-6, 0, 4.5f};
  const float ys[] = {-3, 0, 2};
  for (const Geometry& g : geometries) {
    SCOPED_TRACE(::testing::Message() << "rc " << g.rc << " ca " << g.ca << " theta " << g.theta << " phi " << g.phi);
    std::ostringstream answers;
    answers << "y\n" << g.rc << "\n" << g.ca << "\n" << g.psi0 << "\n" << g.theta << " " << g.phi << "\n";
    Session s(answers.str(), g.lengthUnit);
    std::vector<Record> in;
    for (float y : ys)
      for (float x : xs) in.push_back(flat(x, y));
    s.batch(in);
    s.run(projectOntoCone);
    const double rc = g.rc / unitFactor(g.lengthUnit);
    const double ca = g.ca * D2R;
    const V axis = axisOf(g.theta, g.phi);
    std::vector<V> radial;
    for (size_t i = 0; i < in.size(); ++i) {
      const Record r = s.rec(static_cast<int>(i) + 1);
      const V p = pos(r);
      const double h = dot(p, axis);
      const V rho = p - h * axis;
      const double radius = rc - std::sin(ca) * in[i].Y;
      EXPECT_NEAR(h / std::cos(ca), in[i].Y, 1e-4);
      EXPECT_NEAR(norm(rho), rc - std::tan(ca) * h, 1e-4);
      EXPECT_NEAR(norm(rho), radius, 1e-4);
      EXPECT_VEC_NEAR(row(r.M, 3), std::cos(ca) * unit(rho) + std::sin(ca) * axis, 2e-6);
      // Row 2 along increasing X around the cone.
      EXPECT_VEC_NEAR(row(r.M, 2), unit(cross(axis, rho)), 2e-6);
      expectRotation(r.M);
      radial.push_back(unit(rho));
      // Along a row of equal Y the turn between neighbours is their X distance
      // over the radius, counter-clockwise about the axis for increasing X.
      if (i % 3 != 0) {
        const double dx = in[i].X - in[i - 1].X;
        const V n = cross(radial[i - 1], radial[i]);
        const double turn = std::atan2(dot(n, axis), dot(radial[i - 1], radial[i]));
        EXPECT_NEAR(turn * radius, dx, 1e-4);
      }
    }
  }
}

// ---------------------------------------------------------------- helix

const char* HELIX_DIALOGUE =
    " Projection of Array from X-Y plane to Helix Cylindrical Helix\n"
    " Enter Radius of Cylinder in. "
    " Enter Helix Pitch Angle of X-axis "
    " Pointing of Element w.r.t. Axis (90 outward) "
    " Enter Z-axis rotation of element w.r.t. Helix "
    " Enter Rotation of Center of array around cylinder "
    " Enter Orientation of Cylinder Axis: Theta, Phi "
    " Enter Initial Z axis position on Cylinder in. ";

TEST(HelixProjection, CylindricalAtPitchZeroAndNinety) {
  Session s("10\n0\n90\n0\n0\n0 0\n0\n");
  s.batch({flat(0, 0), flat(5.0f * static_cast<float>(PI), 4)});
  s.run(projectOntoHelix);
  EXPECT_EQ(s.con.str(), HELIX_DIALOGUE);
  EXPECT_VEC_NEAR(pos(s.rec(1)), (V{10, 0, 0}), 1e-5);
  EXPECT_VEC_NEAR(row(s.rec(1).M, 3), (V{1, 0, 0}), 1e-6);
  EXPECT_VEC_NEAR(pos(s.rec(2)), (V{0, 10, 4}), 1e-4);
  EXPECT_VEC_NEAR(row(s.rec(2).M, 3), (V{0, 1, 0}), 1e-6);
  EXPECT_EQ(s.rec(2).e1, 0.25f);

  // Pitch 90: X runs along the axis, Y around the cylinder backwards (u = -Y).
  // Radius 25.4 cm and start 2.54 cm are 10 and 1 inches.
  Session p90("25.4\n90\n90\n0\n0\n0 0\n2.54\n", 3);
  p90.batch({flat(3, 2)});
  p90.run(projectOntoHelix);
  EXPECT_VEC_NEAR(pos(p90.rec(1)), (V{10 * std::cos(-0.2), 10 * std::sin(-0.2), 3 + 1}), 1e-4);
  EXPECT_NE(p90.con.str().find(" Enter Radius of Cylinder cm   Enter"), std::string::npos);
}

// Over several helices with pointing 90: every element on the cylinder of the
// radius typed, row 3 of M the outward normal, row 2 the array's X direction
// turned by zr about it, and the helix coordinates
// u = X cos p - Y sin p (around) and w = X sin p + Y cos p (along) preserved.
TEST(HelixProjection, ElementsLieOnTheCylinderAlongItsNormal) {
  struct Geometry {
    float rc, p, zr, psi0, theta, phi, z0;
  } const geometries[] = {
      {10, 0, 0, 0, 0, 0, 0}, {7, 25, 40, 60, 35, 80, 3}, {15, -60, -20, -130, 140, -100, -2}, {4, 90, 10, 10, 90, 0, 1},
  };
  const float xs[] = {-5, 0, 3.5f};
  const float ys[] = {-2, 0, 2.5f};
  for (const Geometry& g : geometries) {
    SCOPED_TRACE(::testing::Message() << "rc " << g.rc << " p " << g.p << " theta " << g.theta << " phi " << g.phi);
    std::ostringstream answers;
    answers << g.rc << "\n" << g.p << "\n90\n" << g.zr << "\n" << g.psi0 << "\n" << g.theta << " " << g.phi << "\n" << g.z0 << "\n";
    Session s(answers.str());
    std::vector<Record> in;
    for (float y : ys)
      for (float x : xs) in.push_back(flat(x, y));
    s.batch(in);
    s.run(projectOntoHelix);
    const V axis = axisOf(g.theta, g.phi);
    const double p = g.p * D2R;
    std::vector<V> radial;
    std::vector<double> us;
    for (size_t i = 0; i < in.size(); ++i) {
      const Record r = s.rec(static_cast<int>(i) + 1);
      const double h = dot(pos(r), axis);
      const V rho = pos(r) - h * axis;
      const double u = in[i].X * std::cos(p) - in[i].Y * std::sin(p);
      const double w = in[i].X * std::sin(p) + in[i].Y * std::cos(p);
      EXPECT_NEAR(norm(rho), g.rc, 1e-4);
      EXPECT_NEAR(h, w + g.z0, 1e-4);
      EXPECT_VEC_NEAR(row(r.M, 3), unit(rho), 2e-6);
      // The array's X and Y directions carried onto the surface; row 2 of M is
      // X turned by zr about the normal.
      const V around = unit(cross(axis, rho));
      const V xDir = std::cos(p) * around + std::sin(p) * axis;
      const V yDir = -std::sin(p) * around + std::cos(p) * axis;
      const double zr = g.zr * D2R;
      EXPECT_VEC_NEAR(row(r.M, 2), std::cos(zr) * xDir + std::sin(zr) * yDir, 2e-6);
      expectRotation(r.M);
      radial.push_back(unit(rho));
      us.push_back(u);
      if (i > 0) {
        const V n = cross(radial[i - 1], radial[i]);
        const double turn = std::atan2(dot(n, axis), dot(radial[i - 1], radial[i]));
        EXPECT_NEAR(turn * g.rc, us[i] - us[i - 1], 1e-4);
      }
    }
  }
}

TEST(HelixProjection, EllipticalWithEqualRadiiMatchesCylindricalAtOppositeCentre) {
  const std::vector<Record> in = {flat(0, 0), flat(4, -1), flat(-7, 2.5f), flat(12, 3), flat(-20, -4)};
  Session cyl("6\n20\n70\n15\n25\n30 45\n2\n");
  cyl.batch(in);
  cyl.run(projectOntoHelix);
  Session ell("6 6\n30\n20\n70\n15\n-25\n30 45\n2\n");
  ell.batch(in);
  ell.run(projectOntoEllipticalHelix);
  EXPECT_EQ(ell.con.str(),
            " Projection of Array from X-Y plane to Elliptical Helix\n"
            " Enter Radius along Major, Minor Axes in. "
            " Enter Phi Direction of Major Axis "
            " Enter Helix Pitch Angle of X-axis "
            " Pointing of Element w.r.t. Axis (90 outward) "
            " Enter Z-axis rotation of element w.r.t. Helix "
            " Enter Rotation of Center of array from X-axis "
            " Enter Orientation of Cylinder Axis: Theta, Phi "
            " Enter Initial Z axis position on Cylinder in. ");
  for (int k = 1; k <= static_cast<int>(in.size()); ++k) {
    SCOPED_TRACE(k);
    const Record a = cyl.rec(k), b = ell.rec(k);
    EXPECT_VEC_NEAR(pos(a), pos(b), 1e-4);
    for (int i = 1; i <= 3; ++i) EXPECT_VEC_NEAR(row(a.M, i), row(b.M, i), 1e-5);
  }
}

// On an upright elliptical cylinder with pointing 90: every element on the
// ellipse, pointing along its outward normal, at the arc length u from the
// point of parametric angle -phim (psi0 = 0), and at height w + z0.
TEST(HelixProjection, ElementsLieOnTheEllipseAtTheirArcLength) {
  struct Geometry {
    float a, b, phim, p, z0;
  } const geometries[] = {{10, 4, 0, 0, 0}, {3, 7, 40, 15, 1}, {8, 2, -70, -30, -2}};
  const float xs[] = {-25, -9, 0, 6, 31};
  const float ys[] = {-1.5f, 2};
  for (const Geometry& g : geometries) {
    SCOPED_TRACE(::testing::Message() << "a " << g.a << " b " << g.b << " phim " << g.phim);
    std::ostringstream answers;
    answers << g.a << " " << g.b << "\n" << g.phim << "\n" << g.p << "\n90\n0\n0\n0 0\n" << g.z0 << "\n";
    Session s(answers.str());
    std::vector<Record> in;
    for (float y : ys)
      for (float x : xs) in.push_back(flat(x, y));
    s.batch(in);
    s.run(projectOntoEllipticalHelix);
    const double m = g.phim * D2R, p = g.p * D2R;
    const double s0 = ellipseArc(g.a, g.b, m);
    const double perimeter = 4 * ellipseArc(g.a, g.b, PI / 2);
    for (size_t i = 0; i < in.size(); ++i) {
      const Record r = s.rec(static_cast<int>(i) + 1);
      // Into the ellipse's own frame.
      const double xe = r.X * std::cos(m) + r.Y * std::sin(m);
      const double ye = -r.X * std::sin(m) + r.Y * std::cos(m);
      EXPECT_NEAR(xe * xe / (g.a * g.a) + ye * ye / (g.b * g.b), 1.0, 1e-5);
      const V nLocal = unit({xe / (g.a * g.a), ye / (g.b * g.b), 0});
      const V n{nLocal.x * std::cos(m) - nLocal.y * std::sin(m), nLocal.x * std::sin(m) + nLocal.y * std::cos(m), 0};
      EXPECT_VEC_NEAR(row(r.M, 3), n, 2e-5);
      const double u = in[i].X * std::cos(p) - in[i].Y * std::sin(p);
      const double w = in[i].X * std::sin(p) + in[i].Y * std::cos(p);
      EXPECT_NEAR(r.Z, w + g.z0, 1e-4);
      double t = std::atan2(ye / g.b, xe / g.a);
      // The centre of the array (u = 0) lands at the parametric angle -phim,
      // which the turn of the major axis brings back to the X axis.
      double arc = ellipseArc(g.a, g.b, t) + s0;
      // Compare modulo the perimeter.
      double diff = std::remainder(arc - u, perimeter);
      EXPECT_NEAR(diff, 0.0, 2e-3);
    }
  }
}

TEST(HelixAngle, QuarterPointsAndCircle) {
  EllipseArcTable T;
  helixArcTable(10, 4, T);
  const float q = T[90];
  EXPECT_EQ(T[0], 0.0f);
  EXPECT_EQ(helixAngleAtArcLength(0, T), 0.0f);
  EXPECT_NEAR(helixAngleAtArcLength(q, T), PI / 2, 1e-5);
  EXPECT_NEAR(helixAngleAtArcLength(-q, T), -PI / 2, 1e-5);
  EXPECT_NEAR(helixAngleAtArcLength(2 * q, T), PI, 1e-5);
  EXPECT_NEAR(helixAngleAtArcLength(3 * q, T), 3 * PI / 2, 1e-5);
  EXPECT_EQ(helixAngleAtArcLength(4 * q, T), 0.0f);

  EllipseArcTable C;
  helixArcTable(5, 5, C);
  for (float s : {0.3f, 1.0f, 2.5f, 5.0f, 7.8f, -4.1f})
    EXPECT_NEAR(helixAngleAtArcLength(s, C), s / 5.0f, 1e-5) << s;
}

// The table and the interpolated angle against the arc length integrated
// independently, on both sides of zero and beyond a whole turn.
TEST(HelixAngle, AgreesWithArcLengthIntegratedIndependently) {
  struct Ellipse {
    float a, b;
  } const ellipses[] = {{10, 4}, {3, 7}, {1, 0.2f}, {6, 6}, {250, 90}};
  const double angles[] = {0.01, 0.2, 0.7, 1.3, 1.5, 1.9, 2.8, 3.5, 4.4, 5.9, 6.5, 9.0, -0.3, -1.6, -2.7, -4.0, -7.2};
  for (const Ellipse& e : ellipses) {
    SCOPED_TRACE(::testing::Message() << "a " << e.a << " b " << e.b);
    EllipseArcTable T;
    helixArcTable(e.a, e.b, T);
    for (int j = 10; j <= 90; j += 40) EXPECT_NEAR(T[static_cast<size_t>(j)] / ellipseArc(e.a, e.b, j * D2R), 1.0, 2e-6);
    for (double t : angles) {
      const double s = (t < 0 ? -1 : 1) * ellipseArc(e.a, e.b, std::fabs(t));
      const double expected = std::fmod(t, 2 * PI);
      EXPECT_NEAR(helixAngleAtArcLength(static_cast<float>(s), T), expected, 2e-4) << "t " << t;
    }
  }
}

// ---------------------------------------------------------------- bullet

// A nose whose flank meets the cap smoothly: cap radius 10 to the transition
// radius 6 (cap polar angle asin 0.6), flank of radius 40 centred at (-18, -34),
// base diameter 44 at z = -34.
const char* SMOOTH_NOSE = "10 40\n6\n34\n44\n";

const char* BULLET_DIALOGUE =
    " Project X-Y array on Bullet\n"
    " Enter Radius of Top, Bottom Circles in. "
    " Enter Radius of Transition in. "
    " Enter distance from top to lower circle center in. "
    " Enter Base Diameter in. "
    " Enter Projection: 1 Straight down, 2 Along Arc ";

TEST(BulletProjection, TipCapAndArcExamples) {
  Session down(std::string(SMOOTH_NOSE) + "1\n");
  down.batch({flat(0, 0), flat(6, 0)});
  down.run(projectOntoBullet);
  EXPECT_EQ(down.con.str(), BULLET_DIALOGUE);
  const Record tip = down.rec(1);
  EXPECT_VEC_NEAR(pos(tip), (V{0, 0, 0}), 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(tip.M[static_cast<size_t>(i)], identity3()[static_cast<size_t>(i)]);
  const Record six = down.rec(2);
  EXPECT_EQ(six.X, 6.0f);
  EXPECT_EQ(six.Y, 0.0f);
  EXPECT_NEAR(six.Z, -2.0, 1e-5);
  EXPECT_NEAR(six.e2, 36.8699 * D2R, 1e-5);
  EXPECT_EQ(six.e1, 0.0f);
  EXPECT_VEC_NEAR(row(six.M, 3), (V{0.6, 0, 0.8}), 1e-6);
  EXPECT_EQ(six.Are, 1.0f);

  Session arc(std::string(SMOOTH_NOSE) + "2\n");
  arc.batch({flat(10.0f * static_cast<float>(PI) / 6.0f, 0)});
  arc.run(projectOntoBullet);
  const Record r = arc.rec(1);
  EXPECT_NEAR(r.X, 5.0, 1e-5);
  EXPECT_NEAR(r.Y, 0.0, 1e-6);
  EXPECT_NEAR(r.Z, -1.3397, 1e-4);
  EXPECT_NEAR(r.e2, PI / 6, 1e-6);
}

TEST(BulletProjection, BothModesMeetAtTheTransition) {
  const float s1 = 10.0f * std::asin(0.6f);
  Session down(std::string(SMOOTH_NOSE) + "1\n");
  down.batch({flat(0, 6), flat(0, 6.002f)});
  down.run(projectOntoBullet);
  Session arc(std::string(SMOOTH_NOSE) + "2\n");
  arc.batch({flat(0, s1), flat(0, s1 + 0.002f)});
  arc.run(projectOntoBullet);
  // The same point and normal at the transition; just past it, on the flank,
  // both stay within the small step taken.
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    const double tol = k == 1 ? 2e-5 : 1e-3;
    EXPECT_VEC_NEAR(pos(down.rec(k)), pos(arc.rec(1)), k == 1 ? 2e-5 : 3e-3);
    EXPECT_VEC_NEAR(pos(arc.rec(k)), pos(arc.rec(1)), k == 1 ? 0 : 3e-3);
    EXPECT_NEAR(down.rec(k).e2, arc.rec(1).e2, tol);
    EXPECT_NEAR(arc.rec(k).e2, arc.rec(1).e2, tol);
  }
  EXPECT_VEC_NEAR(pos(down.rec(1)), (V{0, 6, -2}), 1e-5);
}

// On the nose profile and along its normal, in both modes, on the cap and on
// the flank, at every azimuth; straight down keeps X and Y, along the arc keeps
// the arc length from the tip.
TEST(BulletProjection, ElementsLieOnTheNoseAlongItsNormal) {
  const double rt = 10, rb = 40, xc = -18, zc = -34;
  const V transitionFromFlank{6 - xc, 0, -2 - zc};
  const double s1 = rt * std::asin(0.6);
  const float radii[] = {0, 1, 3.5f, 5.9f, 7, 12, 18, 21.5f};
  const float azimuths[] = {0, 50, 135, -100, 180};
  for (int mode : {1, 2}) {
    for (int lengthUnit : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " unit " << lengthUnit);
      std::ostringstream answers;
      const float F = unitFactor(lengthUnit);
      answers << 10 * F << " " << 40 * F << "\n" << 6 * F << "\n" << 34 * F << "\n" << 44 * F << "\n" << mode << "\n";
      Session s(answers.str(), lengthUnit);
      std::vector<Record> in;
      for (float rr : radii)
        for (float az : azimuths)
          in.push_back(flat(rr * std::cos(az * static_cast<float>(D2R)), rr * std::sin(az * static_cast<float>(D2R))));
      s.batch(in);
      s.run(projectOntoBullet);
      for (size_t i = 0; i < in.size(); ++i) {
        const Record r = s.rec(static_cast<int>(i) + 1);
        const double rho = std::hypot(r.X, r.Y);
        const double azimuth = std::atan2(in[i].Y, in[i].X);
        if (rho > 1e-6) {
          EXPECT_NEAR(std::remainder(std::atan2(r.Y, r.X) - azimuth, 2 * PI), 0.0, 1e-5);
        }
        const V outward{std::cos(azimuth), std::sin(azimuth), 0};
        const bool onCap = rho < 6 - 1e-4 || (rho <= 6 + 1e-4 && r.Z > -2.001);
        V n;
        double arcLength;
        if (onCap) {
          EXPECT_NEAR(rho * rho + (r.Z + rt) * (r.Z + rt), rt * rt, 2e-3);
          n = unit(rho * outward + V{0, 0, r.Z + rt});
          arcLength = rt * std::atan2(rho, r.Z + rt);
        } else {
          const V fromCentre{rho - xc, 0, r.Z - zc};
          EXPECT_NEAR(norm(fromCentre), rb, 1e-3);
          n = unit((rho - xc) * outward + V{0, 0, r.Z - zc});
          arcLength = s1 + rb * std::acos(dot(unit(fromCentre), unit(transitionFromFlank)));
        }
        EXPECT_VEC_NEAR(row(r.M, 3), n, 2e-5);
        // Tilted straight from +Z to the normal, not turned about Z: the
        // horizontal across the meridian keeps its frame coordinates.
        const V across{-std::sin(azimuth), std::cos(azimuth), 0};
        EXPECT_VEC_NEAR((V{dot(row(r.M, 1), across), dot(row(r.M, 2), across), dot(row(r.M, 3), across)}), across, 2e-6);
        const Mat3 m = orientationOf(r.e1, r.e2, r.e3);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(r.M[static_cast<size_t>(k)], m[static_cast<size_t>(k)]);
        const double typed = std::hypot(in[i].X, in[i].Y);
        if (mode == 1) {
          EXPECT_EQ(r.X, in[i].X);
          EXPECT_EQ(r.Y, in[i].Y);
        } else {
          EXPECT_NEAR(arcLength, typed, 2e-4);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- space feed

const char* FEED_DIALOGUE =
    " Space Feeding of Array\n"
    " Enter Feed Beamwidth, Level (dB) "
    " Enter Receive Beamwidth, Level (dB) "
    " Enter location of Feed Antenna (X,Y,Z) in. "
    " Enter Feed Pointing (Theta,Phi) "
    " Enter thickness from Receive to Array in. ";

double magnitude(const Record& r) { return std::hypot(static_cast<double>(r.Are), static_cast<double>(r.Aim)); }

// An element of a flat batch in the plane Z = 0.
Record plane(float x, float y, float are = 1.0f, float aim = 0.5f) {
  Record r = flat(x, y, are, aim);
  r.Z = 0;
  return r;
}

TEST(SpaceFeed, FeedOnTheAxisOfAFlatBatch) {
  const std::vector<Record> in = {plane(0, 0, 0.8f, -0.6f), plane(3, 0), plane(-3, 0), plane(0, 4, 2, 0), plane(2, 2, 0, 0)};
  // Levels 0: uniform patterns, so the taper is the inverse distance alone,
  // measured from the receive points 2 inches behind the elements.
  Session s("40 0\n40 0\n0 0 -10\n0 0\n2\n");
  s.batch(in);
  s.run(weightBySpaceFeed);
  EXPECT_EQ(s.con.str(), FEED_DIALOGUE);
  EXPECT_EQ(s.rec(1).Are, 0.8f);
  EXPECT_EQ(s.rec(1).Aim, -0.6f);
  EXPECT_NEAR(s.rec(2).Are, 8 / std::sqrt(73.0), 1e-6);
  EXPECT_NEAR(s.rec(2).Aim, 0.5 * 8 / std::sqrt(73.0), 1e-6);
  EXPECT_EQ(s.rec(2).Are, s.rec(3).Are);
  EXPECT_NEAR(s.rec(4).Are, 2 * 8 / std::sqrt(80.0), 1e-6);
  EXPECT_EQ(s.rec(5).Are, 0.0f);
  EXPECT_EQ(s.rec(5).Aim, 0.0f);
  EXPECT_EQ(s.rec(2).X, 3.0f);
  EXPECT_EQ(s.rec(2).e1, 0.25f);

  // Real patterns: still symmetric, the centre still unchanged; and a second
  // application tapers again.
  Session p("60 10\n90 3\n0 0 -10\n0 0\n0.5\n60 10\n90 3\n0 0 -10\n0 0\n0.5\n");
  p.batch(in);
  p.run(weightBySpaceFeed);
  const float once = p.rec(2).Are;
  EXPECT_EQ(p.rec(1).Are, 0.8f);
  EXPECT_EQ(p.rec(2).Are, p.rec(3).Are);
  EXPECT_LT(once, 10 / std::sqrt(109.0));
  p.run(weightBySpaceFeed);
  EXPECT_EQ(p.rec(1).Are, 0.8f);
  EXPECT_NEAR(p.rec(2).Are, once * once, 1e-6);
}

// The pattern exponent holds the beamwidth only through the cosine of its
// quarter, so a negative beamwidth weights exactly as its positive value.
TEST(SpaceFeed, NegativeBeamwidthsWeightAsTheirMagnitudes) {
  const std::vector<Record> in = {plane(0, 0), plane(3, 0), plane(-2, 1.5f), plane(0, 4, 2, 0)};
  Session pos("60 10\n90 3\n0 0 -10\n0 0\n0.5\n");
  pos.batch(in);
  pos.run(weightBySpaceFeed);
  Session neg("-60 10\n-90 -3\n0 0 -10\n0 0\n0.5\n");
  neg.batch(in);
  neg.run(weightBySpaceFeed);
  EXPECT_EQ(neg.con.str().find("nothing changed"), std::string::npos) << neg.con.str();
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(neg.rec(k).Are, pos.rec(k).Are) << k;
    EXPECT_EQ(neg.rec(k).Aim, pos.rec(k).Aim) << k;
  }
  EXPECT_LT(neg.rec(2).Are, 1.0f);  // tapered, not left as it was
}

TEST(SpaceFeed, HalfTheFeedBeamwidthOffAxisLowersByTheLevel) {
  // Feed at the origin looking along +Z; both elements 10 inches away, facing
  // along the line from the feed, one on the feed axis and one 30 degrees off.
  Record onAxis = flat(0, 0);
  onAxis.Z = 10;
  Record off = flat(10 * std::sin(30 * static_cast<float>(D2R)), 0);
  off.Z = 10 * std::cos(30 * static_cast<float>(D2R));
  eulerRotation(Vec3{0, 30 * DEG, 0}, {3, 2, 3}, off.M);
  Session s("60 10\n50 6\n0 0 0\n0 0\n0\n");
  s.batch({onAxis, off});
  s.run(weightBySpaceFeed);
  EXPECT_NEAR(20 * std::log10(magnitude(s.rec(2)) / magnitude(s.rec(1))), -10.0, 1e-3);
}

// After sp the largest factor by which any excitation changes is exactly 1,
// and no excitation grows, whatever the geometry: over many feeds, on a flat
// batch and on one projected onto a cone first.
TEST(SpaceFeed, BestIlluminatedElementKeepsItsExcitationExactly) {
  for (int c = 0; c < 40; ++c) {
    const float fc = static_cast<float>(c);
    std::ostringstream answers;
    const bool projected = c % 2 == 1;
    if (projected) answers << "y\n" << 8 + c % 5 << "\n" << (c % 3) * 10 << "\n" << c * 9 << "\n" << c * 7 % 90 << " " << c * 13 << "\n";
    answers << 30 + c * 3 << " " << 3 + c % 9 << "\n" << 60 + c << " " << 1 + c % 5 << "\n"
            << std::sin(fc) * 6 << " " << std::cos(1.7f * fc) * 5 << " " << -4 - c % 7 << "\n"
            << c * 11 % 60 << " " << c * 37 << "\n" << 0.1f * static_cast<float>(c % 4) << "\n";
    SCOPED_TRACE(answers.str());
    Session s(answers.str());
    std::vector<Record> in;
    for (int i = 0; i < 12; ++i) {
      const float fi = static_cast<float>(i);
      Record r = flat(static_cast<float>(i % 4) * 2.3f - 3.1f, static_cast<float>(i / 4) * 1.7f - 1.2f,
                      0.3f + 0.17f * fi + 0.01f * fc, 0.9f - 0.21f * fi);
      eulerRotation(Vec3{0.3f * fi, 0.05f * fi, 0}, {3, 2, 3}, r.M);
      in.push_back(r);
    }
    s.batch(in);
    if (projected) s.run(projectOntoCone);
    const auto before = s.all();
    s.run(weightBySpaceFeed);
    const auto after = s.all();
    int kept = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      if (after[i].Are == before[i].Are && after[i].Aim == before[i].Aim) ++kept;
      EXPECT_LE(std::fabs(after[i].Are), std::fabs(before[i].Are));
      EXPECT_LE(std::fabs(after[i].Aim), std::fabs(before[i].Aim));
    }
    EXPECT_GE(kept, 1);
  }
}

// ---------------------------------------------------------------- refusals

// Inputs that would put an undefined number into a record: a clear message once
// every question is answered, and the batch exactly as it was.
TEST(Refusals, LeaveTheBatchExactlyAsItWas) {
  Record behind = flat(0, 0);
  behind.Z = 5;
  struct Case {
    const char* what;
    Command cmd;
    std::string answers;
    std::vector<Record> batch;
    const char* message;
  } const cases[] = {
      {"element at the apex", projectOntoCone, "y\n10\n30\n0\n0 0\n", {flat(0, 0), flat(1, 20)},
       " Element     2 lies at or beyond the apex of the cone: nothing projected"},
      {"element past the apex", projectOntoCone, "y\n10\n30\n0\n0 0\n", {flat(0, 25), flat(0, 0)},
       " Element     1 lies at or beyond the apex of the cone: nothing projected"},
      {"cylinder of radius 0", projectOntoCone, "y\n0\n0\n0\n0 0\n", {flat(0, 0)},
       " Element     1 lies at or beyond the apex of the cone: nothing projected"},
      {"position overflows", projectOntoCone, "y\n3e38\n0\n0\n45 0\n", {flat(0, 0), flat(0, 3e38f)},
       " Element     2 would get a position, orientation or excitation that is not a number: nothing changed"},
      {"helix of radius 0", projectOntoHelix, "0\n0\n90\n0\n0\n0 0\n0\n", {flat(1, 1)},
       " The radius of the cylinder must be above 0: nothing projected"},
      {"ellipse major radius 0", projectOntoEllipticalHelix, "0 4\n0\n0\n90\n0\n0\n0 0\n0\n", {flat(1, 1)},
       " The radii of the ellipse must be above 0: nothing projected"},
      {"ellipse minor radius 0", projectOntoEllipticalHelix, "4 0\n0\n0\n90\n0\n0\n0 0\n0\n", {flat(1, 1)},
       " The radii of the ellipse must be above 0: nothing projected"},
      {"bullet tip radius 0", projectOntoBullet, "0 40\n0\n34\n44\n1\n", {flat(1, 1)},
       " The radii of the top and bottom circles must be above 0: nothing projected"},
      {"transition beyond the tip radius", projectOntoBullet, "10 40\n12\n34\n44\n1\n", {flat(1, 1)},
       " The transition radius must lie between 0 and the top circle's radius: nothing projected"},
      {"lower circle out of reach", projectOntoBullet, "10 40\n6\n100\n44\n2\n", {flat(1, 1)},
       " The lower circle does not reach the end of the top circle: nothing projected"},
      {"beyond the base straight down", projectOntoBullet, std::string(SMOOTH_NOSE) + "1\n", {flat(1, 1), flat(0, 22.5f)},
       " Element     2 lies beyond the base of the bullet: nothing projected"},
      {"beyond the base along the arc", projectOntoBullet, std::string(SMOOTH_NOSE) + "2\n", {flat(30, 0), flat(-40, -20)},
       " Element     2 lies beyond the base of the bullet: nothing projected"},
      {"between cap and a flank that does not reach", projectOntoBullet, "10 40\n6\n34\n200\n1\n", {flat(0, 3), flat(10, 0)},
       " Element     2 falls where the top and lower circles do not meet: nothing projected"},
      {"feed at a receive point", weightBySpaceFeed, "40 10\n40 10\n0 0 -0.25\n0 0\n1\n", {flat(3, 0), flat(0, 0)},
       " The feed lies at the receive point of element     2: nothing changed"},
      {"every weight zero", weightBySpaceFeed, "40 10\n40 10\n0 0 -10\n180 0\n0\n", {flat(0, 0), behind},
       " No element receives anything from the feed: nothing changed"},
      {"feed beamwidth 0", weightBySpaceFeed, "0 10\n40 10\n0 0 -10\n0 0\n0\n", {flat(0, 0)},
       " The feed beamwidth must not be 0: nothing changed"},
      {"receive beamwidth 360", weightBySpaceFeed, "40 10\n360 10\n0 0 -10\n0 0\n0\n", {flat(0, 0)},
       " The receive beamwidth is too wide to give a pattern: nothing changed"},
      {"feed beamwidth -400", weightBySpaceFeed, "-400 10\n40 10\n0 0 -10\n0 0\n0\n", {flat(0, 0)},
       " The feed beamwidth is too wide to give a pattern: nothing changed"},
      {"feed beamwidth too narrow", weightBySpaceFeed, "1e-4 10\n40 10\n0 0 -10\n0 0\n0\n", {flat(0, 0)},
       " The feed beamwidth is too narrow to give a pattern: nothing changed"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Session s(cs.answers);
    s.batch(cs.batch);
    const auto before = s.all();
    s.run(cs.cmd);
    const std::string console = s.con.str();
    const std::string tail = std::string(cs.message) + "\n";
    ASSERT_GE(console.size(), tail.size());
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail);
    EXPECT_EQ(s.c.run.count, static_cast<int>(cs.batch.size()));
    const auto after = s.all();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(sameBytes(before[i], after[i])) << "element " << i + 1;
  }
}

// ---------------------------------------------------------------- move loop

// Each projection from the move prompt through the merge: the loop switches to
// its after-projection table, and the element file receives the projected
// positions in phase radians with the projected orientation.
TEST(MoveLoop, EachProjectionReachesTheElementFile) {
  struct Case {
    const char* keyboard;
    Record element;
    V position;  // inches
    V pointing;
  } const cases[] = {
      {"pr,co\ny\n10\n0\n0\n0 0\nex\n0\n", flat(0, 0), {10, 0, 0}, {1, 0, 0}},
      {"pr,he\n10\n0\n90\n0\n0\n0 0\n0\nex\n0\n", flat(5 * static_cast<float>(PI), 4), {0, 10, 4}, {0, 1, 0}},
      {"pr,ep\n10 10\n0\n0\n90\n0\n0\n0 0\n0\nex\n0\n", flat(5 * static_cast<float>(PI), 4), {0, 10, 4}, {0, 1, 0}},
      {"pr,bu\n10 40\n6\n34\n44\n1\nex\n0\n", flat(6, 0), {6, 0, -2}, {0.6, 0, 0.8}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.keyboard);
    Session s(cs.keyboard);
    s.openElementFile(10.0f);
    s.batch({cs.element, flat(1, 1)});
    moveLoop(s.c);
    EXPECT_EQ(s.c.run.projection, 1);
    EXPECT_EQ(s.c.run.elementCount, 2);
    EXPECT_FALSE(fs::exists(s.dir / "kaldo.ttp"));
    Record r;
    s.c.files.read(ELEMENT_FILE, 2, r);
    const double k = wavenumber(10.0f);
    EXPECT_VEC_NEAR((1.0 / k) * pos(r), cs.position, 2e-4);
    EXPECT_VEC_NEAR(row(r.M, 3), cs.pointing, 1e-5);
    Vec3 e;
    eulerAnglesOf(r.M, e);
    EXPECT_EQ(r.e1, e[0]);
    EXPECT_EQ(r.e2, e[1]);
    EXPECT_EQ(r.e3, e[2]);
    EXPECT_EQ(r.Are, 1.0f);
  }
}

TEST(MoveLoop, RectangleIsIgnoredAfterConeProjection) {
  Session s("pr,co\ny\n10\n0\n0\n0 0\nre\nex\n0\n");
  s.openElementFile(10.0f);
  s.batch({flat(0, 0), flat(2, 1)});
  moveLoop(s.c);
  EXPECT_NE(s.con.str().find(std::string(CONE_DIALOGUE) + " move:  move:  Enter Final New Z axis Rotation"), std::string::npos)
      << s.con.str();
  EXPECT_EQ(s.c.run.elementCount, 2);
  Record r;
  s.c.files.read(ELEMENT_FILE, 2, r);
  EXPECT_NEAR(r.X / wavenumber(10.0f), 10.0, 1e-4);
}

TEST(MoveLoop, SpaceFeedIsOfferedBeforeAndAfterProjection) {
  const std::string feed = "40 0\n40 0\n0 0 -10\n0 0\n0\n";
  Session s("sp\n" + feed + "pr,he\n10\n0\n90\n0\n0\n0 0\n0\nsp\n" + feed + "ex\n0\n");
  s.openElementFile(10.0f);
  s.batch({flat(0, 0), flat(3, 0)});
  moveLoop(s.c);
  const std::string con = s.con.str();
  const size_t first = con.find(FEED_DIALOGUE);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(con.find(FEED_DIALOGUE, first + 1), std::string::npos);
}

// After a projection, ro with any second word rotates about an axis.
TEST(MoveLoop, RoPlRotatesAboutAnAxisAfterProjection) {
  const std::string ready = " Array must orientated in X-Y plane before it is Rotated, ready? ";
  Session s("pr,co\ny\n10\n0\n0\n0 0\nro,pl\nn\nex\n0\n");
  s.openElementFile(10.0f);
  s.batch({flat(0, 0)});
  moveLoop(s.c);
  EXPECT_NE(s.con.str().find(std::string(CONE_DIALOGUE) + " move: " + ready + " move: "), std::string::npos)
      << s.con.str();
  EXPECT_EQ(s.con.str().find(" Enter angle of rotation about Z-axis "), std::string::npos);
}

}  // namespace
