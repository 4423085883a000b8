#include "geometry/rotations.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/vectors.hpp"

namespace kaldo {

namespace {

Vec3 rowOf(const Mat3& m, int i) { return {m[mix(i, 1)], m[mix(i, 2)], m[mix(i, 3)]}; }

Mat3 transposeOf(const Mat3& m) {
  Mat3 t{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t[mix(i, j)] = m[mix(j, i)];
  return t;
}

}  // namespace

void copyMatrix(float* a, const float* b, int m, int n) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) a[j * m + i] = b[j * m + i];
}

void copyMatrix(Mat3& a, const Mat3& b) { copyMatrix(a.data(), b.data(), 3, 3); }

void matrixProduct(const float* a, const float* b, float* c, int l, int m, int n) {
  for (int i = 0; i < l; ++i) {
    for (int j = 0; j < n; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < m; ++k) sum = sum + a[k * l + i] * b[j * m + k];
      c[j * l + i] = sum;
    }
  }
}

void axisRotation(float angle, int axis, Mat3& r) {
  if (axis < 1 || axis > 3) {
    r = identity3();
    return;
  }
  // A turn through no angle (a zero of either sign) is frequent: its cosine is
  // 1 and its sine the zero itself, without a call.
  const float c = angle == 0.0f ? 1.0f : std::cos(angle);
  float s = angle == 0.0f ? angle : std::sin(angle);
  if (axis == 2) s = -s;
  // Cosines on the diagonal, the sine above it and its negative below; then
  // the axis's own row and column are those of the identity.
  Mat3 t{};
  t[mix(1, 1)] = c;
  t[mix(2, 2)] = c;
  t[mix(3, 3)] = c;
  t[mix(1, 2)] = s;
  t[mix(2, 1)] = -s;
  t[mix(1, 3)] = s;
  t[mix(3, 1)] = -s;
  t[mix(2, 3)] = s;
  t[mix(3, 2)] = -s;
  for (int k = 1; k <= 3; ++k) {
    t[mix(axis, k)] = 0.0f;
    t[mix(k, axis)] = 0.0f;
  }
  t[mix(axis, axis)] = 1.0f;
  r = t;
}

void eulerRotation(const Vec3& angles, const std::array<int, 3>& axes, Mat3& r) {
  Mat3 r1{};
  Mat3 r2{};
  Mat3 r3{};
  axisRotation(angles[0], axes[0], r1);
  axisRotation(angles[1], axes[1], r2);
  const Mat3 t = matrixProduct(r2, r1);
  if (angles[2] == 0.0f && std::all_of(t.begin(), t.end(), [](float v) { return std::isfinite(v); })) {
    // The last turn is none: its matrix is the identity but for zeros of either
    // sign, and its product with t, each sum taken from zero, is t with every
    // zero made positive.
    for (size_t i = 0; i < r.size(); ++i) r[i] = t[i] + 0.0f;
    return;
  }
  axisRotation(angles[2], axes[2], r3);
  r = matrixProduct(r3, t);
}

void eulerRotationReversed(const Vec3& angles, const std::array<int, 3>& axes, Mat3& r) {
  Mat3 r1{};
  Mat3 r2{};
  Mat3 r3{};
  axisRotation(angles[0], axes[0], r1);
  axisRotation(angles[1], axes[1], r2);
  axisRotation(angles[2], axes[2], r3);
  const Mat3 t = matrixProduct(r1, r2);
  r = matrixProduct(t, r3);
}

void eulerAnglesOf(const Mat3& m, Vec3& angles) {
  Vec3 s{};
  rectangularToSpherical(rowOf(m, 3), s);
  const float e1 = s[2];
  const float e2 = s[1];
  Mat3 m0{};
  eulerRotation({e1, e2, 0.0f}, {3, 2, 3}, m0);
  const Vec3 x = rowOf(m, 1);
  const float c = dot(x, rowOf(m0, 1));
  const float sn = dot(x, rowOf(m0, 2));
  angles = {e1, e2, angleOfPoint(sn, c)};
}

void pointingAndXAxisAngles(const Mat3& m, float& thz, float& phz, float& thx, float& phx) {
  Vec3 s{};
  rectangularToSpherical(rowOf(m, 1), s);
  thx = s[1];
  phx = s[2];
  rectangularToSpherical(rowOf(m, 3), s);
  thz = s[1];
  phz = s[2];
}

void rotationAboutDirection(const Vec3& p1, const Vec3& p2, float angle, Mat3& r) {
  Vec3 v{};
  linearCombination(1.0f, p2, -1.0f, p1, v);
  Vec3 s{};
  rectangularToSpherical(v, s);
  // f is the frame whose z axis lies along v.
  Mat3 f{};
  eulerRotation({s[2], s[1], 0.0f}, {3, 2, 3}, f);
  Mat3 rz{};
  axisRotation(angle, 3, rz);
  const Mat3 t = matrixProduct(transposeOf(f), rz);
  r = matrixProduct(t, f);
}

void rotationAboutAxis(const Vec3& p, const Vec3& q, float angle, Mat3& r) {
  if (angle == 0.0f) {
    r = identity3();
    return;
  }
  Vec3 u{};
  unitVectorBetween(p, q, u);
  const float phi = angleOfPoint(u[1], u[0]);
  const float beta = std::asin(u[2]);
  // The frame f = R_Y(-beta) R_Z(phi) has its x axis along u; the frame rotation about u is
  // then f^T R_X(angle) f, formed as (R_Z(-phi) R_Y(beta) R_X(angle)) f.  For an axis in the
  // X-Y plane (beta = 0) this is R_Z(-phi) R_X(angle) R_Z(phi).
  Mat3 m1{};
  Mat3 m2{};
  eulerRotationReversed({-phi, beta, angle}, {3, 2, 1}, m1);
  eulerRotationReversed({-beta, phi, 0.0f}, {2, 3, 1}, m2);
  r = matrixProduct(m1, m2);
}

void linearCombination(float a, const Vec3& x, float b, const Vec3& y, Vec3& z) {
  const Vec3 t{a * x[0] + b * y[0], a * x[1] + b * y[1], a * x[2] + b * y[2]};
  z = t;
}

float unitVectorBetween(const Vec3& p, const Vec3& q, Vec3& u) {
  Vec3 t{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const float d = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
  if (d > 1.0e-8f) {
    t[0] = t[0] / d;
    t[1] = t[1] / d;
    t[2] = t[2] / d;
  }
  u = t;
  return d;
}

float angleOfPoint(float y, float x) {
  if (std::fabs(x) >= 1.0e-10f) return std::atan2(y, x);
  if (std::fabs(y) < 1.0e-10f) return 0.0f;
  return y < 0.0f ? -1.570796f : 1.570796f;
}

}  // namespace kaldo
