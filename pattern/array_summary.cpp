#include "pattern/array_summary.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace kaldo::pattern {

Vec3d pointingOf(const Record& r) { return {r.M[mix(3, 1)], r.M[mix(3, 2)], r.M[mix(3, 3)]}; }

double amplitudeDb(const Record& r) {
  const double a = std::hypot(static_cast<double>(r.Are), static_cast<double>(r.Aim));
  if (a == 0) return -std::numeric_limits<double>::infinity();
  return 20.0 * std::log10(a);
}

namespace {

// Positions, each coordinate as stored, in an order of their own.
struct Points {
  std::vector<float> x, y, z;
  // The squared distance between points a and b; each difference of
  // coordinates is that of the stored values, in single precision.
  double squaredDistance(std::size_t a, std::size_t b) const {
    const double dx = x[b] - x[a], dy = y[b] - y[a], dz = z[b] - z[a];
    return dx * dx + dy * dy + dz * dz;
  }
};

}  // namespace

// Two elements can be no farther apart than their distances from the centroid
// together: the pairs are taken in falling order of those distances, and only
// those that could beat a distance already found (the farthest element from
// the element farthest out) are measured.  Most shapes need a few thousand
// pairs of the 5 * 10^8 of 32767 elements; a sphere needs them all.  Every
// pair measured is measured as before, so the result is the largest of all.
double largestDistance(const std::vector<Record>& el) {
  const std::size_t n = el.size();
  if (n < 2) return 0;
  double centre[3] = {0, 0, 0};
  for (const Record& r : el) {
    centre[0] += r.X;
    centre[1] += r.Y;
    centre[2] += r.Z;
  }
  for (double& c : centre) c /= static_cast<double>(n);
  std::vector<double> reach(n);  // from the centroid
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    reach[i] = std::hypot(el[i].X - centre[0], el[i].Y - centre[1], el[i].Z - centre[2]);
    order[i] = i;
  }
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return reach[a] != reach[b] ? reach[a] > reach[b] : a < b; });
  Points p;
  std::vector<double> radius(n);
  for (std::size_t i : order) {
    p.x.push_back(el[i].X);
    p.y.push_back(el[i].Y);
    p.z.push_back(el[i].Z);
    radius[p.x.size() - 1] = reach[i];
  }
  // A distance found: from the element farthest out to the element farthest
  // from it, and from that one to the element farthest from it in turn.
  auto farthestFrom = [&](std::size_t from) {
    std::size_t best = from;
    double d = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double dj = p.squaredDistance(from, j);
      if (dj > d) d = dj, best = j;
    }
    return std::pair<std::size_t, double>(best, d);
  };
  const auto first = farthestFrom(0);
  const double found = std::max(first.second, farthestFrom(first.first).second);
  // The differences of coordinates are rounded to single precision: a pair is
  // left out only when it falls short by far more than that.
  const double bound = std::sqrt(found) / (1 + 1e-5);
  std::vector<double> best(n, 0.0);
  parallelFor(n, n > 2000 ? defaultThreads() : 1, [&](std::size_t a) {
    // The radii fall: the elements that could beat it with element a come first.
    const auto end = std::partition_point(radius.begin() + static_cast<std::ptrdiff_t>(a) + 1, radius.end(),
                                          [&](double r) { return radius[a] + r >= bound; });
    const std::size_t last = static_cast<std::size_t>(end - radius.begin());
    double b = 0;
    for (std::size_t j = a + 1; j < last; ++j) b = std::max(b, p.squaredDistance(a, j));
    best[a] = b;
  });
  double b = found;
  for (double v : best) b = std::max(b, v);
  return std::sqrt(b);
}

TaperFigures taperOf(const std::vector<Record>& elements) {
  TaperFigures t;
  double sum = 0, sumSquares = 0;
  for (const auto& r : elements) {
    const double a = std::hypot(static_cast<double>(r.Are), static_cast<double>(r.Aim));
    if (a == 0) continue;
    sum += a;
    sumSquares += a * a;
    ++t.radiating;
  }
  if (t.radiating == 0) return t;
  // Magnitudes are single precision: their squares and sums stay well inside a double.
  t.efficiency = sum * sum / (t.radiating * sumSquares);
  t.lossDb = -10 * std::log10(t.efficiency);
  return t;
}

ArraySummary summariseArray(const std::vector<Record>& el) {
  ArraySummary s;
  for (int a = 0; a < 3; ++a) {
    double lo = 1e300, hi = -1e300;
    for (const auto& r : el) {
      const double c = a == 0 ? r.X : a == 1 ? r.Y : r.Z;
      lo = std::min(lo, c);
      hi = std::max(hi, c);
    }
    s.lo[a] = lo;
    s.hi[a] = hi;
  }
  s.largestDistance = largestDistance(el);
  double lo = 1e300, hi = -1e300;
  for (const auto& r : el) {
    const double db = amplitudeDb(r);
    if (std::isinf(db)) {
      ++s.zeroExcitations;
      continue;
    }
    lo = std::min(lo, db);
    hi = std::max(hi, db);
  }
  s.lowestDb = lo;
  s.highestDb = hi;
  // The pointing spread: the widest angle between element 1's direction and another's.
  const Vec3d p0 = pointingOf(el[0]);
  double worst = 1;
  for (const auto& r : el) {
    const Vec3d p = pointingOf(r);
    const double n0 = std::sqrt(p0.x * p0.x + p0.y * p0.y + p0.z * p0.z), n1 = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    worst = std::min(worst, (p.x * p0.x + p.y * p0.y + p.z * p0.z) / (n0 * n1));
  }
  s.pointing = p0;
  s.pointingSpreadDeg = std::acos(std::clamp(worst, -1.0, 1.0)) * 180 / (TWO_PI / 2);
  s.pointingThetaDeg = std::acos(std::clamp(p0.z, -1.0, 1.0)) * 360 / TWO_PI;
  s.pointingPhiDeg = std::atan2(p0.y, p0.x) * 360 / TWO_PI;
  return s;
}

}  // namespace kaldo::pattern
