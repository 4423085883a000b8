// capArray: a centre element and concentric rings forming a flat disc, a spherical
// cap or a cone.
#include <cmath>

#include "generators/generators.hpp"
#include "generators/shapes_common.hpp"

namespace kaldo {

using shapes::PI;

namespace {

// Number of elements of a ring of radius rho at spacing d: the whole number
// nearest to 2 pi rho / d.
float ringCountOf(float rho, float d) { return 2.0f * rho * PI / d + 0.5f; }

// Writes ring k of radius rho; place(r, psi) sets the position and orientation
// of the element at azimuth psi.
template <class Place>
void writeRing(Ctx& c, int base, int& count, int unit, Record& r, int k, float rho, float d, float phi0,
               Place place) {
  const int n = static_cast<int>(ringCountOf(rho, d));
  if (n <= 0) return;
  const float step = 2.0f * PI / static_cast<float>(n);
  const float off = (k % 2 == 1) ? step / 2.0f : 0.0f;  // odd rings are staggered by half a step
  for (int m = 1; m <= n; ++m) {
    const float psi = static_cast<float>(m - 1) * step + off + phi0;
    place(r, psi);
    ++count;
    c.files.write(unit, base + count + 1, r);
  }
}

}  // namespace

void capArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  int type = 0;
  float d = 0, phi0 = 0;
  c.io.put("(' Cap Array ',/,' Enter Type: 1 Planar, 2 Spherical, 3 Cone ',$)");
  c.io.readChecked(inRange(type, 1, 3, " The type must be 1 (planar), 2 (spherical) or 3 (cone)"), type);
  Record r = shapes::startRecord(tmpl, ampDb, phaseDeg);
  d = shapes::askLength(c, "(' Enter Spacing between Elements',A4,' ',$)", lengthUnit);
  c.io.put("(' Enter Start Rotation Angle ',$)");
  c.io.read(phi0);
  phi0 *= DEG;

  if (type < 1 || type > 3) {
    // Not a cap type: nothing is written and the directive is not carried out;
    // the closing line says so.
    count = 0;
    c.io.put("(I7,' Elements added')", {count});
    return;
  }

  float radius = 0, thetaMax = 0, height = 0;
  if (type == 1) {
    radius = shapes::askLength(c, "(' Enter Radius',A4,' ',$)", lengthUnit);
  } else if (type == 2) {
    radius = shapes::askLength(c, "(' Enter Radius of Cap',A4,' ',$)", lengthUnit);
    c.io.put("(' Enter Angle to Edge of Cap ',$)");
    c.io.read(thetaMax);
    thetaMax *= DEG;
  } else {
    radius = shapes::askLength(c, "(' Enter Radius',A4,' ',$)", lengthUnit);
    height = shapes::askLength(c, "(' Enter Cone Height',A4,' ',$)", lengthUnit);
  }

  if (!(d > 0)) {
    shapes::refuse(c, done, " Spacing must be above zero: no elements added");
    return;
  }
  if (type == 2 && !(radius > 0)) {
    shapes::refuse(c, done, " Radius of cap must be above zero: no elements added");
    return;
  }
  // The outermost ring is no wider than the radius typed.
  if (radius > 0 && !shapes::countFits(ringCountOf(radius, d))) {
    shapes::refuse(c, done, " Spacing too small for the radius: no elements added");
    return;
  }

  // The centre element (the apex) at the origin.
  r.X = r.Y = r.Z = 0;
  if (type == 1) {
    r.e1 = r.e2 = r.e3 = 0;
  } else {
    shapes::orient(r, 0, 0, 0);
  }
  count = 1;
  c.files.write(unit, base + 2, r);

  if (type == 1) {
    int k = 1;
    for (float rho = d; rho <= radius; rho += d, ++k) {
      writeRing(c, base, count, unit, r, k, rho, d, phi0, [rho](Record& e, float psi) {
        e.X = rho * std::cos(psi);
        e.Y = rho * std::sin(psi);
        e.Z = 0;
        e.e1 = psi;
        e.e2 = 0;
        e.e3 = 0;
      });
    }
  } else if (type == 2) {
    // Rings one arc length d apart on the sphere whose centre is at (0, 0, -Rs);
    // the cap ends at the edge angle, or at the opposite pole at the latest.
    const float rs = radius;
    const float step = d / rs;
    int k = 1;
    for (float theta = step; theta <= thetaMax && theta <= PI; theta += step, ++k) {
      const float rho = rs * std::sin(theta);
      const float z = rs * (std::cos(theta) - 1.0f);
      writeRing(c, base, count, unit, r, k, rho, d, phi0, [rho, z, theta](Record& e, float psi) {
        e.X = rho * std::cos(psi);
        e.Y = rho * std::sin(psi);
        e.Z = z;
        shapes::orient(e, psi, theta, -psi);
      });
    }
  } else {
    // Cone with its apex at the origin, opening toward -Z.  A radius of zero or
    // below holds no ring.
    const float slope = radius > 0 ? -height / radius : 0.0f;
    const float tilt = radius > 0 ? std::atan(height / radius) : 0.0f;
    int k = 1;
    for (float rho = d; rho <= radius; rho += d, ++k) {
      const float z = rho * slope;
      writeRing(c, base, count, unit, r, k, rho, d, phi0, [rho, z, tilt](Record& e, float psi) {
        e.X = rho * std::cos(psi);
        e.Y = rho * std::sin(psi);
        e.Z = z;
        shapes::orient(e, psi, tilt, -psi);
      });
    }
  }

  done = 1;
  c.io.put("(I7,' Elements added')", {count});
}

}  // namespace kaldo
