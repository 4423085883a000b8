// Vector, spherical-coordinate and rotation routines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "geometry/rotations.hpp"
#include "geometry/types.hpp"
#include "geometry/vectors.hpp"

namespace kaldo {
namespace {

const float kPi = 3.14159274f;       // pi rounded to single precision
const float kHalfPi = 1.57079637f;   // pi/2 rounded to single precision

// A matrix written row by row, stored column-major.
Mat3 from_rows(const std::array<float, 9>& rows) {
  Mat3 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m[mix(i, j)] = rows[(i - 1) * 3 + (j - 1)];
  return m;
}

Mat3 transposed(const Mat3& m) {
  Mat3 t{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t[mix(i, j)] = m[mix(j, i)];
  return t;
}

void expect_mat_near(const Mat3& got, const Mat3& want, float tol) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(got[mix(i, j)], want[mix(i, j)], tol) << "element (" << i << "," << j << ")";
}

void expect_mat_eq(const Mat3& got, const Mat3& want) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_EQ(got[mix(i, j)], want[mix(i, j)]) << "element (" << i << "," << j << ")";
}

void expect_vec_near(const Vec3& got, const Vec3& want, float tol) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
}

// Frame rotation matrices written out from their rows.
Mat3 rz(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return from_rows({c, s, 0, -s, c, 0, 0, 0, 1});
}
Mat3 rx(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return from_rows({1, 0, 0, 0, c, s, 0, -s, c});
}
Mat3 ry(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return from_rows({c, 0, -s, 0, 1, 0, s, 0, c});
}

// ---------------------------------------------------------------- vectors

TEST(Vectors, DotSumsInOrderXYZ) {
  EXPECT_EQ(dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  // Single-precision sums, x + y first: 1e8 + 1 rounds back to 1e8, and -1e8 + 1 to -1e8.
  EXPECT_EQ(dot({1.0e8f, 1, -1.0e8f}, {1, 1, 1}), 0.0f);
  EXPECT_EQ(dot({1.0e8f, -1.0e8f, 1}, {1, 1, 1}), 1.0f);
}

TEST(Vectors, CrossProduct) {
  struct Case { Vec3 a, b, c; };
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
  };
  for (const auto& k : cases) {
    Vec3 c{};
    cross(k.a, k.b, c);
    EXPECT_EQ(c, k.c);
  }
}

TEST(Vectors, RectangularToSpherical) {
  struct Case { Vec3 v, s; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 0, 5}, {5, 0, 0}},
      {{0, 0, -5}, {5, kPi, 0}},
      {{0, -2, 0}, {2, kHalfPi, -kHalfPi}},
      {{-1, 0, 0}, {1, kHalfPi, kPi}},
      {{3, 4, 0}, {5, kHalfPi, std::atan2(4.0f, 3.0f)}},
      {{1, 1, std::sqrt(2.0f)}, {2, kPi / 4, kPi / 4}},
      // On the axis a negative zero x must not turn the azimuth into pi.
      {{-0.0f, 0, 5}, {5, 0, 0}},
      {{-0.0f, 0, -5}, {5, kPi, 0}},
      // Off the axis by less than the precision of r: theta rounds to 0 or pi, azimuth 0.
      {{-1.0e-5f, 1.0e-5f, 1}, {1, 0, 0}},
      {{-1.0e-5f, 1.0e-5f, -1}, {1, kPi, 0}},
  };
  for (const auto& k : cases) {
    Vec3 s{9, 9, 9};
    rectangularToSpherical(k.v, s);
    EXPECT_FLOAT_EQ(s[0], k.s[0]);
    EXPECT_FLOAT_EQ(s[1], k.s[1]);
    EXPECT_FLOAT_EQ(s[2], k.s[2]);
  }
}

TEST(Vectors, SphericalRoundTrip) {
  const std::vector<Vec3> triples = {
      {1, 0.3f, 0.4f},   {2.5f, 1.2f, -2.0f}, {0.1f, 2.9f, 3.1f},
      {7, kHalfPi, 3.14159f}, {3, 0.05f, -0.7f},   {1, 3.0f, 1.0f},
  };
  for (const auto& t : triples) {
    Vec3 v{}, s{};
    sphericalToRectangular(t, v);
    rectangularToSpherical(v, s);
    EXPECT_NEAR(s[0], t[0], 2e-6f * t[0]);
    EXPECT_NEAR(s[1], t[1], 2e-5f);
    EXPECT_NEAR(s[2], t[2], 2e-5f);
  }
  Vec3 v{};
  sphericalToRectangular({2, kHalfPi, kHalfPi}, v);
  expect_vec_near(v, {0, 2, 0}, 1e-6f);
}

TEST(Vectors, LagrangeInterpolation) {
  const float x1[] = {2.0f};
  const float y1[] = {7.5f};
  for (float x : {-3.0f, 2.0f, 100.0f}) EXPECT_EQ(lagrangeInterpolate(x, x1, y1, 1), 7.5f);
  EXPECT_EQ(lagrangeInterpolate(1.0f, x1, y1, 0), 0.0f);

  const float x2[] = {1.0f, 3.0f};
  const float y2[] = {2.0f, 6.0f};  // y = 2x
  EXPECT_FLOAT_EQ(lagrangeInterpolate(2.0f, x2, y2, 2), 4.0f);
  EXPECT_FLOAT_EQ(lagrangeInterpolate(-1.0f, x2, y2, 2), -2.0f);
  // Multiply, then divide: (28 - 7) * 1 / (0 - 7) is exactly -3; 1 / -7 * 21 would not be.
  const float xd[] = {0.0f, 7.0f};
  const float yd[] = {1.0f, 0.0f};
  EXPECT_EQ(lagrangeInterpolate(28.0f, xd, yd, 2), -3.0f);
  // The running product is multiplied before the division: (-40 + 41) * 41 / 41 is exactly 1,
  // while 1 / 41 * 41 is not.
  const float xe[] = {0.0f, 1.0f, -41.0f};
  const float ye[] = {1.0f, 0.0f, 0.0f};
  EXPECT_EQ(lagrangeInterpolate(-40.0f, xe, ye, 3), 1.0f);

  const float x3[] = {0.0f, 1.0f, 2.0f};
  const float y3[] = {0.0f, 1.0f, 4.0f};  // y = x^2
  EXPECT_FLOAT_EQ(lagrangeInterpolate(3.0f, x3, y3, 3), 9.0f);
  EXPECT_FLOAT_EQ(lagrangeInterpolate(0.5f, x3, y3, 3), 0.25f);
  EXPECT_FLOAT_EQ(lagrangeInterpolate(-2.0f, x3, y3, 3), 4.0f);
}

TEST(Vectors, AngleDifferenceWraps) {
  struct Case { float a, b, d; };
  const std::vector<Case> cases = {
      {170, -170, -20}, {-170, 170, 20}, {10, 350, 20},  {350, 10, -20},
      {190, 10, 180},   {90, -90, -180}, {-90, 90, 180}, {0, 350, 10},
      {30, 10, 20},     {-10, -30, 20},  {0, 0, 0},      {-350, 0, 10},
  };
  for (const auto& k : cases) EXPECT_FLOAT_EQ(angleDifferenceDeg(k.a, k.b), k.d) << k.a << " - " << k.b;
}

// ---------------------------------------------------------------- matrices

TEST(Rotations, MatrixProduct) {
  const Mat3 a = from_rows({1, 2, 0, 0, 1, 0, 0, 0, 1});
  const Mat3 b = from_rows({1, 0, 0, 3, 1, 0, 0, 0, 2});
  expect_mat_eq(matrixProduct(a, b), from_rows({7, 2, 0, 3, 1, 0, 0, 0, 2}));
  expect_mat_eq(matrixProduct(b, a), from_rows({1, 2, 0, 3, 7, 0, 0, 0, 2}));

  // Row vector times matrix: component j = sum over k of v(k) m(k, j).
  EXPECT_EQ(matrixProduct(Vec3{1, 2, 3}, b), (Vec3{7, 2, 6}));
  EXPECT_EQ(matrixProduct(Vec3{1, 0, 0}, a), (Vec3{1, 2, 0}));
  EXPECT_EQ(matrixProduct(Vec3{0, 0, 1}, b), (Vec3{0, 0, 2}));

  // General shapes: (2 by 3) times (3 by 1), column-major.
  const float a23[] = {1, 4, 2, 5, 3, 6};  // rows (1, 2, 3), (4, 5, 6)
  const float b31[] = {1, 1, 1};
  float c21[2] = {};
  matrixProduct(a23, b31, c21, 2, 3, 1);
  EXPECT_EQ(c21[0], 6.0f);
  EXPECT_EQ(c21[1], 15.0f);

  // Partial sums are single precision, k ascending.
  const float v1[] = {1.0e8f, 1.0f, -1.0e8f};
  const float v2[] = {1.0e8f, -1.0e8f, 1.0f};
  float c11 = -1.0f;
  matrixProduct(v1, b31, &c11, 1, 3, 1);
  EXPECT_EQ(c11, 0.0f);
  matrixProduct(v2, b31, &c11, 1, 3, 1);
  EXPECT_EQ(c11, 1.0f);
}

TEST(Rotations, MatrixCopy) {
  const float b[] = {1, 2, 3, 4, 5, 6};
  float a[] = {0, 0, 0, 0, 0, 0, -1};
  copyMatrix(a, b, 2, 3);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
  EXPECT_EQ(a[6], -1.0f);

  Mat3 m{};
  copyMatrix(m, from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  expect_mat_eq(m, from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(Rotations, ElementaryRotations) {
  for (int axis = 1; axis <= 3; ++axis) {
    Mat3 r{};
    axisRotation(0.0f, axis, r);
    expect_mat_eq(r, identity3());
  }
  struct Case { int axis; Mat3 (*want)(float); };
  const std::vector<Case> cases = {{1, rx}, {2, ry}, {3, rz}};
  for (const auto& k : cases) {
    for (float a : {0.3f, -1.1f, 2.7f}) {
      Mat3 r{};
      axisRotation(a, k.axis, r);
      expect_mat_eq(r, k.want(a));
    }
  }
  // A quarter turn of the frame about Z: the array x axis reads (0, -1, 0) in the turned frame.
  Mat3 r{};
  axisRotation(kHalfPi, 3, r);
  expect_mat_near(r, from_rows({0, 1, 0, -1, 0, 0, 0, 0, 1}), 1e-7f);
  EXPECT_NEAR(r[mix(2, 1)], -1.0f, 1e-7f);
  // Codes outside 1..3 do not turn the frame.
  for (int bad : {0, 4, -2}) {
    axisRotation(0.5f, bad, r);
    expect_mat_eq(r, identity3());
  }
}

TEST(Rotations, EulerAndRotateOrder) {
  Mat3 r{};
  eulerRotation({0, 0, 0}, {3, 2, 3}, r);
  expect_mat_eq(r, identity3());

  eulerRotation({0, kHalfPi, 0}, {3, 2, 3}, r);
  expect_vec_near({r[mix(3, 1)], r[mix(3, 2)], r[mix(3, 3)]}, {1, 0, 0}, 1e-7f);

  // eulerRotation applies the first axis first (rightmost factor); eulerRotationReversed the other way round.
  eulerRotation({kHalfPi, kHalfPi, 0}, {3, 2, 1}, r);  // R_Y R_Z
  expect_mat_near(r, from_rows({0, 0, -1, -1, 0, 0, 0, 1, 0}), 1e-6f);
  eulerRotationReversed({kHalfPi, kHalfPi, 0}, {3, 2, 1}, r);  // R_Z R_Y
  expect_mat_near(r, from_rows({0, 1, 0, 0, 0, 1, 1, 0, 0}), 1e-6f);
}

TEST(Rotations, OrientationMatrixFormula) {
  const std::vector<Vec3> angles = {
      {0.3f, 0.5f, 0.7f}, {-2.0f, 1.0f, 2.5f}, {3.0f, 2.8f, -3.0f}, {1.0f, 0.0f, -0.4f}};
  for (const auto& e : angles) {
    const float c1 = std::cos(e[0]), s1 = std::sin(e[0]);
    const float c2 = std::cos(e[1]), s2 = std::sin(e[1]);
    const float c3 = std::cos(e[2]), s3 = std::sin(e[2]);
    const Mat3 want = from_rows({c3 * c2 * c1 - s3 * s1, c3 * c2 * s1 + s3 * c1, -c3 * s2,
                                 -s3 * c2 * c1 - c3 * s1, -s3 * c2 * s1 + c3 * c1, s3 * s2,
                                 s2 * c1, s2 * s1, c2});
    Mat3 m{};
    eulerRotation(e, {3, 2, 3}, m);
    expect_mat_near(m, want, 1e-6f);
  }
}

TEST(Rotations, EulerAnglesRoundTrip) {
  struct Case { Vec3 in, out; float tol; };
  const std::vector<Case> cases = {
      {{0.3f, 0.5f, 0.7f}, {0.3f, 0.5f, 0.7f}, 2e-6f},
      {{-2.0f, 1.0f, 2.5f}, {-2.0f, 1.0f, 2.5f}, 2e-6f},
      {{3.0f, 2.8f, -3.0f}, {3.0f, 2.8f, -3.0f}, 2e-6f},
      {{-3.1f, kHalfPi, 3.1f}, {-3.1f, kHalfPi, 3.1f}, 2e-6f},
      {{1.0f, 0.01f, -1.0f}, {1.0f, 0.01f, -1.0f}, 1e-4f},
      {{0.5f, 3.1f, 0.25f}, {0.5f, 3.1f, 0.25f}, 1e-4f},
      // Pointing along +Z: the whole turn goes to e3, folded into -pi..pi.
      {{0.5f, 0.0f, 0.25f}, {0.0f, 0.0f, 0.75f}, 2e-6f},
      {{2.5f, 0.0f, 1.5f}, {0.0f, 0.0f, 4.0f - 2 * kPi}, 2e-6f},
      {{-2.0f, 0.0f, -2.0f}, {0.0f, 0.0f, 2 * kPi - 4.0f}, 2e-6f},
      // Pointing along -Z: R_Z(e3) R_Y(pi) R_Z(e1) = R_Z(e3 - e1) R_Y(pi).
      {{0.5f, kPi, 0.25f}, {0.0f, kPi, -0.25f}, 2e-6f},
  };
  for (const auto& k : cases) {
    Mat3 m{};
    eulerRotation(k.in, {3, 2, 3}, m);
    Vec3 e{};
    eulerAnglesOf(m, e);
    expect_vec_near(e, k.out, k.tol);
    Mat3 back{};
    eulerRotation(e, {3, 2, 3}, back);
    expect_mat_near(back, m, 2e-6f);
  }
  // On the axis e1 and e2 come out exactly 0.
  Mat3 m{};
  eulerRotation({1.3f, 0.0f, 0.2f}, {3, 2, 3}, m);
  Vec3 e{};
  eulerAnglesOf(m, e);
  EXPECT_EQ(e[0], 0.0f);
  EXPECT_EQ(e[1], 0.0f);
}

TEST(Rotations, PointingAndReferenceAngles) {
  float thz = 9, phz = 9, thx = 9, phx = 9;
  pointingAndXAxisAngles(identity3(), thz, phz, thx, phx);
  EXPECT_EQ(thz, 0.0f);
  EXPECT_EQ(phz, 0.0f);
  EXPECT_FLOAT_EQ(thx, kHalfPi);
  EXPECT_EQ(phx, 0.0f);

  // e3 = 0: the x axis (c2 c1, c2 s1, -s2) lies e2 below the equator at azimuth e1.
  Mat3 m{};
  eulerRotation({0.4f, 0.7f, 0.0f}, {3, 2, 3}, m);
  pointingAndXAxisAngles(m, thz, phz, thx, phx);
  EXPECT_NEAR(thz, 0.7f, 1e-6f);
  EXPECT_NEAR(phz, 0.4f, 1e-6f);
  EXPECT_NEAR(thx, kHalfPi + 0.7f, 1e-6f);
  EXPECT_NEAR(phx, 0.4f, 1e-6f);
}

// ---------------------------------------------------------------- small helpers

TEST(Rotations, ArcTangentGuards) {
  struct Case { float y, x, want; };
  const std::vector<Case> cases = {
      {0, 0, 0},
      {1, 0, 1.570796f},
      {-1, 1.0e-12f, -1.570796f},
      {0, -1, kPi},
      {1, 1, kPi / 4},
      {1.0e-11f, 1.0e-11f, 0},                                   // both below the guard
      {1.0e-10f, 0, 1.570796f},                                  // |y| at the guard
      {1.0e-11f, 1.0e-10f, std::atan2(1.0e-11f, 1.0e-10f)},      // |x| at the guard
      {-2, -1.0e-11f, -1.570796f},
  };
  for (const auto& k : cases) EXPECT_EQ(angleOfPoint(k.y, k.x), k.want) << k.y << ", " << k.x;
  EXPECT_NE(1.570796f, kHalfPi);  // the guard value is the literal, not rounded pi/2
}

TEST(Rotations, UnitVectorAndCombination) {
  struct Case { Vec3 p, q, u; float d; };
  const std::vector<Case> cases = {
      {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}, 0},
      {{0, 0, 0}, {3, 4, 0}, {0.6f, 0.8f, 0}, 5},
      {{1, 1, 1}, {1, -1, 1}, {0, -1, 0}, 2},
      {{0, 0, 0}, {0, 0, 5.0e-9f}, {0, 0, 5.0e-9f}, 5.0e-9f},  // too short: not normalised
  };
  for (const auto& k : cases) {
    Vec3 u{9, 9, 9};
    EXPECT_FLOAT_EQ(unitVectorBetween(k.p, k.q, u), k.d);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(u[i], k.u[i]);
  }
  Vec3 z{};
  linearCombination(2.0f, {1, 2, 3}, -1.0f, {0.5f, 1, 1.5f}, z);
  EXPECT_EQ(z, (Vec3{1.5f, 3, 4.5f}));
}

// ---------------------------------------------------------------- axis rotations

// r turns the frame by a about the unit axis u: r u = u, and r^T (a point rotation) takes a
// vector w perpendicular to u to w cos a + (u x w) sin a.
void expect_frame_rotation_about(const Mat3& r, const Vec3& u, float a) {
  expect_vec_near(matrixProduct(u, transposed(r)), u, 2e-6f);  // r u as a row vector times r^T
  Vec3 w{};
  cross(u, {0.3f, -0.5f, 0.8f}, w);
  const float n = std::sqrt(dot(w, w));
  w = {w[0] / n, w[1] / n, w[2] / n};
  Vec3 uw{};
  cross(u, w, uw);
  Vec3 want{};
  linearCombination(std::cos(a), w, std::sin(a), uw, want);
  expect_vec_near(matrixProduct(w, r), want, 2e-6f);
}

TEST(Rotations, AxisThroughTwoPoints) {
  Mat3 r{};
  for (float a : {0.4f, -2.0f}) {
    rotationAboutDirection({0, 0, 0}, {0, 0, 1}, a, r);
    expect_mat_eq(r, rz(a));
    // As a point rotation it turns +X towards +Y.
    expect_vec_near(matrixProduct(Vec3{1, 0, 0}, r), {std::cos(a), std::sin(a), 0}, 1e-7f);
    rotationAboutDirection({2, 2, 2}, {2, 2, 2}, a, r);  // no axis: Z
    expect_mat_eq(r, rz(a));
  }
  rotationAboutDirection({1, 0, 0}, {3, 0, 0}, 0.6f, r);
  expect_mat_near(r, rx(0.6f), 1e-6f);
  rotationAboutDirection({0, 1, 5}, {0, -2, 5}, 0.6f, r);  // along -Y
  expect_mat_near(r, ry(-0.6f), 1e-6f);
  rotationAboutDirection({0, 0, 1}, {0, 0, -1}, 0.6f, r);  // along -Z
  expect_mat_near(r, rz(-0.6f), 1e-6f);

  struct Case { Vec3 p1, p2; float a; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {1, 1, 1}, 0.9f}, {{1, 2, 3}, {-1, 0, 4}, -2.2f}, {{0, 0, 0}, {0, 3, -1}, 3.0f}};
  for (const auto& k : cases) {
    Vec3 u{};
    unitVectorBetween(k.p1, k.p2, u);
    rotationAboutDirection(k.p1, k.p2, k.a, r);
    expect_frame_rotation_about(r, u, k.a);
  }
}

TEST(Rotations, AxisRotationZeroAngleAndZeroAxis) {
  Mat3 r{};
  rotationAboutAxis({0, 0, 0}, {1, 2, 3}, 0.0f, r);
  expect_mat_eq(r, identity3());
  rotationAboutAxis({4, 4, 4}, {4, 4, 4}, 0.0f, r);
  expect_mat_eq(r, identity3());
  rotationAboutAxis({1, 1, 1}, {1, 1, 1}, 0.8f, r);
  expect_mat_eq(r, rx(0.8f));
  rotationAboutAxis({0, 0, 0}, {0, 2, 0}, 0.8f, r);  // along +Y
  expect_mat_near(r, ry(0.8f), 1e-6f);
}

TEST(Rotations, AxisRotationInXYPlaneMatchesTwoFactorForm) {
  struct Case { Vec3 p, q; float a; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {1, 0, 0}, 0.5f},    {{0, 0, 0}, {1, 1, 0}, 1.3f},
      {{2, 1, 0}, {-1, 3, 0}, -0.7f},  {{0, 0, 3}, {0, -1, 3}, 2.9f},
      {{0, 0, 0}, {-1, -0.2f, 0}, -3.0f},
  };
  for (const auto& k : cases) {
    Mat3 r{};
    rotationAboutAxis(k.p, k.q, k.a, r);
    // The two-factor form R_Z(-phi) R_Y(beta) R_X(a) times R_Z(phi) R_Y(-beta) R_X(0).
    Vec3 u{};
    unitVectorBetween(k.p, k.q, u);
    const float phi = angleOfPoint(u[1], u[0]);
    const float beta = std::asin(u[2]);
    Mat3 m1{}, m2{};
    eulerRotationReversed({-phi, beta, k.a}, {3, 2, 1}, m1);
    eulerRotationReversed({phi, -beta, 0}, {3, 2, 1}, m2);
    expect_mat_eq(r, matrixProduct(m1, m2));
    expect_frame_rotation_about(r, u, k.a);
  }
}

TEST(Rotations, AxisRotationInclinedAxis) {
  struct Case { Vec3 p, q; float a; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, {1, 1, 1}, 0.9f}, {{1, 2, 3}, {-1, 0, 4}, -2.2f}, {{0, 0, 0}, {0, 0.5f, -2}, 1.4f}};
  for (const auto& k : cases) {
    Vec3 u{};
    unitVectorBetween(k.p, k.q, u);
    Mat3 r{}, r2{};
    rotationAboutAxis(k.p, k.q, k.a, r);
    expect_frame_rotation_about(r, u, k.a);
    rotationAboutDirection(k.p, k.q, k.a, r2);
    expect_mat_near(r, r2, 2e-6f);
  }
}

}  // namespace
}  // namespace kaldo
