#include "pattern/cuts.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <tuple>
#include <limits>

namespace kaldo::pattern {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// sin and cos of an angle in degrees, exact at multiples of 90.
void sinCosDeg(double deg, double& s, double& c) {
  const double r = std::fmod(deg, 360.0);
  const double q = r / 90.0;
  if (q == std::floor(q)) {
    const int k = ((static_cast<int>(q) % 4) + 4) % 4;
    const double sv[4] = {0, 1, 0, -1}, cv[4] = {1, 0, -1, 0};
    s = sv[k];
    c = cv[k];
    return;
  }
  s = std::sin(r * PI / 180);
  c = std::cos(r * PI / 180);
}

double wrap180(double deg) {
  double d = std::fmod(deg + 180.0, 360.0);
  if (d < 0) d += 360.0;
  return d - 180.0;
}

// The array as a cut sees it.  Along a phi cut the phase of an element is
// s sin(theta) + z cos(theta), s its distance along the cut's azimuth, so the
// elements of one pointing group with the same s and z act as one; along a
// conical cut (theta fixed) z cos(theta) is a fixed phase, and the elements of
// a group with the same x and y act as one.  Positions within
// gridTolerance share a place.  A principal cut of an n x n grid sums n
// elements instead of n^2.
PreparedArray collapsedForCut(const PreparedArray& a, const CutPath& path) {
  const std::size_t n = a.size();
  double largest = 0;
  for (std::size_t i = 0; i < n; ++i)
    largest = std::max({largest, std::fabs(double{a.x[i]}), std::fabs(double{a.y[i]}), std::fabs(double{a.z[i]})});
  const double tol = gridTolerance(largest);
  double sf, cf;
  sinCosDeg(path.fixedDeg, sf, cf);
  struct Key {
    std::size_t group;
    long long p, q;
    std::size_t index;
  };
  std::vector<Key> keys;
  keys.reserve(n);
  std::vector<double> along(n), height(n);
  for (std::size_t g = 0; g < a.groups.size(); ++g)
    for (std::size_t i = a.groups[g].begin; i < a.groups[g].end; ++i) {
      const double x = a.x[i], y = a.y[i], z = a.z[i];
      if (path.conical) {
        along[i] = x;
        height[i] = y;
      } else {
        along[i] = x * cf + y * sf;
        height[i] = z;
      }
      keys.push_back({g, std::llround(along[i] / tol), std::llround(height[i] / tol), i});
    }
  std::sort(keys.begin(), keys.end(), [](const Key& l, const Key& r) {
    return std::tie(l.group, l.p, l.q, l.index) < std::tie(r.group, r.p, r.q, r.index);
  });
  PreparedArray c;
  c.pattern = a.pattern;
  c.centre = a.centre;
  c.weightScale = a.weightScale;
  c.sumAbs = a.sumAbs;
  c.sumPower = a.sumPower;
  c.vector = a.vector;  // the groups keep their order, and with it their models and frames
  // (In a conical cut cf is the cosine of its theta.)
  std::vector<std::complex<double>> w;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const Key& key = keys[k];
    const std::size_t i = key.index;
    std::complex<double> wi(a.wr[i], a.wi[i]);
    if (path.conical) wi *= std::polar(1.0, double{a.z[i]} * cf);
    const bool same = k > 0 && keys[k - 1].group == key.group && keys[k - 1].p == key.p && keys[k - 1].q == key.q;
    if (same) {
      w.back() += wi;
      continue;
    }
    if (k == 0 || keys[k - 1].group != key.group) {
      PreparedArray::Group g = a.groups[key.group];
      g.begin = g.end = c.x.size();
      c.groups.push_back(g);
    }
    if (path.conical) {
      c.x.push_back(a.x[i]);
      c.y.push_back(a.y[i]);
      c.z.push_back(0.0f);
    } else {
      c.x.push_back(static_cast<float>(along[i] * cf));
      c.y.push_back(static_cast<float>(along[i] * sf));
      c.z.push_back(a.z[i]);
    }
    w.push_back(wi);
    c.groups.back().end = c.x.size();
  }
  for (const auto& v : w) {
    c.wr.push_back(static_cast<float>(v.real()));
    c.wi.push_back(static_cast<float>(v.imag()));
  }
  return c;
}

struct Cut {
  const PreparedArray& array;
  CutPath path;
  int threads;
  std::vector<double> eval(const std::vector<double>& angles) const {
    Directions d;
    for (double t : angles) d.add(path.direction(t));
    return arrayPower(array, d, threads);
  }
};

constexpr int POINTS = 16;

// Refines extrema of |F|^2 on brackets running from a[i] to b[i] (degrees); sign
// +1 looks for a maximum, -1 for a minimum.  16 points across the bracket find
// the best, then the vertex of the parabola through it and its neighbours is
// tried (their spacing is wide enough for float noise not to move it).  Among equal values the one nearest a[i] is kept.
void refineExtrema(const Cut& cut, std::vector<double> a, std::vector<double> b, int sign, std::vector<double>& theta,
                   std::vector<double>& value) {
  const std::size_t m = a.size();
  theta.assign(m, 0.0);
  value.assign(m, sign > 0 ? -1.0 : std::numeric_limits<double>::infinity());
  if (m == 0) return;
  auto better = [&](double v, double w) { return sign > 0 ? v > w : v < w; };
  std::vector<double> vertex(m, std::numeric_limits<double>::quiet_NaN());
  // A minimum (a null) has no flat top for noise to blur: narrowing further pays.
  const int rounds = sign > 0 ? 1 : 5;
  for (int it = 0; it < rounds; ++it) {
    std::vector<double> t;
    t.reserve(m * POINTS);
    for (std::size_t i = 0; i < m; ++i)
      for (int j = 0; j < POINTS; ++j) t.push_back(a[i] + (b[i] - a[i]) * j / (POINTS - 1));
    const auto p = cut.eval(t);
    for (std::size_t i = 0; i < m; ++i) {
      const double* pi = &p[i * POINTS];
      int best = 0;
      for (int j = 1; j < POINTS; ++j)
        if (better(pi[j], pi[best])) best = j;
      const double c = t[i * POINTS + static_cast<std::size_t>(best)];
      if (better(pi[best], value[i])) {
        value[i] = pi[best];
        theta[i] = c;
      }
      const double step = (b[i] - a[i]) / (POINTS - 1);
      if (best > 0 && best < POINTS - 1) {
        const double lo = pi[best - 1], mid = pi[best], hi = pi[best + 1];
        const double den = lo - 2 * mid + hi;
        if (den != 0) {
          const double shift = 0.5 * step * (lo - hi) / den;
          if (std::fabs(shift) <= std::fabs(step)) vertex[i] = c + shift;
        }
      }
      a[i] = best == 0 ? c : c - step;
      b[i] = best == POINTS - 1 ? c : c + step;
    }
  }
  if (sign > 0) {
    // A maximum: the parabola through three samples h apart puts the top off by
    // a bias of order h^2 (the lobe is not symmetric).  Centred on the first
    // vertex, the vertices from the samples h and 2h either side are taken
    // (4 v(h) - v(2h)) / 3, which leaves the bias of order h^4.
    std::vector<double> t5;
    for (std::size_t i = 0; i < m; ++i) {
      const double centre = std::isfinite(vertex[i]) ? vertex[i] : theta[i];
      for (int j = -2; j <= 2; ++j) t5.push_back(centre + j * 2.0 * (b[i] - a[i]));
    }
    const auto p5 = cut.eval(t5);
    for (std::size_t i = 0; i < m; ++i) {
      const double* q = &p5[5 * i];
      const double h = 2.0 * (b[i] - a[i]), centre = t5[5 * i + 2];
      auto top = [](double lo, double mid, double hi, double spacing) {
        const double den = lo - 2 * mid + hi;
        return den < 0 ? 0.5 * spacing * (lo - hi) / den : std::numeric_limits<double>::quiet_NaN();
      };
      const double shift = (4 * top(q[1], q[2], q[3], h) - top(q[0], q[2], q[4], 2 * h)) / 3;
      if (std::isfinite(shift) && std::fabs(shift) <= std::fabs(h)) vertex[i] = centre + shift;
    }
  }
  std::vector<double> t;
  std::vector<std::size_t> which;
  for (std::size_t i = 0; i < m; ++i)
    if (std::isfinite(vertex[i])) {
      t.push_back(vertex[i]);
      which.push_back(i);
    }
  const auto p = cut.eval(t);
  for (std::size_t k = 0; k < which.size(); ++k) {
    const std::size_t i = which[k];
    // The vertex stands when it is at least as good; near a flat top float noise
    // decides between equal values, and the vertex is the better estimate.
    if (!better(value[i], p[k] * (sign > 0 ? 1 + 1e-6 : 1 - 1e-6)) || p[k] == value[i]) {
      value[i] = sign > 0 ? std::max(value[i], p[k]) : std::min(value[i], p[k]);
      theta[i] = t[k];
    }
  }
}

// Refines crossings of the level on brackets from a[i] (at or above it) to b[i]
// (below it).
std::vector<double> refineCrossings(const Cut& cut, std::vector<double> a, std::vector<double> b, double level) {
  const std::size_t m = a.size();
  std::vector<double> pa(m, level), pb(m, 0.0);
  for (int it = 0; it < 7; ++it) {
    std::vector<double> t;
    for (std::size_t i = 0; i < m; ++i)
      for (int j = 0; j < POINTS; ++j) t.push_back(a[i] + (b[i] - a[i]) * j / (POINTS - 1));
    const auto p = cut.eval(t);
    for (std::size_t i = 0; i < m; ++i) {
      int j = 1;
      while (j < POINTS - 1 && p[i * POINTS + static_cast<std::size_t>(j)] >= level) ++j;
      const double na = t[i * POINTS + static_cast<std::size_t>(j - 1)], nb = t[i * POINTS + static_cast<std::size_t>(j)];
      pa[i] = p[i * POINTS + static_cast<std::size_t>(j - 1)];
      pb[i] = p[i * POINTS + static_cast<std::size_t>(j)];
      a[i] = na;
      b[i] = nb;
    }
  }
  std::vector<double> out(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double f = pa[i] > pb[i] ? std::clamp((pa[i] - level) / (pa[i] - pb[i]), 0.0, 1.0) : 0.5;
    out[i] = a[i] + f * (b[i] - a[i]);
  }
  return out;
}

// Angular distance from a to b going the positive way round, 0..360.
double ccw(double a, double b) {
  double d = std::fmod(b - a, 360.0);
  if (d < 0) d += 360.0;
  return d;
}

}  // namespace

Vec3d cutDirection(double thetaDeg, double phiDeg) {
  double st, ct, sp, cp;
  sinCosDeg(thetaDeg, st, ct);
  sinCosDeg(phiDeg, sp, cp);
  return {st * cp, st * sp, ct};
}

double analysisStep(const PreparedArray& a, const CutPath& path, double stepDeg) {
  // r: the largest rate of change of an element's phase r_n . u along the cut,
  // per radian of the angle.
  double r = 0;
  if (path.conical) {
    double st, ct;
    sinCosDeg(path.fixedDeg, st, ct);
    for (std::size_t i = 0; i < a.size(); ++i)
      r = std::max(r, std::fabs(st) * std::sqrt(static_cast<double>(a.x[i]) * a.x[i] + static_cast<double>(a.y[i]) * a.y[i]));
  } else {
    double sp, cp;
    sinCosDeg(path.fixedDeg, sp, cp);
    for (std::size_t i = 0; i < a.size(); ++i) {
      const double p = a.x[i] * cp + a.y[i] * sp;
      r = std::max(r, std::sqrt(p * p + static_cast<double>(a.z[i]) * a.z[i]));
    }
  }
  // Four samples to the shortest period of |F|^2 along the cut, 2 pi / (2 r).
  const double fine = r > 0 ? 45.0 / r : 360.0;
  // In doubles, held below 2^50 so that a huge array gives a huge count, not an overflow.
  const double user = std::max(1.0, std::round(360.0 / stepDeg));
  const double m = std::clamp(std::ceil((360.0 / user) / fine), 1.0, 1e15 / user);
  return 360.0 / (user * m);
}

CutFigures analyseCut(const PreparedArray& array, const CutPath& path, double stepDeg, int threads) {
  CutFigures f;
  f.path = path;
  f.sidelobeDb = f.beamwidth3dbDeg = f.beamwidthNullDeg = NaN;
  f.halfPowerLeftDeg = f.halfPowerRightDeg = f.nullLeftDeg = f.nullRightDeg = f.sidelobeAngleDeg = NaN;
  f.tenDbLeftDeg = f.tenDbRightDeg = f.beamwidth10dbDeg = NaN;
  f.stepDeg = analysisStep(array, path, stepDeg);
  const PreparedArray few = collapsedForCut(array, path);
  const Cut cut{few.size() < array.size() ? few : array, path, threads};
  const long count = std::lround(360.0 / f.stepDeg);
  const double h = f.stepDeg;
  std::vector<double> thetas(static_cast<std::size_t>(count));
  for (long k = 0; k < count; ++k) thetas[static_cast<std::size_t>(k)] = -180.0 + static_cast<double>(k) * h;
  f.power = cut.eval(thetas);
  const auto& P = f.power;
  const long K = count;
  auto at = [&](long k) { return P[static_cast<std::size_t>(((k % K) + K) % K)]; };
  auto thetaOf = [&](long k) { return -180.0 + static_cast<double>(k) * h; };

  const double pmax = *std::max_element(P.begin(), P.end());
  const double pmin = *std::min_element(P.begin(), P.end());
  if (!(pmax > 0)) return f;
  f.radiates = true;
  const double equal = std::pow(10.0, -0.01 / 10);
  if (pmin >= pmax * equal) {
    f.flat = true;
    f.peakAngleDeg = 0;
    f.peakPower = cut.eval({0.0})[0];
    return f;
  }

  // Lobes: the local maxima of the samples, refined.
  std::vector<long> maxima;
  for (long k = 0; k < K; ++k) {
    const double p = at(k), l = at(k - 1), r = at(k + 1);
    if (p > 0 && p >= l && p > r) maxima.push_back(k);
  }
  // Each lobe's top first from the parabola through its three samples (in the
  // logarithm of the power); the lobes that decide a figure are then refined.
  const std::size_t nm = maxima.size();
  std::vector<double> lt(nm), lp(nm);
  std::vector<bool> refined(nm, false);
  for (std::size_t i = 0; i < nm; ++i) {
    const long k = maxima[i];
    const double p0 = at(k), l = at(k - 1) > 0 ? std::log(at(k - 1)) : std::log(p0) - 50,
                 c = std::log(p0), r = at(k + 1) > 0 ? std::log(at(k + 1)) : std::log(p0) - 50;
    const double den = l - 2 * c + r;
    const double x = den < 0 ? std::clamp(0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
    lt[i] = thetaOf(k) + x * h;
    lp[i] = std::exp(c - 0.25 * (l - r) * x);
  }
  auto refine = [&](const std::vector<std::size_t>& which) {
    std::vector<double> a, b, rt, rp;
    for (std::size_t i : which) {
      a.push_back(thetaOf(maxima[i] - 1));
      b.push_back(thetaOf(maxima[i] + 1));
    }
    refineExtrema(cut, a, b, +1, rt, rp);
    for (std::size_t j = 0; j < which.size(); ++j) {
      lt[which[j]] = rt[j];
      lp[which[j]] = rp[j];
      refined[which[j]] = true;
    }
  };
  {
    double best = 0;
    for (double v : lp) best = std::max(best, v);
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < nm; ++i)
      if (lp[i] >= 0.5 * best) which.push_back(i);
    refine(which);
  }
  double top = 0;
  for (double v : lp) top = std::max(top, v);
  // The main beam: of the beams at the top level the one nearest theta = 0.
  std::size_t main = 0;
  bool have = false;
  for (std::size_t i = 0; i < lp.size(); ++i) {
    if (lp[i] < top * equal) continue;
    if (!have || std::fabs(wrap180(lt[i])) < std::fabs(wrap180(lt[main])) - 1e-9) main = i;
    have = true;
  }
  f.peakAngleDeg = wrap180(lt[main]);
  f.peakPower = lp[main];
  const double peak = f.peakPower;
  const long k0 = maxima[main];

  // First nulls: the first minimum each way from the peak.
  auto walkMin = [&](int dir) {
    long k = k0;
    for (long s = 0; s < K; ++s) {
      if (at(k + dir) < at(k)) k += dir;
      else break;
    }
    return k;
  };
  const long kl = walkMin(-1), kr = walkMin(+1);
  const bool lobeBounded = ccw(thetaOf(kl), thetaOf(kr)) > 0 && (kr - kl) < K;
  if (lobeBounded) {
    std::vector<double> nt, nv;
    refineExtrema(cut, {thetaOf(kl + 1), thetaOf(kr - 1)}, {thetaOf(kl - 1), thetaOf(kr + 1)}, -1, nt, nv);
    f.nullLeftDeg = wrap180(nt[0]);
    f.nullRightDeg = wrap180(nt[1]);
    f.beamwidthNullDeg = ccw(f.nullLeftDeg, f.nullRightDeg);
  }

  // The -3 dB and -10 dB points: the first samples below the level each way,
  // the crossing then refined between them.
  auto widthAt = [&](double fraction, double& left, double& right, double& width) {
    const double level = fraction * peak;
    auto walkBelow = [&](int dir, long& k) {
      for (long s = 1; s <= K / 2; ++s)
        if (at(k0 + dir * s) < level) {
          k = k0 + dir * s;
          return true;
        }
      return false;
    };
    long l = 0, r = 0;
    if (walkBelow(-1, l) && walkBelow(+1, r)) {
      const auto c = refineCrossings(cut, {thetaOf(l + 1), thetaOf(r - 1)}, {thetaOf(l), thetaOf(r)}, level);
      left = wrap180(c[0]);
      right = wrap180(c[1]);
      width = ccw(left, right);
    }
  };
  widthAt(0.5, f.halfPowerLeftDeg, f.halfPowerRightDeg, f.beamwidth3dbDeg);
  widthAt(0.1, f.tenDbLeftDeg, f.tenDbRightDeg, f.beamwidth10dbDeg);

  // Sidelobes: the other lobes outside the main lobe; equal beams apart.  Those
  // within 3 dB of the highest are refined; the levels of the others are the
  // estimates from their samples.
  auto outside = [&](std::size_t i) {
    return i != main && lp[i] < top * equal && !(lobeBounded && ccw(f.nullLeftDeg, wrap180(lt[i])) < f.beamwidthNullDeg);
  };
  {
    double best = 0;
    for (std::size_t i = 0; i < nm; ++i)
      if (outside(i)) best = std::max(best, lp[i]);
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < nm; ++i)
      if (outside(i) && !refined[i] && lp[i] >= 0.5 * best) which.push_back(i);
    refine(which);
  }
  double worst = 0;
  for (std::size_t i = 0; i < lp.size(); ++i) {
    if (i == main) continue;
    const double th = wrap180(lt[i]);
    if (lp[i] >= top * equal) {
      f.equalBeamsDeg.push_back(th);
      continue;
    }
    if (lobeBounded && ccw(f.nullLeftDeg, th) < f.beamwidthNullDeg) continue;
    const double db = 10 * std::log10(lp[i] / peak);
    f.sidelobes.push_back({th, db});
    // Of sidelobes at one level (the mirror images behind a flat array, say) the
    // one nearest the peak is reported.
    const double from = std::fabs(wrap180(th - f.peakAngleDeg));
    const bool higher = lp[i] > worst * (1 + 1e-4);
    // (distances within 1e-3 degree are equal: the lower angle stays).
    const bool level =
        lp[i] >= worst * (1 - 1e-4) && from < std::fabs(wrap180(f.sidelobeAngleDeg - f.peakAngleDeg)) - 1e-3;
    if (higher || level) {
      worst = std::max(worst, lp[i]);
      f.sidelobeDb = db;
      f.sidelobeAngleDeg = th;
    }
  }
  std::sort(f.sidelobes.begin(), f.sidelobes.end(), [](const Lobe& p, const Lobe& q) { return p.angleDeg < q.angleDeg; });
  std::sort(f.equalBeamsDeg.begin(), f.equalBeamsDeg.end());
  return f;
}

}  // namespace kaldo::pattern
