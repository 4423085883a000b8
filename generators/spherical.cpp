// sphericalArray: a polar cap of a sphere covered by geodesic polygon rings around a
// pole element, every element pointing along the outward normal.
#include <algorithm>
#include <climits>
#include <cmath>

#include "generators/generators.hpp"
#include "generators/shapes_common.hpp"
#include "geometry/rotations.hpp"
#include "geometry/vectors.hpp"

namespace kaldo {

using shapes::PI;

void sphericalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit, float& sphereRadius) {
  Record r = shapes::startRecord(tmpl, ampDb, phaseDeg);
  done = 1;
  int sectors = 0;
  float step = 0, thetaMax = 0, gamma = 0;
  sphereRadius = shapes::askLength(c, "(' Spherical Array ',/,' Enter Sphere Radius',A4,' ',$)", lengthUnit);
  c.io.put("(' Enter symmetry order (6 for hexagon) ',$)");
  c.io.readChecked(inRange(sectors, 1, INT_MAX, " Symmetry order must be 1 or more"), sectors);
  step = shapes::askSphereStep(c, sphereRadius, lengthUnit);
  c.io.put("(' Enter Angular Extent of Array (theta) ',$)");
  c.io.read(thetaMax);
  c.io.put("(' Enter Final Rotation of E Plane ',$)");
  c.io.read(gamma);

  const float rs = sphereRadius;
  if (!(rs > 0)) {
    shapes::refuse(c, done, " Sphere radius must be above zero: no elements added");
    return;
  }
  if (sectors < 1) {
    shapes::refuse(c, done, " Symmetry order must be 1 or more: no elements added");
    return;
  }
  if (!(step > 0)) {
    shapes::refuse(c, done, " Spacing must be above zero: no elements added");
    return;
  }
  // Rings and ring sides hold at most about pi / step points each.
  if (!shapes::countFits(PI / step)) {
    shapes::refuse(c, done, " Spacing too small for the sphere: no elements added");
    return;
  }

  const float g = gamma * DEG;
  const float sector = 360.0f / static_cast<float>(sectors);  // degrees
  const float sectorRad = sector * DEG;

  // The pole element.
  r.X = 0;
  r.Y = 0;
  r.Z = rs;
  shapes::orient(r, 0, 0, g);
  count = 1;
  c.files.write(unit, base + 2, r);

  const Vec3 origin{0, 0, 0};
  const Vec3 zAxis{0, 0, 1};
  // Rings end at the first one of which no point lies within the extent, and
  // at the latest once they pass the opposite pole.
  PositionBudget budget;
  for (int k = 1;; ++k) {
    const float thetaK = static_cast<float>(k) * step;
    if (thetaK > PI) break;
    // The ring's corners at azimuth 0 and at the sector angle, on the unit sphere.
    Vec3 p1, p2;
    sphericalToRectangular(Vec3{1, thetaK, 0}, p1);
    sphericalToRectangular(Vec3{1, thetaK, sectorRad}, p2);
    // T carries the X-Y plane onto the plane of the great circle through p1 and p2.
    Vec3 w, axis, sw;
    cross(p1, p2, w);
    cross(zAxis, w, axis);
    rectangularToSpherical(w, sw);
    Mat3 t;
    rotationAboutAxis(origin, axis, sw[1], t);
    const float beta = std::acos(std::clamp(dot(p1, p2), -1.0f, 1.0f));
    const int n = static_cast<int>(beta / step + 0.5f);
    if (!budget.spend(1.0 + n)) {  // an extent that keeps little of each ring
      refuseOversizeLayout(c, done);
      return;
    }
    const float psi0 = sectorRad / 2.0f - beta / 2.0f;

    // First sector: from the corner p1 along the side toward p2 (p2 belongs to the next sector).
    int inRing = 0;
    for (int j = 1; j <= n; ++j) {
      const float psi = static_cast<float>(j - 1) * beta / static_cast<float>(n) + psi0;
      const Vec3 p = matrixProduct(Vec3{rs * std::cos(psi), rs * std::sin(psi), 0}, t);
      Vec3 sp;
      rectangularToSpherical(p, sp);
      if (sp[1] / DEG > thetaMax) continue;
      r.X = p[0];
      r.Y = p[1];
      r.Z = p[2];
      shapes::orient(r, sp[2], sp[1], g - sp[2]);
      ++count;
      ++inRing;
      c.files.write(unit, base + count + 1, r);
    }
    if (inRing == 0) break;

    // The other sectors: the first sector turned about Z by whole sector angles.
    const int r0 = count;
    for (int s = 1; s <= sectors - 1; ++s) {
      for (int i = 1; i <= inRing; ++i) {
        Record e;
        c.files.read(unit, base + r0 - inRing + i + 1, e);
        const float phi = e.e1 + static_cast<float>(s) * sector * DEG;
        const float theta = e.e2;
        shapes::orient(e, phi, theta, g - phi);
        Vec3 pos;
        sphericalToRectangular(Vec3{rs, theta, phi}, pos);
        e.X = pos[0];
        e.Y = pos[1];
        e.Z = pos[2];
        ++count;
        c.files.write(unit, base + count + 1, e);
      }
    }
  }
  c.io.put("(' Elements in Array: ',I5)", {count});
}

}  // namespace kaldo
