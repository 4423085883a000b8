// Flat arrays in the X-Y plane: the equally spaced ring (ringArray), the arc with a
// given angular step (arcArray), the ellipse with equal arc-length spacing (ellipticalArray)
// and the hexagonal rings around a centre element (hexagonalArray).
//
// Every element gets the excitation of the directive, Z = 0 and, in its first
// Euler angle, its in-plane direction (the azimuth of the ring, the outward
// normal of the ellipse, the polar angle of the hexagon element), which the
// tilt command uses.  The rest of each record is the template.
#include <cmath>
#include <numbers>

#include "generators/generators.hpp"
#include "geometry/rotations.hpp"
#include "geometry/vectors.hpp"
#include "session/context.hpp"
#include "numeric/ellipse_arc.hpp"
#include "store/units.hpp"

namespace kaldo {

namespace {

// The template with the directive's excitation.
Record excitedCopy(const Record& tmpl, float ampDb, float phaseDeg) {
  Record r = tmpl;
  excitationOf(ampDb, phaseDeg, r.Are, r.Aim);
  return r;
}

// N elements on a circle of radius R (inches) at phi0, phi0 + step, ...
// (degrees); the angle advances by repeated addition.
void ring(Ctx& c, int base, int N, const Record& tmpl, float ampDb, float phaseDeg, int unit, float R, float phi0,
          float step) {
  Record r = excitedCopy(tmpl, ampDb, phaseDeg);
  r.Z = 0.0f;
  float phi = phi0;
  for (int i = 1; i <= N; ++i) {
    r.X = R * std::cos(phi * DEG);
    r.Y = R * std::sin(phi * DEG);
    r.e1 = phi * DEG;
    c.files.write(unit, base + i + 1, r);
    phi = phi + step;
  }
}

}  // namespace

void ringArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  c.io.put("(' Circular Array in X-Y Plane',/,' Enter Radius',A4,' ',$)", {unitName(lengthUnit)});
  float R = 0;
  c.io.read(R);
  R = R / unitFactor(lengthUnit);
  float step = 360.0f / static_cast<float>(count);
  c.io.put("(' Enter Start Rotation Angle ',$)");
  float phi0 = 0;
  c.io.read(phi0);
  ring(c, base, count, tmpl, ampDb, phaseDeg, unit, R, phi0, step);
  done = 1;
}

void arcArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  c.io.put("(' Circular Arc Array in X-Y Plane',/,' Enter Radius',A4,' ',$)", {unitName(lengthUnit)});
  float R = 0;
  c.io.read(R);
  R = R / unitFactor(lengthUnit);
  c.io.put("(' Enter Angle Increment ',$)");
  float step = 0;
  c.io.read(step);
  c.io.put("(' Enter Start Rotation Angle ',$)");
  float phi0 = 0;
  c.io.read(phi0);
  ring(c, base, count, tmpl, ampDb, phaseDeg, unit, R, phi0, step);
  done = 1;
}

void ellipticalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  c.io.put("(' Elliptical Array in X-Y Plane',/,' Enter Major, Minor Diameter',A4,' ',$)", {unitName(lengthUnit)});
  float A = 0, B = 0;
  c.io.read(A, B);
  float F = unitFactor(lengthUnit);
  A = A / F;
  B = B / F;
  if (A == 0.0f) {
    // The axis ratio is undefined: nothing is made and the directive fails.
    c.io.line(" The major diameter must not be 0: no elements made");
    return;
  }
  float ratio = B / A;
  float r = ratio * ratio;
  float a = A / 2.0f;
  float b = B / 2.0f;
  Record rec = excitedCopy(tmpl, ampDb, phaseDeg);

  EllipseArcTable T;
  ellipseArcTable(r, DEG, 1.0f, T);
  const float Q = T[90];
  const float step = 4.0f * Q / static_cast<float>(count);
  for (int i = 1; i <= count; ++i) {
    const float s = static_cast<float>(i - 1) * step;
    const float theta = ellipseAngle(s, T);
    rec.X = a * std::cos(theta * DEG);
    rec.Y = b * std::sin(theta * DEG);
    rec.Z = 0.0f;
    if (b != 0.0f) {
      rec.e1 = std::atan2(2.0f * rec.Y / (b * b), 2.0f * rec.X / (a * a));
    } else {
      // A flat ellipse (a segment on X): the limit of the normal, +Y on the
      // upper pass, -Y on the lower one, +-X at the ends.
      constexpr float pi = std::numbers::pi_v<float>;
      if (theta == 0.0f || theta == 360.0f)
        rec.e1 = 0.0f;
      else if (theta == 180.0f)
        rec.e1 = pi;
      else
        rec.e1 = theta < 180.0f ? pi / 2.0f : -pi / 2.0f;
    }
    c.files.write(unit, base + i + 1, rec);
  }
  done = 1;
}

void hexagonalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  Record r = excitedCopy(tmpl, ampDb, phaseDeg);
  r.X = 0.0f;
  r.Y = 0.0f;
  r.Z = 0.0f;
  c.files.write(unit, base + 2, r);  // the centre, with the template's first Euler angle
  c.io.put("(' Enter Rotation of Hex ',$)");
  float rho = 0;
  c.io.read(rho);
  c.io.put("(' Enter Element Spacing',A4,' ',$)", {unitName(lengthUnit)});
  float d = 0;
  c.io.read(d);
  d = d / unitFactor(lengthUnit);
  const float sin60 = std::sin(60.0f * DEG);
  int written = 1;
  for (int k = 1; written < count; ++k) {
    const float Rk = static_cast<float>(k) * d;
    for (int side = 1; side <= 6 && written < count; ++side) {
      const float psi = (static_cast<float>((side - 1) * 60) + rho) * DEG;
      const float cp = std::cos(psi);
      const float sp = std::sin(psi);
      for (int j = 1; j <= k && written < count; ++j) {
        const float u = (1.0f - static_cast<float>(j - 1) / static_cast<float>(2 * k)) * Rk;
        const float v = static_cast<float>(j - 1) * Rk * sin60 / static_cast<float>(k);
        r.X = u * cp - v * sp;
        r.Y = u * sp + v * cp;
        r.Z = 0.0f;
        r.e1 = angleOfPoint(r.Y, r.X);
        ++written;
        c.files.write(unit, base + written + 1, r);
      }
    }
  }
  done = 1;
}

}  // namespace kaldo
