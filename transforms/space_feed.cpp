// Space-feed illumination of the batch (sp).
//
// Each element has a receive face set back by the thickness t along its own
// pointing direction.  The feed's cosine-power pattern towards that face, the
// face's own cosine-power pattern and the inverse distance give the element's
// weight; the weights are normalised to the best-illuminated element, which
// keeps its excitation exactly.
#include <algorithm>
#include <cmath>

#include "geometry/rotations.hpp"
#include "geometry/vectors.hpp"
#include "session/context.hpp"
#include "store/units.hpp"
#include "transforms/transforms.hpp"

namespace kaldo {

namespace {

// Exponent q of the voltage pattern ((1 + cos a) / 2)^q whose level at half the
// full beamwidth bw (degrees) is -|lv| dB.
float patternExponent(float bw, float lv) {
  return -std::fabs(lv) / (40.0f * std::log10(std::cos(bw * DEG / 4.0f)));
}

// ((1 + cosine) / 2)^q; a cosine a rounding unit below -1 counts as -1.
float pattern(float cosine, float q) { return std::pow(std::max(0.0f, (1.0f + cosine) / 2.0f), q); }

// The pattern of a beamwidth exists while the cosine of its quarter lies
// between 0 and 1: a beamwidth of 0 (or one so narrow that the cosine rounds to
// 1) and one of 360 degrees or more leave none.  The sign of the beamwidth
// does not matter, the cosine being even.
bool patternOk(Dialogue& io, const char* which, float bw, float q) {
  // The cosine of the quarter repeats past 360 degrees: 1200 would weight as 240.
  if (std::isfinite(q) && std::fabs(bw) < 360.0f) return true;
  if (bw == 0.0f)
    io.put("(' The ',A,' beamwidth must not be 0: nothing changed')", {which});
  else if (std::fabs(bw) < 360.0f && std::cos(bw * DEG / 4.0f) > 0.0f)
    io.put("(' The ',A,' beamwidth is too narrow to give a pattern: nothing changed')", {which});
  else
    io.put("(' The ',A,' beamwidth is too wide to give a pattern: nothing changed')", {which});
  return false;
}

struct Feed {
  float qf, qr, t;
  Vec3 f, uf;
};

// Nearer than this the direction from the feed to a receive point is lost.
constexpr float NEAREST = 1.0e-8f;

// The weight of one element; false when the feed sits at its receive point.
bool weight(const Feed& fd, const Record& r, float& w) {
  const Vec3 n = matrixProduct(Vec3{0.0f, 0.0f, 1.0f}, r.M);
  const Vec3 rp{r.X - fd.t * n[0], r.Y - fd.t * n[1], r.Z - fd.t * n[2]};
  Vec3 v;
  const float dist = unitVectorBetween(fd.f, rp, v);
  if (!(dist > NEAREST)) return false;
  w = pattern(dot(fd.uf, v), fd.qf) * pattern(dot(n, v), fd.qr) / dist;
  return true;
}

}  // namespace

void weightBySpaceFeed(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  Dialogue& io = c.io;
  const char* un = unitName(lengthUnit);
  io.line(" Space Feeding of Array");
  io.prompt(" Enter Feed Beamwidth, Level (dB) ");
  float bwf = 0, lvf = 0;
  io.read(bwf, lvf);
  io.prompt(" Enter Receive Beamwidth, Level (dB) ");
  float bwr = 0, lvr = 0;
  io.read(bwr, lvr);
  io.put("(' Enter location of Feed Antenna (X,Y,Z)',A4,' ',$)", {un});
  Feed fd{};
  io.read(fd.f[0], fd.f[1], fd.f[2]);
  io.prompt(" Enter Feed Pointing (Theta,Phi) ");
  float theta = 0, phi = 0;
  io.read(theta, phi);
  io.put("(' Enter thickness from Receive to Array',A4,' ',$)", {un});
  io.read(fd.t);

  const float F = unitFactor(lengthUnit);
  for (float& x : fd.f) x = x / F;
  fd.t = fd.t / F;
  fd.qf = patternExponent(bwf, lvf);
  fd.qr = patternExponent(bwr, lvr);
  if (!patternOk(io, "feed", bwf, fd.qf) || !patternOk(io, "receive", bwr, fd.qr)) return;
  sphericalToRectangular(Vec3{1.0f, theta * DEG, phi * DEG}, fd.uf);

  // First pass: the weights and the largest, nothing written.
  Record r;
  float wmax = 0;
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    float w = 0;
    if (!weight(fd, r, w)) {
      io.put("(' The feed lies at the receive point of element',I6,': nothing changed')", {k});
      return;
    }
    if (w > wmax) wmax = w;
  }
  if (count < 1) return;
  if (!(wmax > 0.0f)) {
    io.line(" No element receives anything from the feed: nothing changed");
    return;
  }

  // Second pass: each excitation times its weight relative to the largest, so
  // that the best-illuminated element is multiplied by exactly 1.
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    float w = 0;
    weight(fd, r, w);
    const float g = w / wmax;
    r.Are = r.Are * g;
    r.Aim = r.Aim * g;
    c.files.write(unit, base + k + 1, r);
  }
}

}  // namespace kaldo
