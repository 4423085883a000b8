// Projection of a flat batch onto a cone or a cylinder (pr,co).
//
// The array's X coordinate becomes the arc length around the cone at the
// element's own radius, its Y coordinate the distance along the cone's surface
// line; every element is turned to point along the outward surface normal.
#include <cfloat>
#include <cmath>

#include "geometry/rotations.hpp"
#include "input/tokens.hpp"
#include "session/context.hpp"
#include "store/units.hpp"
#include "transforms/projection_pass.hpp"
#include "transforms/transforms.hpp"

namespace kaldo {

namespace {

constexpr float HALF_PI = 1.5707964f;

// An element whose local radius is 0 has no azimuth and no normal; one past the
// apex would land on the opposite nappe with its normal pointing inward.
constexpr const char* AT_APEX =
    "(' Element',I6,' lies at or beyond the apex of the cone: nothing projected')";

}  // namespace

void projectOntoCone(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  Dialogue& io = c.io;
  io.line(" Projection of Array from X-Y plane to Cone");
  io.line(" Is the array orientated so that the X-axis will be around");
  io.prompt(" the cone and Y axis along the cone axis? ");
  int yes = 0;
  if (readYesNo(io, yes) != 1) return;

  io.put("(' Enter Radius of Cone at Center of Array ',A4,' ',$)", {unitName(lengthUnit)});
  float rc = 0;
  io.read(rc);
  io.prompt(" Enter Cone Angle (0 for cylinder) ");
  float ca = 0;
  io.read(ca);
  io.prompt(" Enter Rotation from X-axis of Center of array on Cone ");
  float psi0 = 0;
  io.read(psi0);
  io.prompt(" Enter Orientation of Cone Axis: Theta, Phi ");
  float theta = 0, phi = 0;
  io.read(theta, phi);

  ca = ca * DEG;
  psi0 = psi0 * DEG;
  theta = theta * DEG;
  phi = phi * DEG;
  rc = rc / unitFactor(lengthUnit);

  // Cone frame: its row 3 is the cone axis in array coordinates.
  Mat3 cone;
  eulerRotation(Vec3{phi, theta, -phi}, {3, 2, 3}, cone);
  const float cosCa = std::cos(ca);
  const float sinCa = std::sin(ca);

  bool changed = changeBatch(c, base, count, unit, [&](Record& r) -> const char* {
    const float sy = sinCa * r.Y;
    const float zc = cosCa * r.Y;
    const float rad = rc - sy;
    // The radius of an element meant for the apex comes out as a few rounding
    // units of rc rather than exactly 0.
    if (rad <= 4.0f * FLT_EPSILON * (std::fabs(rc) + std::fabs(sy))) return AT_APEX;
    const float psi = r.X / rad + psi0;
    const Vec3 v{rad * std::cos(psi), rad * std::sin(psi), zc};
    const Vec3 p = matrixProduct(v, cone);
    Mat3 t;
    eulerRotation(Vec3{psi, HALF_PI - ca, 0.0f}, {3, 2, 3}, t);
    r.X = p[0];
    r.Y = p[1];
    r.Z = p[2];
    r.M = matrixProduct(t, cone);
    return nullptr;
  });
  if (!changed) c.run.projectionRefused = 1;  // refused: the batch is still flat
}

}  // namespace kaldo
