// Confinement to a polygon read from a file, and the polygon routines it uses.
#include "confine/polygon.hpp"

#include <array>
#include <cmath>
#include <memory>

#include "confine/confine.hpp"
#include "confine/scheme.hpp"
#include "geometry/rotations.hpp"
#include "geometry/vectors.hpp"
#include "store/units.hpp"

namespace kaldo {

namespace {
// Keeps the elements whose X, Y position lies inside a polygon listed in a text file. Each trial
// reads the vertices into the plane Z = 0, scales them, packs them with their normal into a block,
// and sends a ray up from each element; the ray routine finds where it meets the plane and then
// tests that point by its winding angle. The geometry routines themselves take a polygon in any
// plane. A file that cannot be used ends the command with the batch unchanged.
constexpr float PI = 3.1415927f;
constexpr int POLYGON_FILE = 15;

Vec3 vertex(std::span<const float> v, int i) {
  auto j = static_cast<size_t>(3 * i);
  return {v[j], v[j + 1], v[j + 2]};
}

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
}  // namespace

// The corner at the second vertex sets the direction: (0,0), (1,0), (1,1) gives (0,1,0) x (-1,0,0)
// = (0,0,1), so a left turn there points along +Z. v must hold at least three vertices.
void polygonNormal(std::span<const float> v, Vec3& n) {
  Vec3 v2 = vertex(v, 1);
  Vec3 p;
  cross(minus(vertex(v, 2), v2), minus(vertex(v, 0), v2), p);
  float len = std::sqrt(dot(p, p));
  if (!(len > 0.0f) || !std::isfinite(len)) {
    n = {0.0f, 0.0f, 0.0f};
    return;
  }
  n = {p[0] / len, p[1] / len, p[2] / len};
}

void placePolygon(std::span<const float> v, int count, const Vec3& t, const Mat3& r, std::span<float> block) {
  block[0] = static_cast<float>(count);
  Vec3 n;
  polygonNormal(v, n);
  // The normal is a direction, so it is turned but not shifted. It keeps unit length only while r
  // is a pure rotation.
  Vec3 rn = matrixProduct(n, r);
  for (size_t j = 0; j < 3; ++j) block[1 + j] = rn[j];
  for (int i = 0; i < count; ++i) {
    Vec3 p = matrixProduct(vertex(v, i), r);
    auto at = static_cast<size_t>(4 + 3 * i);
    for (size_t j = 0; j < 3; ++j) block[at + j] = p[j] + t[j];
  }
}

void linePlaneIntersection(const Vec3& p0, const Vec3& d, const Vec3& q, const Vec3& nrm, float& s, Vec3& x, int& flag) {
  float nd = dot(nrm, d);
  if (nd == 0.0f) {
    flag = -1;
    return;
  }
  flag = 1;
  s = (dot(nrm, q) - dot(nrm, p0)) / nd;
  x = {p0[0] + s * d[0], p0[1] + s * d[1], p0[2] + s * d[2]};
}

int windingSide(const Vec3& x, std::span<const float> v, int count, const Vec3& nrm) {
  // Adds up the signed angle each edge spans as seen from x: a full turn in size when the polygon
  // goes once round x, zero when it does not. The centre of a square sees four quarter turns, 2
  // pi. Comparing with half a turn leaves room for rounding, and the absolute value makes
  // clockwise and counterclockwise vertices give the same result.
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    Vec3 a = minus(vertex(v, i), x);
    // The last vertex is joined to the first, so the list need not repeat it.
    Vec3 b = minus(vertex(v, i + 1 < count ? i + 1 : 0), x);
    Vec3 axb;
    cross(a, b, axb);
    sum = sum + std::atan2(dot(axb, nrm), dot(a, b));
  }
  return std::fabs(sum) < PI ? -1 : 1;
}

float rayMeetsPolygon(std::span<const float> block, const Vec3& p0, const Vec3& d) {
  int count = static_cast<int>(block[0]);
  Vec3 nrm{block[1], block[2], block[3]};
  std::span<const float> v = block.subspan(4);
  float s = 0;
  Vec3 x{};
  int flag = 0;
  linePlaneIntersection(p0, d, vertex(v, 0), nrm, s, x, flag);
  // s = 0 must count as a hit, since confineToPolygon starts its rays in the polygon's own plane.
  if (flag == -1 || s < 0.0f) return 0.0f;
  if (windingSide(x, v, count, nrm) == -1) return 0.0f;
  return 1.0f;
}

void confineToPolygon(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  using confine::Row;
  confine::ScratchFile scratch(c);
  const float F = unitFactor(lengthUnit);
  confine::BatchExtent extent = confine::copyBatchWithExtent(c, base, count, unit);
  const float refRe = extent.refRe, refIm = extent.refIm;
  float &xmin = extent.xmin, &xmax = extent.xmax, &ymin = extent.ymin, &ymax = extent.ymax;
  c.io.put("(' X range: ',1P,E13.5,2X,E13.5,/,' Y range: ',1P,E13.5,2X,E13.5)",
           {xmin * F, xmax * F, ymin * F, ymax * F});
  for (const char* s : {"", " Polygon defined by vertices listed in file:", " Number of vertices arranged CCW in X-Y plane",
                        "", " Number", " X-axis, Y-axis vertex, etc.", ""})
    c.io.line(s);
  c.io.prompt(" Enter Polygon file ");
  NamedFile file = askForTextFile(c, "polygon file", " Enter Polygon file ", c.io.personAnswers(),
                                  [&] { return c.io.readFileName(40); });
  const std::string& name = file.name;
  ConfineState& st = c.confine;
  // A polygon that cannot be used: a replay still answers the scale factor
  // and the "OK?" of its trials.
  auto refuseWith = [&](const std::string& why) {
    confine::refuseTrials(c, count, why, [&] {
      c.io.prompt(" Enter scale factor ");
      c.io.read(st.polygonScale);
    });
  };
  if (!file.stream) {
    refuseWith("Cannot open polygon file " + name + " (" + file.why + ")");
    return;
  }
  TextInput poly(POLYGON_FILE, name, std::move(file.stream));
  const std::string what = "Polygon file " + name + ": ";

  std::array<float, 3 * MAX_POLYGON_VERTICES> v{};
  std::array<float, 3 * MAX_POLYGON_VERTICES> scaled{};
  std::array<float, polygonBlockSize(MAX_POLYGON_VERTICES)> block{};
  std::vector<unsigned char> removed;
  while (true) {
    // The file is read again from its start at every trial.
    int n = 0;
    if (confine::readRow(poly, {listItem(n)}) != Row::Ok) {
      refuseWith(what + "cannot read the number of vertices");
      return;
    }
    if (n < 3 || n > MAX_POLYGON_VERTICES) {
      refuseWith(what + std::to_string(n) + " vertices, 3 to 36 are needed");
      return;
    }
    // From here the bounds hold the polygon's ranges in the file's own numbers; the batch's extent
    // has already been shown.
    xmin = 500000.0f, xmax = -500000.0f, ymin = 500000.0f, ymax = -500000.0f;
    for (int i = 0; i < n; ++i) {
      float x = 0, y = 0;
      if (confine::readRow(poly, {listItem(x), listItem(y)}) != Row::Ok) {
        refuseWith(what + "cannot read vertex " + std::to_string(i + 1));
        return;
      }
      if (x < xmin) xmin = x;
      if (x > xmax) xmax = x;
      if (y < ymin) ymin = y;
      if (y > ymax) ymax = y;
      auto j = static_cast<size_t>(3 * i);
      v[j] = x / F;
      v[j + 1] = y / F;
      v[j + 2] = 0.0f;
    }
    // Without this the next trial would read on past the last vertex.
    poly.rewind();
    Vec3 nrm;
    polygonNormal(v, nrm);
    if (nrm[0] == 0.0f && nrm[1] == 0.0f && nrm[2] == 0.0f) {
      refuseWith(what + "the first three vertices lie in one line");
      return;
    }

    c.io.put("(' Polygon ranges',/,' X range: ',1P,E13.5,2X,E13.5,/,' Y range: ',1P,E13.5,2X,E13.5)",
             {xmin, xmax, ymin, ymax});
    c.io.prompt(" Enter scale factor ");
    c.io.read(st.polygonScale);
    // Scaling is about the origin, not the polygon's centre: a factor of 2 moves vertex (1, 3) to
    // (2, 6). A factor of 0 collapses the polygon, its normal becomes zero and no element stays.
    const float scale = st.polygonScale;
    for (int i = 0; i < n; ++i) {
      auto j = static_cast<size_t>(3 * i);
      scaled[j] = v[j] * scale;
      scaled[j + 1] = v[j + 1] * scale;
      scaled[j + 2] = 0.0f;
    }
    placePolygon(scaled, n, Vec3{0.0f, 0.0f, 0.0f}, identity3(), block);

    const Vec3 up{0.0f, 0.0f, 1.0f};
    int kept = confine::decide(c, count, removed, [&](int, const Record& r) {
      // The element's own Z is replaced by 0, so height plays no part.
      return rayMeetsPolygon(block, Vec3{r.X, r.Y, 0.0f}, up) != 0.0f;
    });
    if (confine::accepted(c, kept)) {
      confine::pack(c, base, count, unit, removed, &refRe, &refIm);
      return;
    }
  }
}

}  // namespace kaldo
