// Projection of a flat batch onto a bullet nose (pr,bu).
//
// The nose is a surface of revolution about Z with its tip at the origin: a
// spherical cap of radius rt, joined at the transition radius to a flank, a
// circle of radius rb centred at (db/2 - rb, -dz) in the meridian plane.  Each
// element is dropped straight down onto the surface (mode 1) or laid along it
// by arc length from the tip, and turned to point along the surface normal.
#include <cfloat>
#include <cmath>

#include "geometry/rotations.hpp"
#include "session/context.hpp"
#include "store/units.hpp"
#include "transforms/projection_pass.hpp"
#include "transforms/transforms.hpp"

namespace kaldo {

namespace {

constexpr float HALF_PI = 1.5707964f;

// Arcsine arguments and angles within this of their limits count as on them:
// an element typed exactly at the base, or a transition exactly at the lower
// circle's top, comes out a few rounding units beyond.
constexpr float SLACK = 4.0f * FLT_EPSILON;

// asin(x) for |x| <= 1 within the slack; false for an argument beyond it.
bool arcsine(float x, float& angle) {
  if (!(std::fabs(x) <= 1.0f + SLACK)) return false;
  angle = std::asin(std::fmax(-1.0f, std::fmin(1.0f, x)));
  return true;
}

constexpr const char* BEYOND_BASE =
    "(' Element',I6,' lies beyond the base of the bullet: nothing projected')";

// Straight down between the end of the top circle and a lower circle that does
// not reach in that far.
constexpr const char* IN_GAP =
    "(' Element',I6,' falls where the top and lower circles do not meet: nothing projected')";

}  // namespace

void projectOntoBullet(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  Dialogue& io = c.io;
  const char* un = unitName(lengthUnit);
  io.line(" Project X-Y array on Bullet");
  io.put("(' Enter Radius of Top, Bottom Circles',A4,' ',$)", {un});
  float rt = 0, rb = 0;
  io.read(rt, rb);
  io.put("(' Enter Radius of Transition',A4,' ',$)", {un});
  float rtr = 0;
  io.read(rtr);
  io.put("(' Enter distance from top to lower circle center',A4,' ',$)", {un});
  float dz = 0;
  io.read(dz);
  io.put("(' Enter Base Diameter',A4,' ',$)", {un});
  float db = 0;
  io.read(db);
  io.prompt(" Enter Projection: 1 Straight down, 2 Along Arc ");
  int mode = 0;
  io.readChecked(oneOf(mode, {1, 2}, " The projection must be 1 (straight down) or 2 (along the arc)"), mode);

  const float F = unitFactor(lengthUnit);
  rt = rt / F;
  rb = rb / F;
  rtr = rtr / F;
  dz = dz / F;
  db = db / F;

  // The profile must fit together before any element is looked at.
  if (!(rt > 0.0f && rb > 0.0f)) {
    io.line(" The radii of the top and bottom circles must be above 0: nothing projected");
    c.run.projectionRefused = 1;
    return;
  }
  float t1 = 0;
  if (!(rtr >= 0.0f) || !arcsine(rtr / rt, t1)) {
    io.line(" The transition radius must lie between 0 and the top circle's radius: nothing projected");
    c.run.projectionRefused = 1;
    return;
  }
  const float xc = db / 2.0f - rb;
  const float zc = -dz;
  const float s1 = t1 * rt;
  float t2 = 0;
  if (!arcsine((dz - rt * (1.0f - std::cos(t1))) / rb, t2)) {
    io.line(" The lower circle does not reach the end of the top circle: nothing projected");
    c.run.projectionRefused = 1;
    return;
  }

  bool changed = changeBatch(c, base, count, unit, [&](Record& r) -> const char* {
    const float phi = std::atan2(r.Y, r.X);
    const float rad = std::sqrt(r.X * r.X + r.Y * r.Y);
    float th = 0, z = 0;
    if (mode == 1) {
      if (rad <= rtr) {
        arcsine(rad / rt, th);  // within the cap: rad <= rtr <= rt
        z = (std::cos(th) - 1.0f) * rt;
      } else {
        const float x = (rad - xc) / rb;
        if (!arcsine(x, th)) return x > 0.0f ? BEYOND_BASE : IN_GAP;
        z = rb * std::cos(th) + zc;
      }
    } else {
      float rr = 0;
      if (rad <= s1) {
        th = rad / rt;
        rr = rt * std::sin(th);
        z = (std::cos(th) - 1.0f) * rt;
      } else {
        const float a2 = t2 - (rad - s1) / rb;
        // Past the base the flank would turn back under the nose.
        if (a2 < -SLACK) return BEYOND_BASE;
        th = HALF_PI - a2;
        rr = rb * std::sin(th) + xc;
        z = rb * std::cos(th) + zc;
      }
      r.X = rr * std::cos(phi);
      r.Y = rr * std::sin(phi);
    }
    r.Z = z;
    r.e1 = phi;
    r.e2 = th;
    r.e3 = -phi;
    eulerRotation(Vec3{r.e1, r.e2, r.e3}, {3, 2, 3}, r.M);
    return nullptr;
  });
  if (!changed) c.run.projectionRefused = 1;  // refused: the batch is still flat
}

}  // namespace kaldo
