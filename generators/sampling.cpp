// Distribution sampling move commands: "ta" weights or thins the batch by a
// circular Taylor distribution over an elliptical aperture, "li" weights it by a
// linear distribution (Taylor, or a cosine power on a pedestal) along an axis in
// the X-Y plane.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "distributions/circular_taylor.hpp"
#include "distributions/taylor.hpp"
#include "generators/generators.hpp"
#include "geometry/vectors.hpp"
#include "session/context.hpp"
#include "numeric/random.hpp"
#include "store/units.hpp"

namespace kaldo {

namespace {

// The degree factor of these two commands.
constexpr float DEGREE = 0.01745329f;
constexpr float PI = 3.1415927f;
constexpr float HALF_PI = 1.5707964f;

bool isZero(const Record& r) { return r.Are == 0.0f && r.Aim == 0.0f; }

bool allFinite(std::initializer_list<float> v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// The elements of a batch by the cell of their folded position (|X|, |Y|), for
// the search of mirror images in symmetric thinning: the elements whose folded
// position lies within sqrt(q) of a given one are found among the 3 x 3 cells
// around it instead of by a pass over the whole batch.
class MirrorIndex {
 public:
  MirrorIndex(const std::vector<float>& x, const std::vector<float>& y, float q) : x_(x), y_(y), q_(q) {
    if (!(q > 0.0f)) return;  // nothing lies closer than 0
    // Cells twice the search radius: two points within the radius are at most
    // one cell apart even after the rounding of the cell numbers.
    cell_ = 2.0 * std::sqrt(static_cast<double>(q));
    for (size_t i = 0; i < x.size(); ++i) {
      float fx = std::fabs(x[i]), fy = std::fabs(y[i]);
      if (std::isnan(fx) || std::isnan(fy)) continue;  // never near anything
      entries_.push_back({cellOf(fx), cellOf(fy), static_cast<int>(i)});
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.cx != b.cx ? a.cx < b.cx : a.cy != b.cy ? a.cy < b.cy : a.i < b.i;
    });
  }

  // Calls f(j) for every element j (0-based) whose folded position has a
  // squared distance below q from that of element i, except i itself.
  template <class F>
  void near(int i, F f) const {
    if (entries_.empty()) return;
    const float fx = std::fabs(x_[static_cast<size_t>(i)]), fy = std::fabs(y_[static_cast<size_t>(i)]);
    if (std::isnan(fx) || std::isnan(fy)) return;
    const std::int64_t cx = cellOf(fx), cy = cellOf(fy);
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        auto lo = std::lower_bound(entries_.begin(), entries_.end(), Entry{cx + dx, cy + dy, -1}, before);
        for (auto it = lo; it != entries_.end() && it->cx == cx + dx && it->cy == cy + dy; ++it) {
          const auto j = static_cast<size_t>(it->i);
          if (it->i == i) continue;
          const float ex = std::fabs(x_[j]) - fx, ey = std::fabs(y_[j]) - fy;
          if (ex * ex + ey * ey < q_) f(it->i);
        }
      }
    }
  }

 private:
  struct Entry {
    std::int64_t cx, cy;
    int i;
  };
  static bool before(const Entry& a, const Entry& b) { return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy; }

  std::int64_t cellOf(float v) const {
    // Limited far inside the 64-bit range; positions that far out share cells.
    constexpr double LIMIT = 1125899906842624.0;  // 2^50
    double k = std::floor(static_cast<double>(v) / cell_);
    return static_cast<std::int64_t>(std::clamp(k, -LIMIT, LIMIT));
  }

  const std::vector<float>& x_;
  const std::vector<float>& y_;
  float q_;
  double cell_ = 0.0;
  std::vector<Entry> entries_;
};

// The circular Taylor aperture of "ta": an ellipse of radii a1, a2 (inches),
// its first radius at the angle alpha (radians), over which the distribution
// of nbar coefficients A is spread.
struct EllipticTaylor {
  float a1, a2, alpha;
  int nbar;
  std::array<float, kCircMaxNbar> A;

  float at(float x, float y) const {
    float phi;
    if (x == 0.0f)
      phi = y >= 0.0f ? HALF_PI : -HALF_PI;
    else
      phi = std::atan2(y, x);
    const float u = a1 * std::cos(phi - alpha), v = a2 * std::sin(phi - alpha);
    const float re = std::sqrt(u * u + v * v);
    const float r = std::sqrt(x * x + y * y);
    // Positions outside the ellipse lie on its edge; with both radii non-zero
    // the normalising radius vanishes only when its squares underflow, and
    // then every position but the centre is outside.
    float rho = 1.0f;
    if (r == 0.0f)
      rho = 0.0f;
    else if (re > 0.0f)
      rho = r / re;
    if (!(rho <= 1.0f)) rho = 1.0f;
    float g = 0.0f;
    circularTaylorDistribution(nbar, A, rho, g, kJ1Zeros);
    return g;
  }
};

}  // namespace

void sampleCircularTaylor(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  int& seed = c.generators.circularThinningSeed;
  const auto n = static_cast<size_t>(std::max(count, 0));
  Record r;
  // Positions and which excitations are zero, for the mirror-image search.
  std::vector<float> xs(n), ys(n);
  std::vector<char> zero(n);
  // Every element's excitation before the command, for a refused trial.
  std::vector<float> are(n), aim(n);
  float rmax = 0.0f;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    const auto k = static_cast<size_t>(i - 1);
    xs[k] = r.X;
    ys[k] = r.Y;
    are[k] = r.Are;
    aim[k] = r.Aim;
    zero[k] = isZero(r);
    const float d = std::sqrt(r.X * r.X + r.Y * r.Y);
    if (d > rmax) rmax = d;
  }

  c.io.put("(' Circular Taylor Distribution Sampling',/,' Enter Sidelobe Level (dB) ',$)");
  float sll = 0.0f;
  c.io.read(sll);
  c.io.put("(' Enter Number of First Unchanged Zero of',' Uniform Distribution ',$)");
  int nbar = 0;
  c.io.readChecked(inRange(nbar, 1, kCircMaxNbar, " The first unchanged zero must be 1 to 20"), nbar);
  // A refusal is said once every answer is read (the density factors and the
  // "OK?" of each trial too), so that a replay stays in step; nothing changes.
  std::string refused;
  if (nbar > kCircMaxNbar || nbar < 1)
    refused = " The number of the first unchanged zero must be 1 to " + std::to_string(kCircMaxNbar) + ": batch unchanged";
  const float f = unitFactor(lengthUnit);
  c.io.put("(' Maximum Radius = ',F10.3,/,' Enter Normalizing Ellipse Radii, Angle of 1st Radius ',$)",
           {rmax * f});
  EllipticTaylor dist{};
  c.io.read(dist.a1, dist.a2, dist.alpha);
  dist.a1 = dist.a1 / f;
  dist.a2 = dist.a2 / f;
  dist.alpha = dist.alpha * DEGREE;
  dist.nbar = nbar;
  if (refused.empty() && !allFinite({dist.a1, dist.a2, dist.alpha}))
    refused = " Ellipse out of range: batch unchanged";
  if (refused.empty() && (dist.a1 == 0.0f || dist.a2 == 0.0f)) refused = " A normalizing radius of 0: batch unchanged";
  if (refused.empty()) {
    std::array<float, kCircMaxNbar> u{};
    const bool formed =
        circularTaylorZeros(std::fabs(sll), nbar, u, kJ1Zeros) && circularTaylorCoefficients(nbar, u, dist.A, kJ1Zeros);
    if (!formed || !std::all_of(dist.A.begin(), dist.A.begin() + nbar, [](float a) { return std::isfinite(a); }))
      refused = " Sidelobe level out of range: batch unchanged";
  }

  c.io.put("(' Density taper w/ uniform amplitude? ',$)");
  int taper = 0;
  readYesNo(c.io, taper);
  if (taper != 1) {
    if (!refused.empty()) {
      c.io.line(refused);
      return;
    }
    for (int i = 1; i <= count; ++i) {
      c.files.read(unit, base + i + 1, r);
      const float g = dist.at(r.X, r.Y);
      r.Are = g * r.Are;
      r.Aim = g * r.Aim;
      c.files.write(unit, base + i + 1, r);
    }
    return;
  }

  c.io.put("(' Symmetrical thinning? ',$)");
  int sym = 0;
  readYesNo(c.io, sym);
  if (!refused.empty()) {
    // The trials are asked as they would be, each showing the batch as it is.
    while (true) {
      c.io.put("(' Enter density factor k (k=1 natural) ',$)");
      float k = 0.0f;
      c.io.read(k);
      c.io.put("(I5,' Elements in array, OK? ',$)", {count});
      int ok = 0;
      if (readYesNo(c.io, ok) == 1) break;
    }
    c.io.line(refused);
    return;
  }
  float dmin2 = 5000.0f;
  if (sym == 1) {
    // Against the elements 2..10 that the batch has.
    for (size_t j = 1; j < std::min<size_t>(n, 10); ++j) {
      const float dx = xs[j] - xs[0], dy = ys[j] - ys[0];
      const float d = dx * dx + dy * dy;
      if (d < dmin2) dmin2 = d;
    }
  }
  const MirrorIndex mirrors(xs, ys, sym == 1 ? dmin2 / 4.0f : 0.0f);

  while (true) {
    c.io.put("(' Enter density factor k (k=1 natural) ',$)");
    float k = 0.0f;
    c.io.read(k);
    for (int i = 1; i <= count; ++i) {
      c.files.read(unit, base + i + 1, r);
      const float g = dist.at(r.X, r.Y);
      const float draw = uniformDeviate(c.ran, seed);
      const bool drawn = sym == -1 || (sym == 1 && r.X >= 0.0f && r.Y >= 0.0f);
      if (g * k < draw && drawn) {
        r.Are = 0.0f;
        r.Aim = 0.0f;
        zero[static_cast<size_t>(i - 1)] = 1;
        if (sym == 1) {
          // Its mirror images in the other quadrants go with it.
          Record m;
          mirrors.near(i - 1, [&](int j) {
            if (zero[static_cast<size_t>(j)]) return;
            c.files.read(unit, base + j + 2, m);
            m.Are = 0.0f;
            m.Aim = 0.0f;
            c.files.write(unit, base + j + 2, m);
            zero[static_cast<size_t>(j)] = 1;
          });
        }
      }
      c.files.write(unit, base + i + 1, r);
    }
    // The elements that the compaction keeps.
    const int kept = count - static_cast<int>(std::count(zero.begin(), zero.end(), 1));
    c.io.put("(I5,' Elements in array, OK? ',$)", {kept});
    int ok = 0;
    readYesNo(c.io, ok);
    seed = ok;
    if (ok == 1) break;
    // A refused trial gives every element back its own excitation (a batch
    // with a phase taper or a zero first element is restored as it was).
    for (int i = 1; i <= count; ++i) {
      const auto e = static_cast<size_t>(i - 1);
      c.files.read(unit, base + i + 1, r);
      r.Are = are[e];
      r.Aim = aim[e];
      c.files.write(unit, base + i + 1, r);
      zero[e] = are[e] == 0.0f && aim[e] == 0.0f;
    }
  }

  // Compaction: the elements whose excitation is zero leave the batch, the
  // others move down in their order.
  int last = 0;
  for (int i = 1; i <= count; ++i) {
    if (zero[static_cast<size_t>(i - 1)]) continue;
    ++last;
    if (last == i) continue;
    c.files.read(unit, base + i + 1, r);
    c.files.write(unit, base + last + 1, r);
  }
  count = last;
}

void sampleLinearDistribution(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  c.io.put("(' Enter 1) Taylor Distribution',/,'       2) Cosine**N + Pedestal Distribution ',$)");
  int choice = 0;
  c.io.readChecked(oneOf(choice, {1, 2}, " The distribution must be 1 (Taylor) or 2 (cosine on a pedestal)"), choice);
  float sll = 0.0f, expo = 0.0f, pedDb = 0.0f;
  int nbar = 0;
  if (choice == 1) {
    c.io.put("(' Linear Taylor Distribution Enter Sidelobe dB ',$)");
    c.io.read(sll);
    c.io.put("(' Enter # of First Unchanged Zero of Uniform Distr. ',$)");
    c.io.readChecked(inRange(nbar, 1, kBlockMaxNbar, " The first unchanged zero must be 1 to 34"), nbar);
  } else {
    c.io.put("(' Enter Exponent of Distribution ',$)");
    c.io.read(expo);
    c.io.put("(' Enter Pedestal Level dB ',$)");
    c.io.read(pedDb);
  }
  c.io.put("(' Enter Phi direction of Axis in X-Y Plane ',$)");
  float phiA = 0.0f;
  c.io.read(phiA);
  const float ang = phiA * DEGREE;
  const Vec3 axis{std::cos(ang), std::sin(ang), 0.0f};

  Record r;
  float tmin = 1000000.0f, tmax = -1000000.0f;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    const float t = dot(axis, Vec3{r.X, r.Y, r.Z});
    if (t > tmax) tmax = t;
    if (t < tmin) tmin = t;
  }
  const float centre = (tmax + tmin) / 2.0f;
  const float half = tmax - centre;
  const float f = unitFactor(lengthUnit);
  c.io.put("(' Center location: ',F8.3,'  Radius: ',F8.3,/,' Enter Center, Radius',A4,' ',$)",
           {centre * f, half * f, unitName(lengthUnit)});
  float cen = 0.0f, h = 0.0f;
  c.io.read(cen, h);
  cen = cen / f;
  h = h / f;

  if (choice != 1 && choice != 2) {  // no distribution chosen: its answers are read all the same
    c.io.line(" The distribution must be 1 or 2: batch unchanged");
    return;
  }
  if (!allFinite({ang, cen, h})) {
    c.io.line(" Axis, center or half-length out of range: batch unchanged");
    return;
  }
  if (h == 0.0f) {
    c.io.line(" A half-length of 0: batch unchanged");
    return;
  }
  TaylorBlock P{};
  float p = 0.0f;
  if (choice == 1) {
    if (nbar < 1 || nbar > kBlockMaxNbar) {
      c.io.put("(' The first unchanged zero must be 1 to ',I2,': batch unchanged')", {kBlockMaxNbar});
      return;
    }
    P[1] = static_cast<float>(nbar);
    std::array<float, kBlockMaxNbar> zn{};
    const bool formed = taylorPatternZeros(std::fabs(sll), nbar, zn) && taylorCoefficients(nbar, zn, blockCoefficients(P));
    auto coeffs = blockCoefficients(P).first(static_cast<size_t>(nbar));
    if (!formed || !std::all_of(coeffs.begin(), coeffs.end(), [](float a) { return std::isfinite(a); })) {
      c.io.line(" Sidelobe level out of range: batch unchanged");
      return;
    }
  } else {
    if (!(expo >= 0.0f) || !std::isfinite(expo)) {
      c.io.line(" The exponent must be 0 or above: batch unchanged");
      return;
    }
    p = std::pow(10.0f, -std::fabs(pedDb) / 20.0f);
  }

  const float twoH = 2.0f * h;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    float x = (dot(axis, Vec3{r.X, r.Y, r.Z}) - cen) / twoH;
    if (x > 0.5f) x = 0.5f;
    if (!(x >= -0.5f)) x = -0.5f;
    float w;
    if (choice == 2) {
      // cos(pi/2) in single precision is a hair below 0.
      const float cs = std::max(std::cos(PI * x), 0.0f);
      w = p + (1.0f - p) * std::pow(cs, expo);
    } else {
      P[0] = x;
      w = taylorDistribution(P.data());
    }
    r.Are = w * r.Are;
    r.Aim = w * r.Aim;
    c.files.write(unit, base + i + 1, r);
  }
}

}  // namespace kaldo
