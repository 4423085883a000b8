#include "pattern/planar_grid.hpp"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "pattern/parallel.hpp"

// OpenBLAS's own: stops the threads of its pool (they start again only for a
// product given more than one thread).
extern "C" int blas_thread_shutdown_(void);

namespace kaldo::pattern {

namespace {

using Cf = std::complex<float>;

// Directions of a u-v grid's rows worked in one product.
constexpr std::size_t ROW_CHUNK = 32;

// The distinct values of v within tol (each line at the smallest value of
// its members), and the line of each value.
void gridLines(const std::vector<float>& v, double tol, std::vector<float>& lines, std::vector<std::size_t>& lineOf) {
  std::vector<std::size_t> order(v.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  lines.clear();
  lineOf.assign(v.size(), 0);
  for (std::size_t i : order) {
    if (lines.empty() || static_cast<double>(v[i]) - static_cast<double>(lines.back()) > tol) lines.push_back(v[i]);
    lineOf[i] = lines.size() - 1;
  }
}

// Whether the lines are whole multiples of one spacing from the first, within
// tol; sets the spacing and the multiples.
bool latticeOf(const std::vector<float>& lines, double tol, double& origin, double& step, std::vector<long>& index) {
  origin = lines.front();
  index.assign(lines.size(), 0);
  if (lines.size() == 1) {
    step = 1;
    return true;
  }
  double gap = INFINITY;
  for (std::size_t i = 1; i < lines.size(); ++i) gap = std::min(gap, static_cast<double>(lines[i]) - lines[i - 1]);
  const double last = (static_cast<double>(lines.back()) - origin) / gap;
  if (!(gap > 0) || last > 65536) return false;
  const long k = std::lround(last);
  step = (static_cast<double>(lines.back()) - origin) / static_cast<double>(k);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    index[i] = std::lround((static_cast<double>(lines[i]) - origin) / step);
    if (std::fabs(origin + static_cast<double>(index[i]) * step - lines[i]) > 4 * tol) return false;
  }
  return true;
}

// exp(j c_i t_m) for m rows of directions t and the coordinates c: row m after row m - 1.
void phaseFactors(const std::vector<float>& c, const float* t, std::size_t m, std::size_t stride, std::vector<Cf>& e) {
  const std::size_t n = c.size();
  std::vector<float> ph(m * n), s(m * n), co(m * n);
  for (std::size_t r = 0; r < m; ++r)
    for (std::size_t i = 0; i < n; ++i) ph[r * n + i] = c[i] * t[r * stride];
  kernels::sinCos(ph.data(), ph.size(), s.data(), co.data());
  e.resize(m * n);
  for (std::size_t k = 0; k < m * n; ++k) e[k] = {co[k], s[k]};
}

// max(0, p . u)^q of a group at m directions.
void groupPattern(const kernels::ElementRun& p, double q, const float* ux, const float* uy, const float* uz,
                  std::size_t m, std::vector<float>& g) {
  std::vector<float> dots(m);
  for (std::size_t i = 0; i < m; ++i) dots[i] = p.px * ux[i] + p.py * uy[i] + p.pz * uz[i];
  g.resize(m);
  kernels::powerOf(dots.data(), m, static_cast<float>(q), g.data());
}

const Cf ONE{1.0f, 0.0f}, ZERO{0.0f, 0.0f};

}  // namespace

bool latticeBasis(const PlanarGrid& g, double a1[2], double a2[2]) {
  if (!g.lattice) return false;
  // The points in whole steps of dx and dy; the lattice of their differences
  // kept in the form (alpha, 0), (beta, gamma), 0 <= beta < alpha, gamma > 0.
  std::vector<std::pair<long, long>> points;
  for (std::size_t k = 0; k < g.ny(); ++k)
    for (std::size_t i = 0; i < g.nx(); ++i) {
      bool lit = false;
      for (const auto& w : g.weights) lit = lit || w[k * g.nx() + i] != Cf(0.0f, 0.0f);
      if (lit) points.emplace_back(g.ix[i], g.iy[k]);
    }
  if (points.size() < 2) return false;
  long alpha = 0, beta = 0, gamma = 0;
  auto gcd = [](long p, long q) {
    p = std::labs(p);
    q = std::labs(q);
    while (q) {
      const long t = p % q;
      p = q;
      q = t;
    }
    return p;
  };
  for (std::size_t n = 1; n < points.size(); ++n) {
    long px = points[n].first - points[0].first, py = points[n].second - points[0].second;
    if (py < 0) {
      px = -px;
      py = -py;
    }
    if (py != 0) {
      if (gamma == 0) {
        beta = px;
        gamma = py;
      } else {
        // Extended Euclid on the y parts: (beta, gamma) and (px, py) give a
        // vector of y = gcd and one of y = 0, whose x joins alpha.
        long g0 = gamma, g1 = py, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
        while (g1) {
          const long q = g0 / g1;
          long t = g0 - q * g1;
          g0 = g1;
          g1 = t;
          t = s0 - q * s1;
          s0 = s1;
          s1 = t;
          t = t0 - q * t1;
          t0 = t1;
          t1 = t;
        }
        const long nb = s0 * beta + t0 * px;
        const long flat = (py / g0) * beta - (gamma / g0) * px;
        alpha = gcd(alpha, flat);
        beta = nb;
        gamma = g0;
      }
    } else {
      alpha = gcd(alpha, px);
    }
    if (alpha > 0) beta = ((beta % alpha) + alpha) % alpha;
  }
  if (alpha == 0 || gamma == 0) return false;  // the points lie on one line
  a1[0] = static_cast<double>(alpha) * g.dx;
  a1[1] = 0;
  a2[0] = static_cast<double>(beta) * g.dx;
  a2[1] = static_cast<double>(gamma) * g.dy;
  return true;
}

void blasOnOneThread() {
  // Setting the count starts the pool again, a dozen threads made and ended
  // on every call: once it is one, the pool is already stopped.
  if (openblas_get_num_threads() == 1) return;
  openblas_set_num_threads(1);
  // The threaded build starts a pool of threads when the program loads; with
  // one thread it never uses them, and they would take the signals meant for
  // the program's own thread (a CTRL C at kaldo's prompt): they are stopped.
  blas_thread_shutdown_();
}

double gridTolerance(double largestCoordinate) { return std::ldexp(std::max(largestCoordinate, 1e-30), -22); }

PlanarGrid planarGridOf(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                        const std::vector<float>& wr, const std::vector<float>& wi,
                        const std::vector<kernels::ElementRun>& runs, bool isotropic) {
  PlanarGrid g;
  const std::size_t n = x.size();
  if (n < 16 || std::any_of(z.begin(), z.end(), [](float v) { return v != 0.0f; })) return g;
  double largest = 0;
  for (std::size_t i = 0; i < n; ++i) largest = std::max({largest, std::fabs(double{x[i]}), std::fabs(double{y[i]})});
  const double tol = gridTolerance(largest);
  std::vector<std::size_t> col, row;
  gridLines(x, tol, g.xs, col);
  gridLines(y, tol, g.ys, row);
  const std::size_t groups = isotropic ? 1 : runs.size();
  const double nx = static_cast<double>(g.xs.size()), ny = static_cast<double>(g.ys.size());
  // The products pay when the phase factors (nx + ny a direction, each about
  // eight multiplications' work) and the grid points (nx ny a group) cost well
  // below the elements' phase factors.
  if ((nx + ny) * 8 + nx * ny * static_cast<double>(groups) > 0.5 * 8 * static_cast<double>(n)) {
    g.xs.clear();
    g.ys.clear();
    return g;
  }
  const std::size_t cells = g.xs.size() * g.ys.size();
  std::vector<std::vector<std::complex<double>>> sums(groups, std::vector<std::complex<double>>(cells));
  for (std::size_t k = 0; k < groups; ++k) {
    const std::size_t begin = isotropic ? 0 : runs[k].begin, end = isotropic ? n : runs[k].end;
    for (std::size_t i = begin; i < end; ++i) sums[k][row[i] * g.xs.size() + col[i]] += std::complex<double>(wr[i], wi[i]);
    kernels::ElementRun p;
    if (!isotropic) p = runs[k];
    g.groups.push_back(p);
  }
  g.weights.resize(groups);
  for (std::size_t k = 0; k < groups; ++k) {
    g.weights[k].resize(cells);
    for (std::size_t c = 0; c < cells; ++c) g.weights[k][c] = Cf(sums[k][c]);
  }
  g.lattice = latticeOf(g.xs, tol, g.x0, g.dx, g.ix) && latticeOf(g.ys, tol, g.y0, g.dy, g.iy);
  if (!g.lattice) {
    g.ix.clear();
    g.iy.clear();
  }
  return g;
}

void gridField(const PlanarGrid& g, bool isotropic, double q, const float* ux, const float* uy, const float* uz,
               std::size_t m, std::complex<double>* out) {
  const std::size_t nx = g.nx(), ny = g.ny();
  std::vector<Cf> eu, ev, t(m * ny);
  phaseFactors(g.xs, ux, m, 1, eu);
  phaseFactors(g.ys, uy, m, 1, ev);
  std::fill(out, out + m, std::complex<double>{});
  std::vector<float> pat;
  for (std::size_t k = 0; k < g.weights.size(); ++k) {
    if (!isotropic) {
      groupPattern(g.groups[k], q, ux, uy, uz, m, pat);
      if (std::all_of(pat.begin(), pat.end(), [](float v) { return v == 0.0f; })) continue;
    }
    // T = E_u W^T: row r holds, for each y line, the sum along x.
    cblas_cgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(m), static_cast<int>(ny),
                static_cast<int>(nx), &ONE, eu.data(), static_cast<int>(nx), g.weights[k].data(),
                static_cast<int>(nx), &ZERO, t.data(), static_cast<int>(ny));
    for (std::size_t r = 0; r < m; ++r) {
      std::complex<double> f = 0;
      for (std::size_t c = 0; c < ny; ++c) f += std::complex<double>(ev[r * ny + c] * t[r * ny + c]);
      out[r] += isotropic ? f : f * static_cast<double>(pat[r]);
    }
  }
}

void gridFieldUV(const PlanarGrid& g, bool isotropic, double q, const std::vector<double>& us,
                 const std::vector<double>& vs, int hemisphere, std::complex<double>* out, int threads) {
  const std::size_t nx = g.nx(), ny = g.ny(), mu = us.size(), mv = vs.size();
  std::fill(out, out + mu * mv, std::complex<double>{});
  if (mu == 0 || mv == 0) return;
  blasOnOneThread();
  std::vector<float> fu(us.begin(), us.end()), fv(vs.begin(), vs.end());
  std::vector<Cf> eu, ev, t(ny * mu);
  phaseFactors(g.xs, fu.data(), mu, 1, eu);
  phaseFactors(g.ys, fv.data(), mv, 1, ev);
  const std::size_t chunks = (mv + ROW_CHUNK - 1) / ROW_CHUNK, colChunks = (mu + ROW_CHUNK - 1) / ROW_CHUNK;
  for (std::size_t k = 0; k < g.weights.size(); ++k) {
    // T = W E_u^T (ny x mu), a block of columns at a time.
    parallelFor(colChunks, threads, [&](std::size_t c) {
      const std::size_t first = c * ROW_CHUNK, cols = std::min(ROW_CHUNK, mu - first);
      cblas_cgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(ny), static_cast<int>(cols),
                  static_cast<int>(nx), &ONE, g.weights[k].data(), static_cast<int>(nx), eu.data() + first * nx,
                  static_cast<int>(nx), &ZERO, t.data() + first, static_cast<int>(mu));
    });
    // F = E_v T, a block of rows at a time, each pixel times its element pattern.
    parallelFor(chunks, threads, [&](std::size_t c) {
      const std::size_t first = c * ROW_CHUNK, rows = std::min(ROW_CHUNK, mv - first);
      std::vector<Cf> f(rows * mu);
      cblas_cgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(rows), static_cast<int>(mu),
                  static_cast<int>(ny), &ONE, ev.data() + first * ny, static_cast<int>(ny), t.data(),
                  static_cast<int>(mu), &ZERO, f.data(), static_cast<int>(mu));
      std::vector<float> ux(mu), uy(mu), uz(mu), pat;
      for (std::size_t r = 0; r < rows; ++r) {
        const double v = vs[first + r];
        for (std::size_t i = 0; i < mu; ++i) {
          const double w2 = 1 - us[i] * us[i] - v * v;
          ux[i] = fu[i];
          uy[i] = static_cast<float>(v);
          uz[i] = static_cast<float>(hemisphere * std::sqrt(std::max(0.0, w2)));
        }
        if (!isotropic) groupPattern(g.groups[k], q, ux.data(), uy.data(), uz.data(), mu, pat);
        std::complex<double>* o = out + (first + r) * mu;
        for (std::size_t i = 0; i < mu; ++i) {
          if (us[i] * us[i] + v * v >= 1) continue;
          const std::complex<double> fi(f[r * mu + i]);
          o[i] += isotropic ? fi : fi * static_cast<double>(pat[i]);
        }
      }
    });
  }
}

}  // namespace kaldo::pattern
