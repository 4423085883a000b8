// Projection of a flat batch onto a cylindrical helix (pr,he) or an elliptical
// helix (pr,ep).
//
// The array's X axis follows the helix at the pitch angle typed: the coordinate
// along the helix goes around the cylinder (by arc length on the ellipse), the
// one across it along the axis.
#include "transforms/helix_projection.hpp"

#include <cmath>

#include "geometry/rotations.hpp"
#include "geometry/vectors.hpp"
#include "session/context.hpp"
#include "numeric/gauss_legendre.hpp"
#include "store/units.hpp"
#include "transforms/projection_pass.hpp"
#include "transforms/transforms.hpp"

namespace kaldo {

namespace {

// The helix commands convert degrees with this factor, one unit of the last
// place below DEG.
constexpr float HELIX_DEG = 0.01745329f;
constexpr float FULL_TURN = 6.283185f;

// Answers shared by both helix commands, asked after the radii.
struct HelixAnswers {
  float p = 0, point = 0, zr = 0, psi0 = 0, theta = 0, phi = 0, z0 = 0;
};

void askPitchAndPointing(Dialogue& io, HelixAnswers& h) {
  io.prompt(" Enter Helix Pitch Angle of X-axis ");
  io.read(h.p);
  io.prompt(" Pointing of Element w.r.t. Axis (90 outward) ");
  io.read(h.point);
  io.prompt(" Enter Z-axis rotation of element w.r.t. Helix ");
  io.read(h.zr);
}

void askAxis(Dialogue& io, HelixAnswers& h, int lengthUnit) {
  io.prompt(" Enter Orientation of Cylinder Axis: Theta, Phi ");
  io.read(h.theta, h.phi);
  io.put("(' Enter Initial Z axis position on Cylinder',A4,' ',$)", {unitName(lengthUnit)});
  io.read(h.z0);
}

// The set-up both commands share once the answers are in: angles to radians,
// z0 to inches, the element's own rotation including the pitch, the cylinder
// frame (its row 3 is the cylinder axis).
struct HelixFrame {
  float cosP, sinP, point, ze, psi0, z0;
  Mat3 cyl;
};

HelixFrame helixFrame(const HelixAnswers& h, int lengthUnit) {
  HelixFrame f{};
  const float p = h.p * HELIX_DEG;
  f.point = h.point * HELIX_DEG;
  f.ze = h.zr * HELIX_DEG + p;
  f.psi0 = h.psi0 * HELIX_DEG;
  const float theta = h.theta * HELIX_DEG;
  const float phi = h.phi * HELIX_DEG;
  f.z0 = h.z0 / unitFactor(lengthUnit);
  f.cosP = std::cos(p);
  f.sinP = std::sin(p);
  eulerRotation(Vec3{phi, theta, -phi}, {3, 2, 3}, f.cyl);
  return f;
}

}  // namespace

void helixArcTable(float a, float b, EllipseArcTable& T) {
  const float ratio = b / a;
  ellipseArcTable(ratio * ratio, HELIX_DEG, a, T);
}

float helixAngleAtArcLength(float s, const EllipseArcTable& T) {
  const float perimeter = 4.0f * T[90];
  const float sm = std::fmod(s, perimeter);
  const float sign = sm < 0.0f ? -1.0f : 1.0f;
  return sign * ellipseAngle(sign * sm, T) * DEG;
}

void projectOntoHelix(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  Dialogue& io = c.io;
  io.line(" Projection of Array from X-Y plane to Helix Cylindrical Helix");
  io.put("(' Enter Radius of Cylinder',A4,' ',$)", {unitName(lengthUnit)});
  float rc = 0;
  io.read(rc);
  HelixAnswers h;
  askPitchAndPointing(io, h);
  io.prompt(" Enter Rotation of Center of array around cylinder ");
  io.read(h.psi0);
  askAxis(io, h, lengthUnit);

  rc = rc / unitFactor(lengthUnit);
  // u / rc below; a negative radius would also turn every element inward.
  if (!(rc > 0.0f)) {
    io.line(" The radius of the cylinder must be above 0: nothing projected");
    c.run.projectionRefused = 1;
    return;
  }
  const HelixFrame f = helixFrame(h, lengthUnit);

  bool changed = changeBatch(c, base, count, unit, [&](Record& r) -> const char* {
    const float u = r.X * f.cosP - r.Y * f.sinP;
    const float w = r.X * f.sinP + r.Y * f.cosP;
    const float psi = u / rc + f.psi0;
    const Vec3 v{rc * std::cos(psi), rc * std::sin(psi), w + f.z0};
    const Vec3 p = matrixProduct(v, f.cyl);
    Mat3 t;
    eulerRotation(Vec3{std::fmod(psi, FULL_TURN), f.point, f.ze}, {3, 2, 3}, t);
    r.X = p[0];
    r.Y = p[1];
    r.Z = p[2];
    r.M = matrixProduct(t, f.cyl);
    return nullptr;
  });
  if (!changed) c.run.projectionRefused = 1;  // refused: the batch is still flat
}

void projectOntoEllipticalHelix(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  Dialogue& io = c.io;
  io.line(" Projection of Array from X-Y plane to Elliptical Helix");
  io.put("(' Enter Radius along Major, Minor Axes',A4,' ',$)", {unitName(lengthUnit)});
  float a = 0, b = 0;
  io.read(a, b);
  a = a / unitFactor(lengthUnit);
  b = b / unitFactor(lengthUnit);
  // The table divides by a, the normal by b^2, and the arc-length folding needs
  // a quarter perimeter above 0.
  const bool radiiOk = a > 0.0f && b > 0.0f;
  EllipseArcTable T{};
  if (radiiOk) helixArcTable(a, b, T);
  io.prompt(" Enter Phi Direction of Major Axis ");
  float phim = 0;
  io.read(phim);
  HelixAnswers h;
  askPitchAndPointing(io, h);
  io.prompt(" Enter Rotation of Center of array from X-axis ");
  io.read(h.psi0);
  askAxis(io, h, lengthUnit);

  if (!radiiOk) {
    io.line(" The radii of the ellipse must be above 0: nothing projected");
    c.run.projectionRefused = 1;
    return;
  }
  const HelixFrame f = helixFrame(h, lengthUnit);
  const float m = phim * HELIX_DEG;
  const float ratio = b / a;
  float P[2] = {0.0f, ratio * ratio};
  float s0 = 0;
  gaussLegendreIntegral(0.0f, m, P, ellipseArcIntegrand, 32, s0);
  s0 = a * s0;
  const float cosM = std::cos(m);
  const float sinM = std::sin(m);

  bool changed = changeBatch(c, base, count, unit, [&](Record& r) -> const char* {
    const float u = r.X * f.cosP - r.Y * f.sinP;
    const float w = r.X * f.sinP + r.Y * f.cosP;
    const float t = helixAngleAtArcLength(u - s0, T) - f.psi0;
    const float xe = a * std::cos(t);
    const float ye = b * std::sin(t);
    const float psin = std::atan2(2.0f * ye / (b * b), 2.0f * xe / (a * a));
    const Vec3 v{xe * cosM - ye * sinM, xe * sinM + ye * cosM, w + f.z0};
    const Vec3 p = matrixProduct(v, f.cyl);
    Mat3 te;
    eulerRotation(Vec3{m + psin, f.point, f.ze}, {3, 2, 3}, te);
    r.X = p[0];
    r.Y = p[1];
    r.Z = p[2];
    r.M = matrixProduct(te, f.cyl);
    return nullptr;
  });
  if (!changed) c.run.projectionRefused = 1;  // refused: the batch is still flat
}

}  // namespace kaldo
