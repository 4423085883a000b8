// Confinement to a circle (or normalising ellipse) and to a rectangle.
#include <cmath>

#include "confine/confine.hpp"
#include "confine/scheme.hpp"
#include "store/units.hpp"

namespace kaldo {

using confine::accepted;
using confine::copyBatch;
using confine::decide;
using confine::pack;
using confine::ScratchFile;

namespace {
// Trims a batch of elements to an ellipse or a rectangle in X and Y. Each command copies the batch
// to the scratch file once, then repeats trials that read limits and test the copies, so a
// rejected trial leaves the working file as it was. Only an accepted trial packs the survivors
// back and updates count. Typed lengths are divided by the unit factor before they meet
// coordinates, and coordinates are multiplied by it for display.
constexpr float HALF_PI = 1.5707964f;

// Direction of (x, y) from the X axis; on the Y axis +pi/2 for y >= 0.
float directionOf(float x, float y) {
  if (x == 0.0f) return y < 0.0f ? -HALF_PI : HALF_PI;
  return std::atan2(y, x);
}
}  // namespace

void confineToEllipse(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  ScratchFile scratch(c);
  const float F = unitFactor(lengthUnit);
  float refRe = 0, refIm = 0;
  float rmax = 0;
  copyBatch(c, base, count, unit, [&](int k, const Record& r) {
    if (k == 1) {
      // The excitation of element 1 is given to every survivor at packing, even when element 1
      // itself is removed.
      refRe = r.Are;
      refIm = r.Aim;
    }
    float rad = std::sqrt(r.X * r.X + r.Y * r.Y);
    if (rad > rmax) rmax = rad;
  });
  ConfineState& st = c.confine;
  std::vector<unsigned char> removed;
  while (true) {
    c.io.put("(' Maximum Radius = ',F10.3,/,' Enter Normalizing Ellipse Radii, Angle of 1st Radius ',$)",
             {rmax * F});
    c.io.read(st.radiusA, st.radiusB, st.firstRadiusDeg);
    const float a = st.radiusA / F;
    const float b = st.radiusB / F;
    const float psi0 = st.firstRadiusDeg * DEG;
    int kept = decide(c, count, removed, [&](int, const Record& r) {
      float t = directionOf(r.X, r.Y) - psi0;
      float ac = a * std::cos(t);
      float bs = b * std::sin(t);
      // dn is the limit radius in direction t: a along the first radius, b across it. With a = 2
      // and b = 1, an element at distance 1.5 stays at t = 0 (ratio 0.75) and goes at 90 degrees
      // (ratio 1.5).
      float dn = std::sqrt(ac * ac + bs * bs);
      float rn = std::sqrt(r.X * r.X + r.Y * r.Y) / dn;
      return !(rn > 1.0f);  // the boundary itself is inside
    });
    if (accepted(c, kept)) {
      pack(c, base, count, unit, removed, &refRe, &refIm);
      return;
    }
  }
}

void confineToRectangle(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  ScratchFile scratch(c);
  const float F = unitFactor(lengthUnit);
  confine::BatchExtent extent = confine::copyBatchWithExtent(c, base, count, unit);
  const float refRe = extent.refRe, refIm = extent.refIm;
  float &xmin = extent.xmin, &xmax = extent.xmax, &ymin = extent.ymin, &ymax = extent.ymax;
  std::vector<unsigned char> removed;
  while (true) {
    // The extent is shown the first time, the rectangle entered last after that.
    float x1 = xmin * F, x2 = xmax * F, y1 = ymin * F, y2 = ymax * F;
    c.io.put(
        "(' X range: ',1P,E13.5,2X,E13.5,/,' Y range: ',1P,E13.5,2X,E13.5,/,"
        "' Enter rectangle Xmin,Xmax,Ymin,Ymax',A4,' ',$)",
        {x1, x2, y1, y2, unitName(lengthUnit)});
    c.io.read(x1, x2, y1, y2);  // a null value keeps the value shown
    xmin = x1 / F;
    xmax = x2 / F;
    ymin = y1 / F;
    ymax = y2 / F;
    int kept = decide(c, count, removed, [&](int, const Record& r) {
      // All four edges count as inside. Limits entered in reverse order, such as Xmin 5 and Xmax
      // 2, keep no element.
      return ymin <= r.Y && r.Y <= ymax && xmin <= r.X && r.X <= xmax;
    });
    if (accepted(c, kept)) {
      pack(c, base, count, unit, removed, &refRe, &refIm);
      return;
    }
  }
}

}  // namespace kaldo
