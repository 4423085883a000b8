// Move commands that turn the batch: the rotation in the X-Y plane (rotateInPlane), the
// rotation about an axis through two points (rotateAboutAxisThrough) and the tilt of each
// element's pointing direction away from Z (tiltElements).  Each reads every record
// of the batch, changes it and writes it back in place.
#include <cmath>

#include "geometry/rotations.hpp"
#include "geometry/vectors.hpp"
#include "input/tokens.hpp"
#include "session/context.hpp"
#include "store/units.hpp"
#include "transforms/transforms.hpp"

namespace kaldo {

void rotateInPlane(Ctx& c, int base, int& count, int unit) {
  c.io.prompt(" Enter angle of rotation about Z-axis ");
  float a = 0;
  c.io.read(a);
  a = a * DEG;
  Mat3 r1;
  axisRotation(a, 3, r1);
  c.io.prompt(" Rotate z-axis of antenna elements as well? ");
  int ans = 0;
  const bool turnAxes = readYesNo(c.io, ans) == 1;
  Mat3 r2 = identity3();
  if (turnAxes) axisRotation(-a, 3, r2);
  Record r;
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    const Vec3 p{r.X, r.Y, r.Z};
    Vec3 q{};
    matrixProduct(r1.data(), p.data(), q.data(), 3, 3, 1);  // r1 times the position column
    r.X = q[0];
    r.Y = q[1];
    r.Z = q[2];
    r.e1 = r.e1 - a;
    if (turnAxes) r.M = matrixProduct(r.M, r2);
    c.files.write(unit, base + k + 1, r);
  }
}

void rotateAboutAxisThrough(Ctx& c, int base, int& count, int unit) {
  c.io.prompt(" Array must orientated in X-Y plane before it is Rotated, ready? ");
  int ans = 0;
  if (readYesNo(c.io, ans) != 1) return;
  Vec3 p1{}, p2{};
  c.io.prompt(" Enter Lower End Point (X,Y,Z) of Axis of Rotation ");
  c.io.read(p1[0], p1[1], p1[2]);
  c.io.prompt(" Enter Upper End Point (X,Y,Z) of Axis of Rotation ");
  c.io.read(p2[0], p2[1], p2[2]);
  c.io.prompt(" Enter Rotation Angle about Axis ");
  float angle = 0;
  c.io.read(angle);
  angle = angle * DEG;
  Mat3 rot;
  rotationAboutDirection(p1, p2, angle, rot);
  c.io.prompt(" Rotate element pointing? ");
  const bool turnAxes = readYesNo(c.io, ans) == 1;
  Record r;
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    Vec3 d{};
    linearCombination(1.0f, Vec3{r.X, r.Y, r.Z}, -1.0f, p1, d);
    const Vec3 t = matrixProduct(d, rot);  // the transpose of rot applied to d
    r.X = p1[0] + t[0];
    r.Y = p1[1] + t[1];
    r.Z = p1[2] + t[2];
    if (turnAxes) r.M = matrixProduct(r.M, rot);
    c.files.write(unit, base + k + 1, r);
  }
}

void tiltElements(Ctx& c, int base, int& count, int unit) {
  c.io.prompt(" Enter Angle w.r.t. Z axis ");
  float t = 0;
  c.io.read(t);
  t = t * DEG;
  Record r;
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    Mat3 tm;
    eulerRotation(Vec3{r.e1, t, 0.0f}, {3, 2, 3}, tm);
    r.M = matrixProduct(tm, r.M);
    c.files.write(unit, base + k + 1, r);
  }
}

}  // namespace kaldo
