// icosahedronArray: elements on a sphere from the subdivided faces of an inscribed regular
// icosahedron, every element pointing along the outward normal.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "generators/generators.hpp"
#include "generators/shapes_common.hpp"
#include "geometry/rotations.hpp"
#include "geometry/vectors.hpp"

namespace kaldo {

namespace {

// Polar angle of the upper ring of vertices: atan 2 in single precision.
constexpr float UPPER = 1.1071488f;

// The twelve vertices by polar angle and azimuth (degrees).
struct VertexAngles {
  float theta;
  float phiDeg;
};
constexpr float LOWER = shapes::PI - UPPER;  // polar angle of the lower ring
constexpr VertexAngles VERTICES[12] = {
    {0, 0},
    {UPPER, 0},   {UPPER, 72},  {UPPER, 144},  {UPPER, 216},  {UPPER, 288},
    {LOWER, 324}, {LOWER, 36},  {LOWER, 108},  {LOWER, 180},  {LOWER, 252},
    {shapes::PI, 0},
};

// The twenty faces as ordered vertex triples (1-based vertex numbers).
constexpr std::array<int, 3> FACES[20] = {
    {1, 2, 3},  {1, 3, 4},  {1, 4, 5},  {1, 5, 6},   {1, 6, 2},
    {2, 7, 8},  {3, 8, 9},  {4, 9, 10}, {5, 10, 11}, {6, 11, 7},
    {8, 2, 3},  {9, 3, 4},  {10, 4, 5}, {11, 5, 6},  {7, 6, 2},
    {12, 7, 8}, {12, 8, 9}, {12, 9, 10}, {12, 10, 11}, {12, 11, 7},
};

struct Layout {
  Ctx& c;
  int base;
  int& count;
  int unit;
  Record& r;
  float rs;
  float thetaMax;  // radians
  float gamma;     // radians

  // An element at the radial projection of g onto the sphere, unless it lies
  // beyond the extent.
  void place(const Vec3& g) {
    Vec3 s;
    rectangularToSpherical(g, s);
    if (s[1] > thetaMax) return;
    Vec3 p;
    sphericalToRectangular(Vec3{rs, s[1], s[2]}, p);
    r.X = p[0];
    r.Y = p[1];
    r.Z = p[2];
    shapes::orient(r, s[2], s[1], gamma - s[2]);
    ++count;
    c.files.write(unit, base + count + 1, r);
  }
};

Vec3 centroid(const Vec3& a, const Vec3& b, const Vec3& c) {
  return {(a[0] + b[0] + c[0]) / 3.0f, (a[1] + b[1] + c[1]) / 3.0f, (a[2] + b[2] + c[2]) / 3.0f};
}

}  // namespace

void icosahedronArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit, float& sphereRadius) {
  std::array<Vec3, 12> vertex;
  for (int v = 0; v < 12; ++v) sphericalToRectangular(Vec3{1, VERTICES[v].theta, VERTICES[v].phiDeg * DEG}, vertex[v]);
  Record r = shapes::startRecord(tmpl, ampDb, phaseDeg);
  done = 1;

  int n = 0;
  float step = 0, thetaMax = 0, thetaV = 0, phiV = 0, gamma = 0;
  sphereRadius = shapes::askLength(c, "(' Spherical Array ',/,' Enter Sphere Radius',A4,' ',$)", lengthUnit);
  step = shapes::askSphereStep(c, sphereRadius, lengthUnit);
  // The subdivision that gives about the step asked for (negative for a negative
  // step); a zero step has none to suggest, and the field shows asterisks.
  const float suggested = UPPER / (2.0f * step);
  if (step != 0 && std::isfinite(suggested))
    c.io.put("(' Needed subdivision:',F6.2,' Enter Integer ',$)", {suggested});
  else
    c.io.put("(' Needed subdivision:',A6,' Enter Integer ',$)", {"******"});
  c.io.readChecked(inRange(n, 1, INT_MAX, " The subdivision must be a whole number, 1 or more"), n);
  c.io.put("(' Enter Angular Extent of Array (theta) ',$)");
  c.io.read(thetaMax);
  c.io.put("(' Enter Direction of Vertex: Theta, Phi ',$)");
  c.io.read(thetaV, phiV);
  thetaV *= DEG;
  phiV *= DEG;
  c.io.put("(' Enter Final Rotation of E Plane ',$)");
  c.io.read(gamma);

  if (!(sphereRadius > 0)) {
    shapes::refuse(c, done, " Sphere radius must be above zero: no elements added");
    return;
  }
  // The step only suggests a subdivision: the layout depends on the subdivision
  // alone, so any step is accepted.

  // Each face tries n * n triangle centres and (n - 1)(n - 2) / 2 inner grid
  // points, wherever the extent lets them be kept.
  const double faceTries = static_cast<double>(n) * n + std::max(0.0, (n - 1.0) * (n - 2.0) / 2.0);
  if (20.0 * faceTries > MAX_POSITIONS_TRIED) {
    refuseOversizeLayout(c, done);
    return;
  }

  // Turn the icosahedron so that vertex 1 points along (thetaV, phiV), unless
  // that direction lies close to the Z axis.
  const Vec3 origin{0, 0, 0};
  const Vec3 zAxis{0, 0, 1};
  Vec3 dir;
  sphericalToRectangular(Vec3{1, thetaV, phiV}, dir);
  const float dz = dot(dir, zAxis);
  Mat3 t = identity3();
  if (std::fabs(dz) < 0.99f) {
    Vec3 axis;
    cross(zAxis, dir, axis);
    rotationAboutAxis(origin, axis, std::acos(dz), t);
  }

  Layout lay{c, base, count, unit, r, sphereRadius, thetaMax * DEG, gamma * DEG};
  count = 0;
  const float fn = static_cast<float>(n);
  for (const auto& face : FACES) {
    const Vec3 a = matrixProduct(vertex[face[0] - 1], t);
    const Vec3 b = matrixProduct(vertex[face[1] - 1], t);
    const Vec3 cc = matrixProduct(vertex[face[2] - 1], t);
    // Grid point (i, j) of the flat face, 0 <= j <= i <= n.
    auto grid = [&](int i, int j) {
      Vec3 p;
      for (int k = 0; k < 3; ++k)
        p[k] = a[k] + static_cast<float>(i) * (b[k] - a[k]) / fn + static_cast<float>(j) * (cc[k] - b[k]) / fn;
      return p;
    };
    // Centres of the small triangles, row by row.
    for (int i = 0; i <= n - 1; ++i) {
      for (int j = 0; j <= i; ++j) {
        lay.place(centroid(grid(i, j), grid(i + 1, j), grid(i + 1, j + 1)));
        if (i > 0 && j < i) lay.place(centroid(grid(i, j), grid(i, j + 1), grid(i + 1, j + 1)));
      }
    }
    // Grid points inside the face.
    for (int i = 2; i <= n - 1; ++i)
      for (int j = 1; j <= i - 1; ++j) lay.place(grid(i, j));
  }
  c.io.put("(' Elements in Array: ',I5)", {count});
}

}  // namespace kaldo
