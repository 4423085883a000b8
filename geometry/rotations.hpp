#pragma once
// Rotation matrices and Euler angles.
//
// Every rotation matrix is a frame (passive) matrix: R times the array coordinates of a fixed
// vector gives its coordinates in the turned frame.  The rows of R are the turned frame's x, y
// and z axes in array coordinates; the transpose of R rotates a vector by the same rotation;
// successive frame rotations compose by multiplying on the left.
//
// Axis codes: 1 = X, 2 = Y, 3 = Z.  All angles are radians.  Matrices are column-major (Mat3).
//
// An element's orientation matrix is M = R_Z(e3) R_Y(e2) R_Z(e1), which eulerRotation builds with the
// axis codes (3, 2, 3); eulerAnglesOf recovers (e1, e2, e3) from M.
//
// Outputs must not share storage with inputs of the same call where the routine takes
// pointers (copyMatrix, matrixProduct); the Vec3/Mat3 forms below are safe to call in place.
#include <array>
#include <cstddef>

#include "geometry/types.hpp"

namespace kaldo {

// a(i, j) = b(i, j), i = 1..m, j = 1..n; both m by n column-major.
void copyMatrix(float* a, const float* b, int m, int n);
void copyMatrix(Mat3& a, const Mat3& b);

// c = a b with a l by m, b m by n, c l by n, all column-major.  Each partial sum of
// c(i, j) = sum over k of a(i, k) b(k, j) is rounded to single precision, k ascending.
// c must not overlap a or b.
void matrixProduct(const float* a, const float* b, float* c, int l, int m, int n);
// 3 by 3 product a b.
inline Mat3 matrixProduct(const Mat3& a, const Mat3& b) {
  // Term by term as in the general product: every sum in the same order and
  // from the same zero, so the values are the same.  Inline, since it is taken
  // for every element of a batch, several times.
  Mat3 c;
  for (std::size_t j = 0; j < 3; ++j) {
    const float b0 = b[j * 3];
    const float b1 = b[j * 3 + 1];
    const float b2 = b[j * 3 + 2];
    c[j * 3] = ((0.0f + a[0] * b0) + a[3] * b1) + a[6] * b2;
    c[j * 3 + 1] = ((0.0f + a[1] * b0) + a[4] * b1) + a[7] * b2;
    c[j * 3 + 2] = ((0.0f + a[2] * b0) + a[5] * b1) + a[8] * b2;
  }
  return c;
}
// Row vector times matrix: component j = sum over k of v(k) m(k, j), i.e. the transpose of m
// applied to v.  (1, 0, 0) times m is row 1 of m.
inline Vec3 matrixProduct(const Vec3& rowvec, const Mat3& m) {
  Vec3 c;
  for (std::size_t j = 0; j < 3; ++j)
    c[j] = ((0.0f + rowvec[0] * m[j * 3]) + rowvec[1] * m[j * 3 + 1]) + rowvec[2] * m[j * 3 + 2];
  return c;
}

// r = R_axis(angle), the frame turned by +angle about the axis (right-hand rule):
//   Z: rows (c, s, 0), (-s, c, 0), (0, 0, 1)
//   X: rows (1, 0, 0), (0, c, s), (0, -s, c)
//   Y: rows (c, 0, -s), (0, 1, 0), (s, 0, c)
// An axis code other than 1, 2 or 3 gives the identity.
void axisRotation(float angle, int axis, Mat3& r);

// r = R_ax3(an3) R_ax2(an2) R_ax1(an1): turn about axis 1, then axis 2, then axis 3 of the
// turned frame.
void eulerRotation(const Vec3& angles, const std::array<int, 3>& axes, Mat3& r);

// r = R_ax1(an1) R_ax2(an2) R_ax3(an3).
void eulerRotationReversed(const Vec3& angles, const std::array<int, 3>& axes, Mat3& r);

// Euler angles (Z, new Y, new Z) of the orientation matrix m: e1 in -pi..pi, e2 in 0..pi,
// e3 in -pi..pi.  A pointing direction exactly along +-Z gives e1 = 0.
void eulerAnglesOf(const Mat3& m, Vec3& angles);

// Polar and azimuth angles of the pointing direction (row 3 of m) and of the element x axis
// (row 1 of m), radians.
void pointingAndXAxisAngles(const Mat3& m, float& thz, float& phz, float& thx, float& phx);

// Frame rotation by angle about the directed axis from p1 to p2 (through the origin).  Its
// transpose rotates points by +angle about that direction.  p1 = p2 gives the Z axis.
void rotationAboutDirection(const Vec3& p1, const Vec3& p2, float angle, Mat3& r);

// Frame rotation by angle about the axis from p to q (through the origin).  Angle 0 gives the
// identity; p = q gives R_X(angle).
void rotationAboutAxis(const Vec3& p, const Vec3& q, float angle, Mat3& r);

// z = a x + b y, component by component.
void linearCombination(float a, const Vec3& x, float b, const Vec3& y, Vec3& z);

// u = unit vector from p to q; returns the distance.  A distance not above 1.0e-8 leaves u as
// the plain difference q - p.
float unitVectorBetween(const Vec3& p, const Vec3& q, Vec3& u);

// Angle of the point (x, y): atan2(y, x) when |x| >= 1.0e-10; otherwise 0 when |y| < 1.0e-10,
// else -+1.570796 by the sign of y.
float angleOfPoint(float y, float x);

}  // namespace kaldo
