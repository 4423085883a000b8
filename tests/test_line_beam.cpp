// The search for the main beam of isotropic elements on a line: one meridian
// serves, since such a line radiates alike all round itself.  Checked against
// the coherent sum of a steered array, whose peak is (sum |w|)^2 towards the
// steering direction, for long lines along and across the axes, and for an
// array just off a line, which must be searched over the whole sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "store/record.hpp"

using kaldo::Record;
using kaldo::pattern::Vec3d;

namespace {

constexpr double PI = 3.141592653589793;

Vec3d unit(Vec3d v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

// The direction at cosine c from the axis a, on the side of b.
Vec3d atCosine(const Vec3d& a, const Vec3d& b, double c) {
  const double along = a.x * b.x + a.y * b.y + a.z * b.z;
  const Vec3d across = unit({b.x - along * a.x, b.y - along * a.y, b.z - along * a.z});
  const double s = std::sqrt(1 - c * c);
  return {c * a.x + s * across.x, c * a.y + s * across.y, c * a.z + s * across.z};
}

struct Line {
  std::vector<Record> elements;
  double sumAbs = 0;  // sum of |w|, in double precision
};

// n elements half a wavelength apart along the unit vector axis, with a cos
// taper on a pedestal, plus a strong element two wavelengths aside when off
// is set (its field is in step with the line's only at some points of the
// ring of the line's beam, seldom on the meridian a line is searched on);
// steered to u.
Line lineOf(int n, const Vec3d& axis, const Vec3d& u, bool off) {
  Line l;
  for (int i = 0; i < n; ++i) {
    const double s = (i - 0.5 * (n - 1)) * PI, w = 0.3 + std::cos(PI * (i - 0.5 * (n - 1)) / n);
    Record r;
    r.X = static_cast<float>(s * axis.x);
    r.Y = static_cast<float>(s * axis.y);
    r.Z = static_cast<float>(s * axis.z);
    r.Are = static_cast<float>(w);
    r.M = kaldo::identity3();
    l.elements.push_back(r);
  }
  if (off) {
    const Vec3d aside = atCosine(axis, {0.9, 0.1, 0.3}, 0);
    Record r;
    r.X = static_cast<float>(4 * PI * aside.x);
    r.Y = static_cast<float>(4 * PI * aside.y);
    r.Z = static_cast<float>(4 * PI * aside.z);
    r.Are = 5;
    r.M = kaldo::identity3();
    l.elements.push_back(r);
  }
  for (const Record& r : l.elements) l.sumAbs += std::hypot(double{r.Are}, double{r.Aim});
  kaldo::pattern::steerExcitations(l.elements, u, false, -1);
  return l;
}

TEST(LineBeam, TheBeamOfALineIsFoundWhereverItLies) {
  struct Case {
    const char* what;
    int elements;
    Vec3d axis;
    double cosine;  // of the beam from the axis
    bool off;
  };
  const Vec3d diagonal = unit({1, 2, 2});
  for (const Case c : {Case{"1024 along x, scanned far", 1024, {1, 0, 0}, 0.61, false},
                       Case{"512 along the diagonal, behind", 512, diagonal, -0.35, false},
                       Case{"256 along z, near end-fire", 256, {0, 0, 1}, 0.97, false},
                       Case{"64 along y and one aside", 64, {0, 1, 0}, 0.4, true}}) {
    SCOPED_TRACE(c.what);
    // The steering direction leaves the meridian the search would take
    // through +z: the beam is found all round the line.
    const Vec3d u = atCosine(c.axis, unit({-0.3, 0.5, -0.8}), c.cosine);
    const Line l = lineOf(c.elements, c.axis, u, c.off);
    const kaldo::pattern::ElementPattern iso;
    const auto a = kaldo::pattern::prepareArray(l.elements, iso, nullptr);
    const auto beam = kaldo::pattern::findMainBeam(a, {}, 4);
    const double want = l.sumAbs * l.sumAbs * a.weightScale * a.weightScale;
    EXPECT_NEAR(beam.power / want, 1, 2e-4);
    EXPECT_FALSE(beam.approximate);
    const double cosine = beam.u.x * c.axis.x + beam.u.y * c.axis.y + beam.u.z * c.axis.z;
    // Within a tenth of the beam's width in the cosine, 2 / N.
    EXPECT_NEAR(cosine, c.cosine, 0.2 / c.elements);
  }
}

}  // namespace
