#include "pattern/directivity.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>

#include "numeric/chirp_z.hpp"
#include "pattern/polarisation.hpp"

namespace kaldo::pattern {

namespace {

Vec3d normalised(const Vec3d& v) {
  const double r = std::sqrt(dot(v, v));
  return {v.x / r, v.y / r, v.z / r};
}

Vec3d cross(const Vec3d& a, const Vec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Two unit vectors completing axis to a right-handed frame.
void frameOf(const Vec3d& axis, Vec3d& e1, Vec3d& e2) {
  const Vec3d t = std::fabs(axis.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
  e1 = normalised(cross(t, axis));
  e2 = cross(axis, e1);
}

// How the rings of the rule cover the sphere.
enum class Cover {
  Full,    // all nodes of the rule on [-1, 1]
  Mirror,  // the nodes with cos(theta) >= 0, the pattern being the same in the mirror direction
  Upper    // a rule on [0, 1]: nothing is radiated into the lower half
};

struct Plan {
  Vec3d axis, e1, e2;
  Cover cover = Cover::Full;
  double mirrorFactor = 1;  // weight of a mirrored ring's image
  int nodes = 0;            // nodes of the rule on its interval
  double rho = 0;           // largest distance of an element from the axis
  bool symmetric = false;   // |F| does not depend on the azimuth about the axis
  double cost = 0;          // directions to sample
  int ringCap = 16777216;   // the most directions on one ring
};

double margin(double x) { return 4.0 * std::cbrt(x) + 8.0; }

// A count worked out in doubles, as an int: at most 2^24, whatever size of
// array (or NaN) it came from; the budget then thins it further.
constexpr int MAX_RULE_NODES = 8192;

int cappedCount(double v) { return v >= 16777216.0 ? 16777216 : (v >= 1 ? static_cast<int>(v) : 1); }

int ringCount(const Plan& p, double sinTheta, int minimum) {
  if (p.symmetric) return 1;
  const double x = 2.0 * p.rho * sinTheta;
  return std::max(minimum, std::min(p.ringCap, cappedCount(std::ceil(x + margin(x)))));
}

void ruleOf(const Plan& p, std::vector<double>& mu, std::vector<double>& w, int threads) {
  std::vector<double> nodes, weights;
  gaussLegendre(p.nodes, nodes, weights, threads);
  mu.clear();
  w.clear();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    switch (p.cover) {
      case Cover::Full:
        mu.push_back(nodes[i]);
        w.push_back(weights[i]);
        break;
      case Cover::Mirror:
        if (nodes[i] < 0) break;
        mu.push_back(nodes[i]);
        // A node at the equator is its own image.
        w.push_back(nodes[i] == 0 ? weights[i] : weights[i] * p.mirrorFactor);
        break;
      case Cover::Upper:
        mu.push_back(0.5 * (nodes[i] + 1));
        w.push_back(0.5 * weights[i]);
        break;
    }
  }
}

int minimumRing(const PreparedArray& a) { return a.pattern.isotropic ? 8 : 64; }

}  // namespace

double latticePairSum(const PlanarGrid& g, int threads) {
  // The weights on the lattice, padded to twice their extent (a power of two
  // each way) so that the circular autocorrelation is the plain one.
  const long kx = g.ix.back() + 1, ky = g.iy.back() + 1;
  std::size_t px = 1, py = 1;
  while (px < static_cast<std::size_t>(2 * kx)) px *= 2;
  while (py < static_cast<std::size_t>(2 * ky)) py *= 2;
  if (px * py > LAG_GRID_LIMIT) return std::numeric_limits<double>::quiet_NaN();
  using C = std::complex<double>;
  std::vector<C> grid(px * py);
  for (std::size_t k = 0; k < g.ny(); ++k)
    for (std::size_t i = 0; i < g.nx(); ++i)
      grid[static_cast<std::size_t>(g.iy[k]) * px + static_cast<std::size_t>(g.ix[i])] = C(g.weights[0][k * g.nx() + i]);
  auto transform = [&](bool inverse) {
    parallelFor(py, threads, [&](std::size_t r) {
      std::vector<C> row(grid.begin() + static_cast<std::ptrdiff_t>(r * px), grid.begin() + static_cast<std::ptrdiff_t>((r + 1) * px));
      fourierTransform(row, inverse);
      std::copy(row.begin(), row.end(), grid.begin() + static_cast<std::ptrdiff_t>(r * px));
    });
    parallelFor(px, threads, [&](std::size_t c) {
      std::vector<C> col(py);
      for (std::size_t r = 0; r < py; ++r) col[r] = grid[r * px + c];
      fourierTransform(col, inverse);
      for (std::size_t r = 0; r < py; ++r) grid[r * px + c] = col[r];
    });
  };
  transform(false);
  for (C& v : grid) v = std::norm(v);
  transform(true);
  // R(a, b) / (px py) at lag (a dx, b dy), against sin(rho) / rho.
  std::vector<double> rows(py);
  parallelFor(py, threads, [&](std::size_t r) {
    const long b = r < py / 2 ? static_cast<long>(r) : static_cast<long>(r) - static_cast<long>(py);
    double sum = 0;
    for (std::size_t c = 0; c < px; ++c) {
      const long lag = c < px / 2 ? static_cast<long>(c) : static_cast<long>(c) - static_cast<long>(px);
      const double rho = std::hypot(static_cast<double>(lag) * g.dx, static_cast<double>(b) * g.dy);
      sum += grid[r * px + c].real() * (rho < 1e-9 ? 1.0 : std::sin(rho) / rho);
    }
    rows[r] = sum;
  });
  double total = 0;
  for (double v : rows) total += v;
  return total / static_cast<double>(px * py);
}

std::vector<Vec3d> gridPeakCandidates(const PreparedArray& a, std::size_t count, int threads, double& spacing) {
  // |F|^2 holds no frequency in u above twice the largest |x| (in v, |y|):
  // samples pi / (2 L) apart see every lobe.
  double lx = 0, ly = 0;
  for (float v : a.grid.xs) lx = std::max(lx, std::fabs(double{v}));
  for (float v : a.grid.ys) ly = std::max(ly, std::fabs(double{v}));
  auto samples = [](double l) {
    const double m = std::ceil(2.0 / (PI / (2 * std::max(l, 1.0))));
    return static_cast<std::size_t>(std::clamp(m, 16.0, 2048.0));
  };
  const std::size_t mu = samples(lx), mv = samples(ly);
  spacing = std::max(2.0 / static_cast<double>(mu), 2.0 / static_cast<double>(mv));
  std::vector<double> us(mu), vs(mv);
  for (std::size_t i = 0; i < mu; ++i) us[i] = -1 + (static_cast<double>(i) + 0.5) * 2 / static_cast<double>(mu);
  for (std::size_t j = 0; j < mv; ++j) vs[j] = -1 + (static_cast<double>(j) + 0.5) * 2 / static_cast<double>(mv);
  struct Peak {
    double power;
    Vec3d u;
  };
  std::vector<Peak> peaks;
  std::vector<std::complex<double>> f(mu * mv);
  // Isotropic elements in a plane radiate alike on both sides: the front serves.
  for (int side : a.pattern.isotropic ? std::vector<int>{1} : std::vector<int>{1, -1}) {
    gridFieldUV(a.grid, a.pattern.isotropic, a.pattern.q, us, vs, side, f.data(), threads);
    auto at = [&](long i, long j) {
      if (i < 0 || j < 0 || i >= static_cast<long>(mu) || j >= static_cast<long>(mv)) return -1.0;
      return std::norm(f[static_cast<std::size_t>(j) * mu + static_cast<std::size_t>(i)]);
    };
    for (long j = 0; j < static_cast<long>(mv); ++j)
      for (long i = 0; i < static_cast<long>(mu); ++i) {
        const double c = at(i, j);
        if (!(c > 0)) continue;
        bool top = true;
        for (long dj = -1; dj <= 1 && top; ++dj)
          for (long di = -1; di <= 1 && top; ++di)
            if ((di || dj) && (at(i + di, j + dj) > c || (at(i + di, j + dj) == c && (dj < 0 || (dj == 0 && di < 0)))))
              top = false;
        if (!top) continue;
        const double u = us[static_cast<std::size_t>(i)], v = vs[static_cast<std::size_t>(j)];
        peaks.push_back({c, {u, v, side * std::sqrt(std::max(0.0, 1 - u * u - v * v))}});
      }
  }
  std::sort(peaks.begin(), peaks.end(), [](const Peak& l, const Peak& r) { return l.power > r.power; });
  // A lobe's top is at most about 1 dB above its best sample on this grid:
  // samples 6 dB below the best cannot be the highest peak's.
  std::vector<Vec3d> out;
  for (std::size_t k = 0; k < peaks.size() && k < count && peaks[k].power >= 0.25 * peaks[0].power; ++k)
    out.push_back(peaks[k].u);
  return out;
}

void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights, int threads) {
  nodes.assign(static_cast<std::size_t>(n), 0.0);
  weights.assign(static_cast<std::size_t>(n), 0.0);
  const std::size_t half = static_cast<std::size_t>((n + 1) / 2);
  const double dn = n;
  parallelFor(half, n > 2000 ? threads : 1, [&](std::size_t i) {
    // Newton's method on P_n from the asymptotic position of the root.
    const double k = static_cast<double>(i) + 1;
    double x = (1 - (dn - 1) / (8 * dn * dn * dn)) * std::cos(PI * (4 * k - 1) / (4 * dn + 2));
    double dp = 1;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1, p1 = x;
      for (int j = 2; j <= n; ++j) {
        const double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
        p0 = p1;
        p1 = p2;
      }
      const double pn = n == 0 ? 1 : (n == 1 ? x : p1);
      const double pm = n == 1 ? 1 : p0;
      dp = dn * (x * pn - pm) / (x * x - 1);
      const double dx = pn / dp;
      x -= dx;
      if (std::fabs(dx) < 1e-15) break;
    }
    {
      double p0 = 1, p1 = x;
      for (int j = 2; j <= n; ++j) {
        const double p2 = ((2 * j - 1) * x * p1 - (j - 1) * p0) / j;
        p0 = p1;
        p1 = p2;
      }
      dp = dn * (x * (n == 1 ? x : p1) - (n == 1 ? 1 : p0)) / (x * x - 1);
    }
    const double w = 2 / ((1 - x * x) * dp * dp);
    const std::size_t hi = static_cast<std::size_t>(n) - 1 - i;
    // Ascending order: the largest root first found goes last.
    nodes[hi] = x;
    nodes[i] = -x;
    weights[hi] = weights[i] = w;
    if (hi == i) nodes[i] = 0;
  });
}

void refinePeaks(const PreparedArray& a, std::vector<Vec3d>& dirs, std::vector<double>& power, double step,
                 int threads) {
  const std::size_t m = dirs.size();
  if (m == 0) return;
  // Each round evaluates a 5 x 5 grid in the tangent plane about every
  // candidate, moves to the best point and halves the step.
  std::vector<double> h(m, step);
  Directions d;
  for (std::size_t i = 0; i < m; ++i) d.add(dirs[i]);
  power = arrayPower(a, d, threads);
  while (true) {
    double largest = 0;
    for (double v : h) largest = std::max(largest, v);
    if (largest < 2e-8) break;
    d.clear();
    std::vector<Vec3d> pts;
    for (std::size_t i = 0; i < m; ++i) {
      Vec3d e1, e2;
      frameOf(dirs[i], e1, e2);
      for (int p = -2; p <= 2; ++p)
        for (int q = -2; q <= 2; ++q) {
          const Vec3d v = normalised({dirs[i].x + h[i] * (p * e1.x + q * e2.x), dirs[i].y + h[i] * (p * e1.y + q * e2.y),
                                      dirs[i].z + h[i] * (p * e1.z + q * e2.z)});
          pts.push_back(v);
          d.add(v);
        }
    }
    const auto pw = arrayPower(a, d, threads);
    for (std::size_t i = 0; i < m; ++i) {
      std::size_t best = 25 * i + 12;  // the centre
      for (std::size_t j = 25 * i; j < 25 * i + 25; ++j)
        if (pw[j] > pw[best]) best = j;
      if (pw[best] >= power[i]) {
        dirs[i] = pts[best];
        power[i] = pw[best];
      }
      h[i] *= 0.5;
    }
  }
  // Near the top |F|^2 is too flat for float noise to leave the last steps
  // meaningful: along two tangent directions, the parabolas through points h
  // and 2h away (h an eighth of the first step, far enough for the noise not
  // to move them much) place the top, their bias of order h^2 taken out as
  // (4 v(h) - v(2h)) / 3.
  const double hh = step / 8;
  d.clear();
  std::vector<Vec3d> e1s(m), e2s(m);
  constexpr int OFFSETS[4] = {-2, -1, 1, 2};
  for (std::size_t i = 0; i < m; ++i) {
    frameOf(dirs[i], e1s[i], e2s[i]);
    for (int k = 0; k < 2; ++k) {
      const Vec3d& e = k == 0 ? e1s[i] : e2s[i];
      for (int j : OFFSETS) d.add(normalised({dirs[i].x + j * hh * e.x, dirs[i].y + j * hh * e.y, dirs[i].z + j * hh * e.z}));
    }
  }
  const auto side = arrayPower(a, d, threads);
  Directions v;
  std::vector<Vec3d> tops(m);
  auto vertex = [](double lo, double mid, double hi, double spacing) {
    const double den = lo - 2 * mid + hi;
    return den < 0 ? 0.5 * spacing * (lo - hi) / den : std::numeric_limits<double>::quiet_NaN();
  };
  for (std::size_t i = 0; i < m; ++i) {
    double shift[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const double* q = &side[8 * i + 4 * static_cast<std::size_t>(k)];
      const double t = (4 * vertex(q[1], power[i], q[2], hh) - vertex(q[0], power[i], q[3], 2 * hh)) / 3;
      if (std::isfinite(t)) shift[k] = std::clamp(t, -hh, hh);
    }
    tops[i] = normalised({dirs[i].x + shift[0] * e1s[i].x + shift[1] * e2s[i].x,
                          dirs[i].y + shift[0] * e1s[i].y + shift[1] * e2s[i].y,
                          dirs[i].z + shift[0] * e1s[i].z + shift[1] * e2s[i].z});
    v.add(tops[i]);
  }
  const auto pv = arrayPower(a, v, threads);
  for (std::size_t i = 0; i < m; ++i)
    if (pv[i] >= power[i] * (1 - 1e-6)) {
      dirs[i] = tops[i];
      power[i] = std::max(power[i], pv[i]);
    }
}

SphereRule sphereRule(const PreparedArray& a, double budget, int threads) {
  SphereRule res;
  const std::size_t n = a.size();
  if (n == 0) return res;

  // Candidate polar axes: the coordinate axes and, when every element points the
  // same way and has an element pattern, that direction.
  std::vector<Vec3d> axes = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
  // (Polarised elements that radiate behind their pointing direction leave
  // no half of the sphere dark.)
  const bool onePointing = !a.pattern.isotropic && a.groups.size() == 1 && (!a.vector || a.vector->frontOnly);
  if (onePointing) axes.insert(axes.begin(), normalised({a.groups[0].px, a.groups[0].py, a.groups[0].pz}));
  double rmax = 0;
  for (std::size_t i = 0; i < n; ++i)
    rmax = std::max(rmax, std::sqrt(static_cast<double>(a.x[i]) * a.x[i] + static_cast<double>(a.y[i]) * a.y[i] +
                                    static_cast<double>(a.z[i]) * a.z[i]));
  const double degree = 2 * rmax;
  const int ringMin = minimumRing(a);
  const int nodeMin = a.pattern.isotropic ? 16 : 96;
  const double extraDegree = a.vector ? 2 * a.vector->degree : a.pattern.isotropic ? 0 : 2 * a.pattern.q;

  Plan best;
  best.cost = -1;
  for (const Vec3d& axis : axes) {
    Plan p;
    p.axis = axis;
    frameOf(axis, p.e1, p.e2);
    double lo = 1e300, hi = -1e300;
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3d r{a.x[i], a.y[i], a.z[i]};
      const double along = dot(r, axis);
      lo = std::min(lo, along);
      hi = std::max(hi, along);
      p.rho = std::max(p.rho, std::sqrt(std::max(0.0, dot(r, r) - along * along)));
    }
    const bool flat = hi - lo < 1e-4;
    p.symmetric = a.pattern.isotropic && p.rho < 1e-4;
    const bool pointingAxis = onePointing && &axis == &axes[0];
    const int full = std::max(nodeMin, cappedCount(std::ceil((degree + extraDegree + margin(degree) + 1) / 2)));
    if (pointingAxis && flat) {
      p.cover = Cover::Mirror;
      p.mirrorFactor = 1;
      p.nodes = full;
    } else if (pointingAxis) {
      p.cover = Cover::Upper;
      p.nodes = full;
    } else if (flat && a.pattern.isotropic) {
      p.cover = Cover::Mirror;
      p.mirrorFactor = 2;
      p.nodes = full;
    } else {
      p.cover = Cover::Full;
      p.nodes = full;
    }
    // Cost: rings times their azimuth counts, the rings being spread evenly in
    // polar angle on average.
    const double rings = p.cover == Cover::Mirror ? 0.5 * p.nodes : p.nodes;
    const double span = p.cover == Cover::Full ? PI : PI / 2;
    double c = 0;
    const int steps = 64;
    for (int s = 0; s < steps; ++s) c += ringCount(p, std::sin(span * (s + 0.5) / steps), ringMin);
    p.cost = rings * c / steps;
    if (best.cost < 0 || p.cost < best.cost) best = p;
  }

  // Past the budget (elements x directions, and MAX_SPHERE_DIRECTIONS
  // directions) the sampling is thinned evenly in both directions.
  budget = std::min(budget, MAX_SPHERE_DIRECTIONS * static_cast<double>(n));
  if (best.cost * static_cast<double>(n) > budget) {
    // For isotropic elements the mean then comes from the pair sum and the
    // samples only seed the search for the peak: fewer do.
    const double target = a.pattern.isotropic ? budget / 5 : budget;
    const double scale = std::sqrt(target / (best.cost * static_cast<double>(n)));
    best.nodes = std::max(nodeMin, cappedCount(best.nodes * scale));
    best.rho *= scale;
    // However far apart the elements, no ring takes more than its share.
    const double rings = best.cover == Cover::Mirror ? 0.5 * best.nodes : best.nodes;
    best.ringCap = std::max(ringMin, cappedCount(target / static_cast<double>(n) / rings));
    res.approximate = true;
  }

  // The rule's nodes take work growing as their square to find: held to
  // MAX_RULE_NODES, past which the result is approximate (for isotropic
  // elements the mean then comes from the pair sum, exact).
  if (best.nodes > MAX_RULE_NODES) {
    best.nodes = MAX_RULE_NODES;
    res.approximate = true;
  }
  std::vector<double> mu, w;
  ruleOf(best, mu, w, threads);
  Directions& dirs = res.dirs;
  std::vector<double>& weight = res.weights;
  for (std::size_t i = 0; i < mu.size(); ++i) {
    const double s = std::sqrt(std::max(0.0, 1 - mu[i] * mu[i]));
    const int m = ringCount(best, s, ringMin);
    for (int j = 0; j < m; ++j) {
      const double ph = 2 * PI * j / m;
      const double cx = s * std::cos(ph), cy = s * std::sin(ph);
      dirs.add({cx * best.e1.x + cy * best.e2.x + mu[i] * best.axis.x, cx * best.e1.y + cy * best.e2.y + mu[i] * best.axis.y,
                cx * best.e1.z + cy * best.e2.z + mu[i] * best.axis.z});
      weight.push_back(w[i] * 2 * PI / m);
    }
  }
  res.spacing = PI / std::max(1, best.nodes);
  return res;
}

namespace {

// The peak and the directivity from the candidates refined: the first of
// those within 1e-5 of the highest (the extra directions come first, so that
// among equal maxima one of them is reported).
void peakOf(const PreparedArray& a, std::vector<Vec3d>& cand, double spacing, int threads, DirectivityResult& res) {
  std::vector<double> cp;
  refinePeaks(a, cand, cp, spacing, threads);
  double highest = 0;
  for (double v : cp) highest = std::max(highest, v);
  std::size_t bi = 0;
  while (bi + 1 < cand.size() && cp[bi] < highest * (1 - 1e-5)) ++bi;
  if (cand.empty() || !(cp[bi] > 0) || !(res.meanPower > 0)) {
    res.radiates = false;
    return;
  }
  res.peak = cand[bi];
  res.peakPower = cp[bi];
  res.dbi = 10 * std::log10(res.peakPower / res.meanPower);
}

// The most pointing groups whose pairs are integrated lune by lune.
constexpr std::size_t MAX_LUNE_GROUPS = 48;

// The quintic smooth step on [0, 1] and its derivative: flat to second order
// at both ends, so that an integrand vanishing there as a power of the
// distance, however small the power, becomes one that Gauss-Legendre nodes in
// the new variable integrate to high order.
double smoothStep(double t) { return t * t * t * (10 + t * (6 * t - 15)); }
double smoothStepSlope(double t) { return 30 * t * t * (1 - t) * (1 - t); }

// (1 / 4 pi) times the integral of |F|^2 for cos^Q elements pointing in a few
// different ways, pair of pointing groups by pair.  Groups a and b both
// radiate only on the lune where p_a . u > 0 and p_b . u > 0; about the axis
// c = p_a x p_b, with p_a and p_b on its equator at azimuths 0 and phiB, the
// lune is bounded by the meridians phiB - pi/2 and pi/2, and F_a F_b* there is
// sin(theta)^2Q cos(phi)^Q cos(phi - phiB)^Q times a function as smooth as the
// array factors.  The kinks at the horizons, where a rule over the whole sphere
// converges slowly, are then the ends of the two variables, taken out by the
// smooth step.  NaN when the groups are too many or the lunes would take more
// than the budget of elements x directions.
double luneMeanPower(const PreparedArray& a, double budget, int threads, std::size_t& directions) {
  const std::size_t groups = a.groups.size();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (a.pattern.isotropic || a.vector || a.onGrid() || groups < 2 || groups > MAX_LUNE_GROUPS) return nan;
  std::vector<double> reach(groups, 0.0);
  std::vector<Vec3d> pointing(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    const auto& run = a.groups[g];
    pointing[g] = normalised({run.px, run.py, run.pz});
    for (std::size_t i = run.begin; i < run.end; ++i)
      reach[g] = std::max(reach[g], std::sqrt(double{a.x[i]} * a.x[i] + double{a.y[i]} * a.y[i] + double{a.z[i]} * a.z[i]));
  }
  struct Lune {
    std::size_t a, b;
    Vec3d axis, e1, e2;
    double lo, hi;
    int nt, np;
  };
  // Gauss-Legendre nodes on [0, 1] in the smooth step's variable for a phase
  // that turns through up to `turn` radians over the interval.
  auto nodesFor = [](double turn) {
    const double v = std::ceil(0.5 * (1.875 * 0.5 * turn + margin(turn)) + 24);
    return !(v <= 65536) ? 65536 : std::max(48, static_cast<int>(v));
  };
  std::vector<Lune> lunes;
  double cost = 0, most = 0;
  for (std::size_t i = 0; i < groups; ++i)
    for (std::size_t j = i; j < groups; ++j) {
      const Vec3d& pa = pointing[i];
      const Vec3d& pb = pointing[j];
      Vec3d c = cross(pa, pb);
      if (dot(c, c) < 1e-18) {
        if (dot(pa, pb) < 0) continue;  // back to back: no direction sees both
        c = cross(pa, std::fabs(pa.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0});
      }
      Lune l{i, j, normalised(c), pa, {}, 0, 0, 0, 0};
      l.e2 = normalised(cross(l.axis, l.e1));
      const double phiB = std::atan2(dot(pb, l.e2), dot(pb, l.e1));
      l.lo = std::max(-PI / 2, phiB - PI / 2);
      l.hi = std::min(PI / 2, phiB + PI / 2);
      if (!(l.hi > l.lo)) continue;
      const double d = reach[i] + reach[j];
      l.nt = nodesFor(PI * d);
      l.np = nodesFor((l.hi - l.lo) * d);
      const double m = static_cast<double>(l.nt) * l.np;
      most = std::max(most, m);
      cost += m * static_cast<double>(a.groups[i].end - a.groups[i].begin + (i == j ? 0 : a.groups[j].end - a.groups[j].begin));
      lunes.push_back(l);
    }
  if (cost > budget || most > MAX_SPHERE_DIRECTIONS) return nan;
  // One piece of work per lune, writing its own sum, its rings added in
  // their order; the lunes' sums are added in theirs.
  directions = 0;
  for (const Lune& l : lunes) directions += static_cast<std::size_t>(l.nt) * static_cast<std::size_t>(l.np);
  std::vector<double> sums(lunes.size(), 0.0);
  parallelFor(lunes.size(), threads, [&](std::size_t k) {
    const Lune& l = lunes[k];
    std::vector<double> tn, tw, pn, pw;
    gaussLegendre(l.nt, tn, tw, 1);
    gaussLegendre(l.np, pn, pw, 1);
    const std::size_t np = static_cast<std::size_t>(l.np);
    std::vector<double> cp(np), sp(np), wp(np), ar(np), ai(np), br(np), bi(np);
    for (std::size_t ip = 0; ip < np; ++ip) {
      const double sv = 0.5 * (pn[ip] + 1);
      const double phi = l.lo + (l.hi - l.lo) * smoothStep(sv);
      wp[ip] = 0.5 * pw[ip] * (l.hi - l.lo) * smoothStepSlope(sv);
      cp[ip] = std::cos(phi);
      sp[ip] = std::sin(phi);
    }
    std::vector<float> ux(np), uy(np), uz(np);
    kernels::ElementSet set = a.elementSet();
    set.runCount = 1;
    double lune = 0;
    for (std::size_t it = 0; it < static_cast<std::size_t>(l.nt); ++it) {
      const double t = 0.5 * (tn[it] + 1);
      const double theta = PI * smoothStep(t), st = std::sin(theta), ct = std::cos(theta);
      const double wt = 0.5 * tw[it] * PI * smoothStepSlope(t) * st;
      for (std::size_t ip = 0; ip < np; ++ip) {
        ux[ip] = static_cast<float>(ct * l.axis.x + st * (cp[ip] * l.e1.x + sp[ip] * l.e2.x));
        uy[ip] = static_cast<float>(ct * l.axis.y + st * (cp[ip] * l.e1.y + sp[ip] * l.e2.y));
        uz[ip] = static_cast<float>(ct * l.axis.z + st * (cp[ip] * l.e1.z + sp[ip] * l.e2.z));
      }
      set.runs = &a.groups[l.a];
      kernels::fieldAt(set, ux.data(), uy.data(), uz.data(), np, ar.data(), ai.data());
      if (l.a != l.b) {
        set.runs = &a.groups[l.b];
        kernels::fieldAt(set, ux.data(), uy.data(), uz.data(), np, br.data(), bi.data());
      }
      const std::vector<double>& rr = l.a == l.b ? ar : br;
      const std::vector<double>& ri = l.a == l.b ? ai : bi;
      double ring = 0;
      for (std::size_t ip = 0; ip < np; ++ip) ring += wp[ip] * (ar[ip] * rr[ip] + ai[ip] * ri[ip]);
      lune += wt * ring;
    }
    sums[k] = (l.a == l.b ? 1 : 2) * lune;
  });
  double total = 0;
  for (double v : sums) total += v;
  return total / (4 * PI);
}

}  // namespace

DirectivityResult directivity(const PreparedArray& a, const std::vector<Vec3d>& extra, int threads, double budget) {
  DirectivityResult res;
  const std::size_t n = a.size();
  if (n == 0 || a.sumAbs == 0) return res;
  res.radiates = true;

  if (a.pattern.isotropic && a.onGrid() && a.grid.lattice) {
    // A planar lattice of isotropic elements: the mean of |F|^2 is the exact
    // pair sum over the lattice's lags, and the peak comes from the u-v grid.
    const double mean = latticePairSum(a.grid, threads);
    if (std::isfinite(mean)) {
      res.meanPower = mean;
      res.pairs = true;
      std::vector<Vec3d> cand;
      for (const auto& e : extra) cand.push_back(normalised(e));
      double spacing = 0;
      for (const Vec3d& c : gridPeakCandidates(a, 6, threads, spacing)) cand.push_back(c);
      res.directions = 0;
      peakOf(a, cand, spacing, threads, res);
      return res;
    }
  }

  const SphereRule rule = sphereRule(a, budget, threads);
  const Directions& dirs = rule.dirs;
  const std::vector<double>& weight = rule.weights;
  res.approximate = rule.approximate;
  res.directions = dirs.size();
  const auto power = arrayPower(a, dirs, threads);
  double total = 0;
  for (std::size_t i = 0; i < power.size(); ++i) total += weight[i] * power[i];
  res.meanPower = total / (4 * PI);
  // Below Q = 1 the kink at each horizon is sharp enough (a step at Q = 0)
  // for the rule to be off by hundredths of a dB: the mean is then taken lune
  // by lune, where that costs at most 1e9 terms or eight times the rule.
  // From Q = 1 on the rule's error falls as the cube of its spacing or faster.
  const double ruleTerms = static_cast<double>(dirs.size()) * static_cast<double>(n);
  std::size_t luneDirections = 0;
  const double luneMean = a.pattern.q < 1 ? luneMeanPower(a, std::min(budget, std::max(8 * ruleTerms, 1e9)), threads,
                                                          luneDirections)
                                          : std::numeric_limits<double>::quiet_NaN();
  if (std::isfinite(luneMean)) {
    res.meanPower = luneMean;
    res.directions += luneDirections;
    res.approximate = false;
  }
  if (res.approximate && a.pattern.isotropic) {
    res.meanPower = pairSum(a, threads);
    res.pairs = true;
    res.approximate = false;
  }

  // Peak: the best separated samples and the extra directions, refined.
  const double spacing = rule.spacing;
  std::vector<std::size_t> idx(power.size());
  std::iota(idx.begin(), idx.end(), 0);
  const std::size_t top = std::min<std::size_t>(idx.size(), 4096);
  std::partial_sort(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(top), idx.end(),
                    [&](std::size_t p, std::size_t q) { return power[p] > power[q]; });
  // The extra directions (peaks of the cuts, the steering direction) come first,
  // so that among equal maxima (a ring of them about a line array, say) one of
  // them is reported.
  std::vector<Vec3d> cand;
  for (const auto& e : extra) cand.push_back(normalised(e));
  const double apart = std::cos(std::min(PI, 3 * spacing));
  for (std::size_t t = 0, found = 0; t < top && found < 6; ++t) {
    const std::size_t i = idx[t];
    if (power[i] <= 0) break;
    const Vec3d u{dirs.x[i], dirs.y[i], dirs.z[i]};
    bool near = false;
    for (const auto& c : cand) near = near || dot(c, u) > apart;
    if (!near) {
      cand.push_back(normalised(u));
      ++found;
    }
  }
  peakOf(a, cand, spacing, threads, res);
  return res;
}

}  // namespace kaldo::pattern
