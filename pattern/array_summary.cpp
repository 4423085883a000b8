#include "pattern/array_summary.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kaldo::pattern {

Vec3d pointingOf(const Record& r) { return {r.M[mix(3, 1)], r.M[mix(3, 2)], r.M[mix(3, 3)]}; }

double amplitudeDb(const Record& r) {
  const double a = std::hypot(static_cast<double>(r.Are), static_cast<double>(r.Aim));
  if (a == 0) return -std::numeric_limits<double>::infinity();
  return 20.0 * std::log10(a);
}

double largestDistance(const std::vector<Record>& el) {
  const std::size_t n = el.size();
  if (n < 2) return 0;
  // The square of the distance of two elements, as the pairs are compared.
  auto apart2 = [&](std::size_t m, std::size_t j) {
    const double dx = el[j].X - el[m].X, dy = el[j].Y - el[m].Y, dz = el[j].Z - el[m].Z;
    return dx * dx + dy * dy + dz * dz;
  };
  // A first pair: the two ends of the array along each axis, face diagonal and
  // body diagonal of its box.
  double lo[3], hi[3];
  const double first[3] = {el[0].X, el[0].Y, el[0].Z};
  for (int k = 0; k < 3; ++k) lo[k] = hi[k] = first[k];
  for (const Record& r : el) {
    const double p[3] = {r.X, r.Y, r.Z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  double found = 0;
  for (int a = -1; a <= 1; ++a)
    for (int b = -1; b <= 1; ++b)
      for (int c = -1; c <= 1; ++c) {
        if (a < 0 || (a == 0 && (b < 0 || (b == 0 && c <= 0)))) continue;  // each direction once
        std::size_t low = 0, high = 0;
        double pl = 0, ph = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const double p = a * double{el[i].X} + b * double{el[i].Y} + c * double{el[i].Z};
          if (i == 0 || p < pl) {
            pl = p;
            low = i;
          }
          if (i == 0 || p > ph) {
            ph = p;
            high = i;
          }
        }
        found = std::max(found, apart2(low, high));
      }
  // An element can be farther than that from another only if it is farther
  // from the farthest corner of the box (the bound is widened by a part in a
  // million for the rounding of the coordinates' differences in single
  // precision); the others are passed over, which leaves few on a grid.
  std::vector<double> best(n, 0.0);
  parallelFor(n, n > 2000 ? defaultThreads() : 1, [&](std::size_t i) {
    const std::size_t m = (i % 2 == 0) ? i / 2 : n - 1 - i / 2;
    const double p[3] = {el[m].X, el[m].Y, el[m].Z};
    double bound = 0;
    for (int k = 0; k < 3; ++k) bound += std::max((p[k] - lo[k]) * (p[k] - lo[k]), (hi[k] - p[k]) * (hi[k] - p[k]));
    if (bound * (1 + 1e-6) <= found) return;
    double b = 0;
    for (std::size_t j = m + 1; j < n; ++j) b = std::max(b, apart2(m, j));
    best[m] = b;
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
