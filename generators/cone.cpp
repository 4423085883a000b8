// coneArray: a lampshade-shaped stack of rings, optionally limited in azimuth and
// tapered as if fed by a biconical horn on the axis.
#include <algorithm>
#include <climits>
#include <cmath>

#include "generators/generators.hpp"
#include "generators/shapes_common.hpp"
#include "geometry/vectors.hpp"
#include "input/tokens.hpp"

namespace kaldo {

using shapes::PI;

namespace {

float ringCountOf(float rho, float d) { return 2.0f * rho * PI / d + 0.5f; }

// The line from the feed to a ring of radius rho lying v above the feed: its
// length r and the sine of its angle with the Z axis.
float feedSine(float v, float rho, float& r) {
  r = std::sqrt(v * v + rho * rho);
  const float q = v / r;
  return std::sqrt(std::max(0.0f, 1.0f - q * q));
}

}  // namespace

void coneArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  const char* un = unitName(lengthUnit);
  float r0 = 0, alpha = 0, d = 0, phi0 = 0, phiStart = 0, phiStop = 0;
  int rings = 0;
  r0 = shapes::askLength(c, "(' Conical Array',/,' Enter Initial Radius',A4,' ',$)", lengthUnit);
  c.io.put("(' Enter Cone Angle w.r.t. x-y plane ',$)");
  c.io.read(alpha);
  Record r = tmpl;
  float baseRe = 0, baseIm = 0;
  excitationOf(ampDb, phaseDeg, baseRe, baseIm);
  d = shapes::askLength(c, "(' Enter Spacing between Elements',A4,' ',$)", lengthUnit);
  c.io.put("(' Enter Start Rotation Angle ',$)");
  c.io.read(phi0);
  phi0 *= DEG;
  c.io.put("(' Enter Number of Rings ',$)");
  c.io.readChecked(inRange(rings, 1, INT_MAX, " The number of rings must be 1 or more"), rings);
  c.io.put("(' Enter Limits of Phi for Array Start,Stop ',$)");
  c.io.read(phiStart, phiStop);
  c.io.put("(' Biconical Horn Feed? ',$)");
  int answer = 0;
  const bool feed = readYesNo(c.io, answer) == 1;

  const float a = alpha * DEG;
  const float height = static_cast<float>(rings - 1) * d * std::sin(a);
  float feedAt = 0;
  if (feed) {
    c.io.put("(' Cone Height = ',F8.3,' Enter Feed Location',A4,' ',$)", {height * unitFactor(lengthUnit), un});
    c.io.read(feedAt);
    feedAt = shapes::inches(feedAt, lengthUnit);
  }

  auto radiusOf = [&](int i) { return r0 + static_cast<float>(i - 1) * d * std::cos(a); };
  auto zOf = [&](int i) { return 0.0f - static_cast<float>(i - 1) * d * std::sin(a); };  // ring 1 at Z = +0

  if (!(d > 0)) {
    shapes::refuse(c, done, " Spacing must be above zero: no elements added");
    return;
  }
  // Ring radii change linearly, so the widest ring is the first or the last.
  if (rings >= 1 && (!shapes::countFits(ringCountOf(radiusOf(1), d)) ||
                     !shapes::countFits(ringCountOf(radiusOf(rings), d)))) {
    shapes::refuse(c, done, " Spacing too small for the radius: no elements added");
    return;
  }

  // The feed taper visits every ring before the layout does.
  if (rings > MAX_POSITIONS_TRIED) {
    refuseOversizeLayout(c, done);
    return;
  }

  // Feed taper: each ring is weighted by sin(theta) / r as seen from the feed,
  // normalised to the largest value over the rings.
  float tMax = -5000.0f;
  if (feed) {
    for (int i = 1; i <= rings; ++i) {
      const float v = (height - feedAt) - static_cast<float>(i - 1) * d * std::sin(a);
      float dist = 0;
      const float sine = feedSine(v, radiusOf(i), dist);
      if (!(dist > 0)) {
        shapes::refuse(c, done, " Feed point lies on a ring of zero radius: no elements added");
        return;
      }
      const float t = sine / dist;
      if (t > tMax) tMax = t;
    }
  }

  count = 0;
  const bool wholeRing = angleDifferenceDeg(phiStop, phiStart) == 0;
  PositionBudget budget;  // a narrow sector of a huge cone keeps little of what it tries
  for (int i = 1; i <= rings; ++i) {
    const float rho = radiusOf(i);
    const float z = zOf(i);
    const int n = static_cast<int>(ringCountOf(rho, d));
    if (!budget.spend(1.0 + std::max(n, 0))) {
      refuseOversizeLayout(c, done);
      return;
    }
    if (n <= 0) continue;  // a ring too small to hold an element
    float g = 1.0f;
    if (feed) {
      float dist = 0;
      const float sine = feedSine((height - feedAt) + z, rho, dist);
      g = sine / (dist * tMax);
    }
    const float step = 2.0f * PI / static_cast<float>(n);
    const float off = (i % 2 == 1) ? step / 2.0f : 0.0f;
    for (int m = 1; m <= n; ++m) {
      const float psi = static_cast<float>(m - 1) * step + off + phi0;
      const float psiDeg = psi / DEG;
      const bool inside = angleDifferenceDeg(psiDeg, phiStart) >= 0 && angleDifferenceDeg(psiDeg, phiStop) <= 0;
      if (!inside && !wholeRing) continue;
      r.X = rho * std::cos(psi);
      r.Y = rho * std::sin(psi);
      r.Z = z;
      shapes::orient(r, psi, a, 0);
      ++count;
      r.Are = baseRe * g;
      r.Aim = baseIm * g;
      c.files.write(unit, base + count + 1, r);
    }
  }
  done = 1;
  c.io.put("(I7,' Elements added')", {count});
}

}  // namespace kaldo
