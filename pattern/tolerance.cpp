#include "pattern/tolerance.hpp"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <cmath>
#include <complex>
#include <map>
#include <tuple>

#include "pattern/array_summary.hpp"
#include "pattern/directivity.hpp"
#include "pattern/field_kernels.hpp"
#include "pattern/main_beam.hpp"
#include "pattern/random_draws.hpp"

namespace kaldo::pattern {

namespace {

using Cf = std::complex<float>;

// Directions taken into one product: the phase factors of a chunk (elements x
// directions) stay within a few megabytes per thread.
constexpr std::size_t kChunk = 32;

// The budget of trials x elements x directions the trials' directivity may
// take; past it the sphere is sampled more coarsely.
constexpr double kTrialDirectivityBudget = 2e12;

// The elements as the products take them: positions about the centre in file
// order, and the pointing direction of each element's group.
struct Layout {
  std::vector<float> x, y, z;
  std::vector<int> group;
  std::vector<Vec3d> pointing;
  ElementPattern pattern;
  // Polarised elements: each group's frame and model, and the parts of the
  // field summed (E_theta and E_phi for the whole field, or the one part).
  const ToleranceVector* vector = nullptr;
  std::vector<VectorElements::Frame> frames;
  std::size_t components = 1;
  std::size_t size() const { return x.size(); }
};

Layout layoutOf(const std::vector<Record>& elements, const PreparedArray& prepared, const ElementPattern& pattern) {
  Layout l;
  l.pattern = pattern;
  std::map<std::tuple<float, float, float>, int> groups;
  for (const Record& r : elements) {
    l.x.push_back(static_cast<float>(r.X - prepared.centre.x));
    l.y.push_back(static_cast<float>(r.Y - prepared.centre.y));
    l.z.push_back(static_cast<float>(r.Z - prepared.centre.z));
    const Vec3d p = pointingOf(r);
    const auto key = std::make_tuple(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    const auto [it, fresh] = groups.emplace(key, static_cast<int>(l.pointing.size()));
    if (fresh) l.pointing.push_back(p);
    l.group.push_back(it->second);
  }
  return l;
}

// The layout of polarised elements: a group is the elements of one model and
// one orientation.
Layout vectorLayoutOf(const std::vector<Record>& elements, const PreparedArray& prepared, const ToleranceVector& v) {
  Layout l;
  l.vector = &v;
  l.components = v.part == FieldPart::Total ? 2 : 1;
  std::map<std::tuple<int, float, float, float, float, float, float, float, float, float>, int> groups;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Record& r = elements[i];
    l.x.push_back(static_cast<float>(r.X - prepared.centre.x));
    l.y.push_back(static_cast<float>(r.Y - prepared.centre.y));
    l.z.push_back(static_cast<float>(r.Z - prepared.centre.z));
    const auto key = std::make_tuple(v.modelOf[i], r.M[mix(1, 1)], r.M[mix(1, 2)], r.M[mix(1, 3)], r.M[mix(2, 1)],
                                     r.M[mix(2, 2)], r.M[mix(2, 3)], r.M[mix(3, 1)], r.M[mix(3, 2)], r.M[mix(3, 3)]);
    const auto [it, fresh] = groups.emplace(key, static_cast<int>(l.frames.size()));
    if (fresh) {
      VectorElements::Frame f;
      f.x = {r.M[mix(1, 1)], r.M[mix(1, 2)], r.M[mix(1, 3)]};
      f.y = {r.M[mix(2, 1)], r.M[mix(2, 2)], r.M[mix(2, 3)]};
      f.z = {r.M[mix(3, 1)], r.M[mix(3, 2)], r.M[mix(3, 3)]};
      f.model = v.modelOf[i];
      l.frames.push_back(f);
    }
    l.group.push_back(it->second);
  }
  return l;
}

// The parts summed of each group's element field towards u (in the array's
// frame): gc[c * groups + k] for part c of group k.
void groupFields(const Layout& l, const Vec3d& u, std::vector<Cf>& gc) {
  const std::size_t groups = l.frames.size();
  gc.assign(l.components * groups, Cf(0, 0));
  for (std::size_t k = 0; k < groups; ++k) {
    const VectorElements::Frame& f = l.frames[k];
    const FieldVector a = toArrayFrame(
        f, elementField(l.vector->models[static_cast<std::size_t>(f.model)], {dot(f.x, u), dot(f.y, u), dot(f.z, u)}));
    const FieldParts parts = fieldParts(a, u, l.vector->reference);
    if (l.components == 2) {
      gc[k] = Cf(parts.eTheta);
      gc[groups + k] = Cf(parts.ePhi);
    } else {
      gc[k] = Cf(l.vector->part == FieldPart::Co ? parts.co : parts.cross);
    }
  }
}

// The power in direction d of row r of a product's fields f (rows x
// components x m, row-major): the sum of its parts' powers.
double powerAt(const std::vector<Cf>& f, std::size_t components, std::size_t r, std::size_t m, std::size_t d) {
  const std::size_t row = r * components * m;
  double p = std::norm(std::complex<double>(f[row + d]));
  for (std::size_t c = 1; c < components; ++c) p += std::norm(std::complex<double>(f[row + c * m + d]));
  return p;
}

// The element pattern of each group towards u.
void groupPatterns(const Layout& l, const Vec3d& u, std::vector<float>& g) {
  g.assign(l.pointing.size(), 1.0f);
  if (l.pattern.isotropic) return;
  for (std::size_t k = 0; k < l.pointing.size(); ++k) {
    const double d = dot(l.pointing[k], u);
    g[k] = d > 0 ? static_cast<float>(std::pow(d, l.pattern.q)) : 0.0f;
  }
}

// The phases, sines and cosines of a block of elements, kept between the
// blocks of one worker.
struct PhaseScratch {
  std::vector<float> phase, s, c;
};

// Elements whose phases are taken at a time: their phases, sines and cosines
// stay in the cache.
constexpr std::size_t kElementBlock = 256;

// The phase factors g_n(u) exp(+j r_n . u) of every element n towards the m
// directions first .. first + m - 1: p[n * m + d], g[d] the groups' element
// patterns towards direction d; the sines and cosines from the engine's
// vector kernels, a block of elements at a time.
void phaseFactors(const Layout& l, const Directions& dirs, std::size_t first, std::size_t m,
                  const std::vector<std::vector<float>>& g, std::vector<Cf>& p, PhaseScratch& scratch,
                  const std::vector<std::vector<Cf>>* gc = nullptr) {
  const std::size_t n = l.size();
  scratch.phase.resize(kElementBlock * m);
  scratch.s.resize(kElementBlock * m);
  scratch.c.resize(kElementBlock * m);
  for (std::size_t e0 = 0; e0 < n; e0 += kElementBlock) {
    const std::size_t count = std::min(kElementBlock, n - e0);
    for (std::size_t e = 0; e < count; ++e)
      for (std::size_t d = 0; d < m; ++d)
        scratch.phase[e * m + d] = l.x[e0 + e] * dirs.x[first + d] + l.y[e0 + e] * dirs.y[first + d] +
                                   l.z[e0 + e] * dirs.z[first + d];
    kernels::sinCos(scratch.phase.data(), count * m, scratch.s.data(), scratch.c.data());
    if (gc) {
      // Polarised elements: a column per part and direction, the parts one
      // after another (p[n * components * m + c * m + d]).
      const std::size_t groups = l.frames.size(), width = l.components * m;
      for (std::size_t e = 0; e < count; ++e) {
        const std::size_t ge = static_cast<std::size_t>(l.group[e0 + e]);
        for (std::size_t c = 0; c < l.components; ++c)
          for (std::size_t d = 0; d < m; ++d)
            p[(e0 + e) * width + c * m + d] = (*gc)[d][c * groups + ge] * Cf(scratch.c[e * m + d], scratch.s[e * m + d]);
      }
      continue;
    }
    for (std::size_t e = 0; e < count; ++e) {
      const std::size_t ge = static_cast<std::size_t>(l.group[e0 + e]);
      for (std::size_t d = 0; d < m; ++d)
        p[(e0 + e) * m + d] = g[d][ge] * Cf(scratch.c[e * m + d], scratch.s[e * m + d]);
    }
  }
}

// F = W P for the directions, a chunk at a time on the threads; each chunk's
// rows x m fields are handed to use(chunk, first, m, fields) (row-major).  W
// holds rows x N weights, row-major.  Every chunk is one single-threaded
// product, so that the numbers do not depend on the number of threads; each
// thread takes the next chunk in turn and keeps its buffers from one chunk to
// the next.
template <class Use>
void productByChunks(const Layout& l, const std::vector<Cf>& w, int rows, const Directions& dirs, int threads,
                     const Use& use) {
  const std::size_t n = l.size(), count = dirs.size();
  if (count == 0 || n == 0) return;
  const std::size_t chunks = (count + kChunk - 1) / kChunk;
  const std::size_t workers = std::min(chunks, static_cast<std::size_t>(std::max(1, threads)));
  std::atomic<std::size_t> next{0};
  const std::size_t parts = l.components;
  parallelFor(workers, threads, [&](std::size_t) {
    std::vector<Cf> p(n * parts * kChunk), f(static_cast<std::size_t>(rows) * parts * kChunk);
    std::vector<std::vector<float>> g(kChunk);
    std::vector<std::vector<Cf>> gc(l.vector ? kChunk : 0);
    PhaseScratch scratch;
    for (std::size_t c = next++; c < chunks; c = next++) {
      const std::size_t first = c * kChunk, m = std::min(kChunk, count - first);
      for (std::size_t d = 0; d < m; ++d) {
        const Vec3d u{dirs.x[first + d], dirs.y[first + d], dirs.z[first + d]};
        if (l.vector) groupFields(l, u, gc[d]);
        else groupPatterns(l, u, g[d]);
      }
      phaseFactors(l, dirs, first, m, g, p, scratch, l.vector ? &gc : nullptr);
      // With polarised elements the parts are further columns of the one
      // product: both share the perturbed weights.
      const Cf one(1, 0), zero(0, 0);
      const blasint cols = static_cast<blasint>(parts * m);
      cblas_cgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, cols, static_cast<blasint>(n), &one, w.data(),
                  static_cast<blasint>(n), p.data(), cols, &zero, f.data(), cols);
      use(c, first, m, f);
    }
  });
}

// The power of every row in every direction: power[row * count + d].
std::vector<double> powersOf(const Layout& l, const std::vector<Cf>& w, int rows, const Directions& dirs, int threads) {
  const std::size_t count = dirs.size();
  std::vector<double> power(static_cast<std::size_t>(rows) * count);
  productByChunks(l, w, rows, dirs, threads, [&](std::size_t, std::size_t first, std::size_t m, const std::vector<Cf>& f) {
    for (int r = 0; r < rows; ++r)
      for (std::size_t d = 0; d < m; ++d)
        power[static_cast<std::size_t>(r) * count + first + d] = powerAt(f, l.components, static_cast<std::size_t>(r), m, d);
  });
  return power;
}

// The power of each row in directions of its own: row r in the k directions
// dirs[r * k .. r * k + k - 1]; power[r * k + i].
std::vector<double> ownPowers(const Layout& l, const std::vector<Cf>& w, int rows, const Directions& dirs, std::size_t k,
                              int threads) {
  const std::size_t n = l.size();
  std::vector<double> power(static_cast<std::size_t>(rows) * k, 0.0);
  const std::size_t parts = l.components;
  parallelFor(static_cast<std::size_t>(rows), threads, [&](std::size_t r) {
    std::vector<Cf> p(n * parts * k), f(parts * k);
    std::vector<std::vector<float>> g(k);
    std::vector<std::vector<Cf>> gc(l.vector ? k : 0);
    for (std::size_t d = 0; d < k; ++d) {
      const std::size_t i = r * k + d;
      const Vec3d u{dirs.x[i], dirs.y[i], dirs.z[i]};
      if (l.vector) groupFields(l, u, gc[d]);
      else groupPatterns(l, u, g[d]);
    }
    PhaseScratch scratch;
    phaseFactors(l, dirs, r * k, k, g, p, scratch, l.vector ? &gc : nullptr);
    const Cf one(1, 0), zero(0, 0);
    const blasint cols = static_cast<blasint>(parts * k);
    cblas_cgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, 1, cols, static_cast<blasint>(n), &one, w.data() + r * n,
                static_cast<blasint>(n), p.data(), cols, &zero, f.data(), cols);
    for (std::size_t d = 0; d < k; ++d) power[r * k + d] = powerAt(f, parts, 0, k, d);
  });
  return power;
}

// The deviates of one trial.
struct TrialDraws {
  std::vector<std::complex<double>> factor;  // multiplies each weight (amplitude, phase, failure)
  std::vector<Vec3d> shift;                  // added to each position
};

TrialDraws drawTrial(const std::vector<Record>& elements, const ToleranceErrors& e, std::uint64_t seed, int trial) {
  const std::size_t n = elements.size();
  TrialDraws t;
  t.factor.resize(n);
  t.shift.resize(n);
  RandomDraws draws(seed, static_cast<std::uint64_t>(trial) + 1);
  const double phaseSigma = e.phaseSigmaDeg * PI / 180;
  std::vector<std::size_t> radiating;
  for (std::size_t i = 0; i < n; ++i) {
    // Every element takes all its draws whatever errors are asked for, so that
    // adding one kind of error leaves the others' draws as they were.
    const double amp = draws.normal() * e.ampSigmaDb, ph = draws.normal() * phaseSigma;
    const Vec3d s{draws.normal() * e.positionSigma, draws.normal() * e.positionSigma, draws.normal() * e.positionSigma};
    const bool failed = draws.uniform() < e.failProbability;
    t.factor[i] = failed ? 0.0 : std::polar(std::pow(10.0, amp / 20), ph);
    t.shift[i] = s;
    if (elements[i].Are != 0 || elements[i].Aim != 0) radiating.push_back(i);
  }
  // Exactly failCount of the elements that radiate: the first of a shuffle.
  const std::size_t k = std::min(radiating.size(), static_cast<std::size_t>(std::max(0, e.failCount)));
  for (std::size_t i = 0; i < k; ++i) {
    const std::size_t j = i + static_cast<std::size_t>(draws.uniform() * static_cast<double>(radiating.size() - i));
    std::swap(radiating[i], radiating[std::min(j, radiating.size() - 1)]);
    t.factor[radiating[i]] = 0;
  }
  return t;
}

// The highest sample of a cut from index a to b (inclusive, round the turn),
// its top placed by a parabola through it and its neighbours in the logarithm
// of the power.
double topOf(const double* p, long count, long a, long b) {
  auto at = [&](long k) { return p[((k % count) + count) % count]; };
  long best = a;
  for (long k = a; k <= b; ++k)
    if (at(k) > at(best)) best = k;
  const double c = at(best), l = at(best - 1), r = at(best + 1);
  if (!(c > 0) || !(l > 0) || !(r > 0)) return c;
  const double lc = std::log(c), ll = std::log(l), lr = std::log(r);
  const double den = ll - 2 * lc + lr;
  if (!(den < 0)) return c;
  const double x = std::clamp(0.5 * (ll - lr) / den, -0.5, 0.5);
  return std::max(c, std::exp(lc - 0.25 * (ll - lr) * x));
}

// Two unit vectors completing u to a right-handed frame.
void tangentFrame(const Vec3d& u, Vec3d& e1, Vec3d& e2) {
  const Vec3d t = std::fabs(u.x) < 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
  Vec3d c{t.y * u.z - t.z * u.y, t.z * u.x - t.x * u.z, t.x * u.y - t.y * u.x};
  const double n = std::sqrt(dot(c, c));
  e1 = {c.x / n, c.y / n, c.z / n};
  e2 = {u.y * e1.z - u.z * e1.y, u.z * e1.x - u.x * e1.z, u.x * e1.y - u.y * e1.x};
}

Vec3d offsetFrom(const Vec3d& u, const Vec3d& e1, const Vec3d& e2, double a, double b) {
  Vec3d v{u.x + a * e1.x + b * e2.x, u.y + a * e1.y + b * e2.y, u.z + a * e1.z + b * e2.z};
  const double n = std::sqrt(dot(v, v));
  return {v.x / n, v.y / n, v.z / n};
}

double angleDeg(const Vec3d& a, const Vec3d& b) {
  const Vec3d c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  return std::atan2(std::sqrt(dot(c, c)), dot(a, b)) * 180 / PI;
}

// The vertex of the parabola through the logarithms of three powers a step
// apart, in steps from the middle one (a beam's top is close to a Gaussian,
// whose logarithm the parabola fits).
double logVertex(double lo, double mid, double hi) {
  if (!(lo > 0) || !(mid > 0) || !(hi > 0)) return 0;
  const double a = std::log(lo), b = std::log(mid), c = std::log(hi);
  const double den = a - 2 * b + c;
  return den < 0 ? std::clamp(0.5 * (a - c) / den, -0.5, 0.5) : 0.0;
}

// The peaks of every row near u: the best of a grid of (2 half + 1)^2
// directions step apart in the tangent plane, then each row's own 3 x 3
// neighbourhood, four times finer each round, its top placed by parabolas
// along both axes.
std::vector<Vec3d> peaksNear(const Layout& l, const std::vector<Cf>& w, int rows, const Vec3d& u, double step, int threads) {
  constexpr int half = 8, side = 2 * half + 1;
  Vec3d e1, e2;
  tangentFrame(u, e1, e2);
  Directions grid;
  for (int i = -half; i <= half; ++i)
    for (int j = -half; j <= half; ++j) grid.add(offsetFrom(u, e1, e2, i * step, j * step));
  const auto power = powersOf(l, w, rows, grid, threads);
  const std::size_t count = grid.size();
  std::vector<double> a(static_cast<std::size_t>(rows)), b(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    const double* p = &power[static_cast<std::size_t>(r) * count];
    std::size_t best = 0;
    for (std::size_t k = 1; k < count; ++k)
      if (p[k] > p[best]) best = k;
    a[static_cast<std::size_t>(r)] = static_cast<double>(static_cast<int>(best) / side - half) * step;
    b[static_cast<std::size_t>(r)] = static_cast<double>(static_cast<int>(best) % side - half) * step;
  }
  for (double h = step; h > step / 20; h /= 4) {
    // Row r's nine directions are columns 9 r .. 9 r + 8.
    Directions near;
    for (int r = 0; r < rows; ++r)
      for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
          near.add(offsetFrom(u, e1, e2, a[static_cast<std::size_t>(r)] + i * h, b[static_cast<std::size_t>(r)] + j * h));
    const auto p = ownPowers(l, w, rows, near, 9, threads);
    for (int r = 0; r < rows; ++r) {
      const double* q = &p[9 * static_cast<std::size_t>(r)];
      std::size_t best = 4;
      for (std::size_t k = 0; k < 9; ++k)
        if (q[k] > q[best]) best = k;
      const int bi = static_cast<int>(best) / 3 - 1, bj = static_cast<int>(best) % 3 - 1;
      if (bi != 0 || bj != 0) {
        // Not yet at the top: move to the best neighbour and look again.
        a[static_cast<std::size_t>(r)] += bi * h;
        b[static_cast<std::size_t>(r)] += bj * h;
        continue;
      }
      a[static_cast<std::size_t>(r)] += logVertex(q[1], q[4], q[7]) * h;
      b[static_cast<std::size_t>(r)] += logVertex(q[3], q[4], q[5]) * h;
    }
  }
  std::vector<Vec3d> peaks(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r)
    peaks[static_cast<std::size_t>(r)] = offsetFrom(u, e1, e2, a[static_cast<std::size_t>(r)], b[static_cast<std::size_t>(r)]);
  return peaks;
}

}  // namespace

double percentileOf(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double at = std::clamp(p, 0.0, 100.0) / 100 * static_cast<double>(values.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(std::floor(at));
  const std::size_t hi = std::min(values.size() - 1, lo + 1);
  return values[lo] + (at - static_cast<double>(lo)) * (values[hi] - values[lo]);
}

namespace {

// The trials with the scalar pattern, or with the polarised elements when
// vector is given.
ToleranceResult tolerance(const std::vector<Record>& elements, const ElementPattern& pattern,
                          const ToleranceVector* vector, const std::vector<CutPath>& paths, double stepDeg,
                          const ToleranceErrors& errors, const ToleranceSettings& settings, int threads) {
  ToleranceResult res;
  const std::size_t n = elements.size();
  const int trials = std::max(1, settings.trials);
  res.elements = static_cast<int>(n);
  res.trials = trials;
  // The array prepared with the elements' model.
  auto prepare = [&](const std::vector<Record>& el) {
    if (!vector) return prepareArray(el, pattern, nullptr);
    return withPart(prepareVectorArray(el, vector->models, vector->modelOf, nullptr, vector->reference), vector->part);
  };
  const PreparedArray nominal = prepare(elements);
  const TaperFigures taper = taperOf(elements);
  res.taperEfficiency = taper.efficiency;

  blasOnOneThread();
  // The nominal pattern: its cuts, its main beam and its directivity.
  std::vector<CutFigures> figures;
  for (const auto& p : paths) figures.push_back(analyseCut(nominal, p, stepDeg, threads));
  DirectivityResult dir;
  if (settings.directivity) dir = directivity(nominal, cutPeakDirections(figures, nullptr), threads, DIRECTIVITY_BUDGET);
  Vec3d beam{0, 0, 1};
  {
    double best = -1;
    for (const auto& f : figures)
      if (f.radiates && f.peakPower > best) {
        best = f.peakPower;
        beam = f.path.direction(f.peakAngleDeg);
      }
    if (dir.radiates && dir.peakPower >= best) beam = dir.peak;
  }
  const double mainNominal = mainBeamPower(nominal, figures, settings.directivity ? &dir : nullptr, nullptr, threads);

  // The classical floor.
  {
    const double phase = errors.phaseSigmaDeg * PI / 180, amp = errors.ampSigmaDb * std::log(10.0) / 20;
    double fail = errors.failProbability;
    if (errors.failCount > 0 && taper.radiating > 0) fail = std::min(1.0, static_cast<double>(errors.failCount) / taper.radiating);
    res.sigmaSquared = phase * phase + amp * amp + (fail < 1 ? fail / (1 - fail) : 0);
    res.expectedFloorDb = taper.radiating > 0 && res.sigmaSquared > 0
                              ? 10 * std::log10(res.sigmaSquared / (taper.efficiency * taper.radiating))
                              : -INFINITY;
  }

  // Every cut's samples, all cuts one after another.
  Directions cutDirs;
  std::vector<std::size_t> cutStart;
  std::vector<long> cutCount;
  for (const auto& f : figures) {
    cutStart.push_back(cutDirs.size());
    const long count = std::lround(360.0 / f.stepDeg);
    cutCount.push_back(count);
    for (long k = 0; k < count; ++k) cutDirs.add(f.path.direction(-180.0 + static_cast<double>(k) * f.stepDeg));
  }

  // Row 0 is the nominal array, rows 1 .. trials the trials.
  const int rows = trials + 1;
  std::vector<TrialDraws> draws(static_cast<std::size_t>(trials));
  parallelFor(draws.size(), threads, [&](std::size_t t) { draws[t] = drawTrial(elements, errors, settings.seed, static_cast<int>(t)); });
  std::vector<double> cutPower;  // rows x cut samples, relative to the nominal main beam
  std::vector<double> coherentPower;  // |mean field of the trials|^2 per cut sample, when the trials are one product
  std::vector<double> meanOverSphere(static_cast<std::size_t>(rows), 0.0);
  std::vector<Vec3d> peak(static_cast<std::size_t>(rows), beam);
  std::vector<double> peakPower(static_cast<std::size_t>(rows), 0.0);
  double reference = 1;
  res.matrixProduct = errors.positionSigma == 0;
  // The beamwidth (radians), from the first cut through the beam: the scale of
  // the search for each trial's beam.
  double width = 0;
  for (const auto& f : figures)
    if (std::isfinite(f.beamwidth3dbDeg) && f.peakPower >= 0.5 * mainNominal) {
      width = f.beamwidth3dbDeg * PI / 180;
      break;
    }
  if (!(width > 0)) width = 0.05;
  if (res.matrixProduct) {
    const Layout layout = vector ? vectorLayoutOf(elements, nominal, *vector) : layoutOf(elements, nominal, pattern);
    std::vector<Cf> w(static_cast<std::size_t>(rows) * n);
    for (std::size_t i = 0; i < n; ++i) w[i] = Cf(elements[i].Are, elements[i].Aim);
    for (int t = 0; t < trials; ++t)
      for (std::size_t i = 0; i < n; ++i) {
        const std::complex<double> v = std::complex<double>(elements[i].Are, elements[i].Aim) * draws[static_cast<std::size_t>(t)].factor[i];
        w[static_cast<std::size_t>(t + 1) * n + i] = Cf(static_cast<float>(v.real()), static_cast<float>(v.imag()));
      }
    // Each row's beam near the nominal one, from a grid a sixteenth of the
    // beamwidth apart.
    peak = peaksNear(layout, w, rows, beam, width / 16, threads);
    // The power of each row at its own peak.
    {
      Directions at;
      for (const auto& v : peak) at.add(v);
      peakPower = ownPowers(layout, w, rows, at, 1, threads);
    }
    reference = peakPower[0] > 0 ? peakPower[0] : 1;
    // The powers on the cuts, and the trials' mean field: the power the trials
    // scatter off the nominal pattern is their mean power less the power of
    // their mean field.
    const std::size_t count = cutDirs.size();
    cutPower.assign(static_cast<std::size_t>(rows) * count, 0.0);
    coherentPower.assign(count, 0.0);
    productByChunks(layout, w, rows, cutDirs, threads, [&](std::size_t, std::size_t first, std::size_t m, const std::vector<Cf>& f) {
      for (std::size_t d = 0; d < m; ++d) {
        double coherent = 0;
        for (std::size_t c = 0; c < layout.components; ++c) {
          std::complex<double> sum = 0;
          for (int r = 1; r < rows; ++r) sum += std::complex<double>(f[(static_cast<std::size_t>(r) * layout.components + c) * m + d]);
          coherent += std::norm(sum / static_cast<double>(trials));
        }
        for (int r = 0; r < rows; ++r)
          cutPower[static_cast<std::size_t>(r) * count + first + d] = powerAt(f, layout.components, static_cast<std::size_t>(r), m, d) / reference;
        coherentPower[first + d] = coherent / reference;
      }
    });
    if (settings.directivity) {
      SphereRule rule = sphereRule(nominal, kTrialDirectivityBudget / rows, threads);
      res.directivityApproximate = rule.approximate;
      const std::size_t chunks = (rule.dirs.size() + kChunk - 1) / kChunk;
      std::vector<double> partial(chunks * static_cast<std::size_t>(rows), 0.0);
      productByChunks(layout, w, rows, rule.dirs, threads,
                      [&](std::size_t c, std::size_t first, std::size_t m, const std::vector<Cf>& f) {
                        for (int r = 0; r < rows; ++r) {
                          double s = 0;
                          for (std::size_t d = 0; d < m; ++d)
                            s += rule.weights[first + d] * powerAt(f, layout.components, static_cast<std::size_t>(r), m, d);
                          partial[c * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)] = s;
                        }
                      });
      for (std::size_t c = 0; c < chunks; ++c)
        for (int r = 0; r < rows; ++r) meanOverSphere[static_cast<std::size_t>(r)] += partial[c * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)];
      for (double& v : meanOverSphere) v /= 4 * PI;
    }
  } else {
    // Each trial on its own, through the engine; powers unscaled by the sums of
    // the squared weights the engine reports.
    cutPower.assign(static_cast<std::size_t>(rows) * cutDirs.size(), 0.0);
    parallelFor(static_cast<std::size_t>(rows), 1, [&](std::size_t r) {
      std::vector<Record> el = elements;
      double own = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (r > 0) {
          const TrialDraws& d = draws[r - 1];
          const std::complex<double> v = std::complex<double>(el[i].Are, el[i].Aim) * d.factor[i];
          el[i].Are = static_cast<float>(v.real());
          el[i].Aim = static_cast<float>(v.imag());
          el[i].X = static_cast<float>(el[i].X + d.shift[i].x);
          el[i].Y = static_cast<float>(el[i].Y + d.shift[i].y);
          el[i].Z = static_cast<float>(el[i].Z + d.shift[i].z);
        }
        own += static_cast<double>(el[i].Are) * el[i].Are + static_cast<double>(el[i].Aim) * el[i].Aim;
      }
      const PreparedArray a = prepare(el);
      const double unscale = a.sumPower > 0 ? own / a.sumPower : 1;
      const auto p = arrayPower(a, cutDirs, threads);
      for (std::size_t k = 0; k < p.size(); ++k) cutPower[r * cutDirs.size() + k] = p[k] * unscale;
      // The trial's beam near the nominal one, and the mean over the sphere.
      std::vector<Vec3d> at = {beam};
      std::vector<double> pw;
      refinePeaks(a, at, pw, width / 8, threads);
      peak[r] = at[0];
      peakPower[r] = pw[0] * unscale;
      if (settings.directivity) {
        const SphereRule rule = sphereRule(a, DIRECTIVITY_BUDGET, threads);
        res.directivityApproximate = res.directivityApproximate || rule.approximate;
        const auto sp = arrayPower(a, rule.dirs, threads);
        double total = 0;
        for (std::size_t k = 0; k < sp.size(); ++k) total += rule.weights[k] * sp[k];
        meanOverSphere[r] = total / (4 * PI) * unscale;
      }
    });
    reference = peakPower[0] > 0 ? peakPower[0] : 1;
    for (double& v : cutPower) v /= reference;
  }
  res.nominalBeam = peak[0];

  // The cuts: nominal, mean, envelope and each trial's peak sidelobe.
  const std::size_t total = cutDirs.size();
  double floorSum = 0;
  long floorCount = 0;
  res.peakSidelobeDb.assign(static_cast<std::size_t>(trials), -INFINITY);
  res.nominalPeakSidelobeDb = -INFINITY;
  for (std::size_t c = 0; c < figures.size(); ++c) {
    ToleranceCut tc;
    tc.nominal = figures[c];
    const CutFigures& f = tc.nominal;
    const long count = cutCount[c];
    const std::size_t start = cutStart[c];
    tc.throughBeam = f.radiates && !f.flat && f.peakPower >= mainNominal * std::pow(10.0, -MISS_DB / 10);
    tc.nominalPower.resize(static_cast<std::size_t>(count));
    tc.meanPower.resize(static_cast<std::size_t>(count));
    tc.envelopePower.resize(static_cast<std::size_t>(count));
    std::vector<double> column(static_cast<std::size_t>(trials));
    // The main lobe of the nominal cut, as sample indices (from the left null
    // to the right one), and the lobes of the other beams at its level (the
    // mirror image behind a flat array, say), as wide.
    const bool lobe = tc.throughBeam && std::isfinite(f.nullLeftDeg) && std::isfinite(f.nullRightDeg);
    const long left = lobe ? std::lround((f.nullLeftDeg + 180) / f.stepDeg) : 0;
    long right = lobe ? std::lround((f.nullRightDeg + 180) / f.stepDeg) : -1;
    if (lobe && right < left) right += count;
    std::vector<char> beamSample(static_cast<std::size_t>(count), 0);
    if (lobe) {
      const long peakAt = std::lround((f.peakAngleDeg + 180) / f.stepDeg);
      std::vector<long> centres = {peakAt};
      for (double a : f.equalBeamsDeg) centres.push_back(std::lround((a + 180) / f.stepDeg));
      for (long c0 : centres)
        for (long k = c0 - (peakAt - left + (peakAt < left ? count : 0)); k <= c0 + (right - peakAt); ++k)
          beamSample[static_cast<std::size_t>(((k % count) + count) % count)] = 1;
    }
    auto inLobe = [&](long k) { return beamSample[static_cast<std::size_t>(k)] != 0; };
    for (long k = 0; k < count; ++k) {
      const std::size_t d = start + static_cast<std::size_t>(k);
      double sum = 0;
      for (int t = 0; t < trials; ++t) {
        column[static_cast<std::size_t>(t)] = cutPower[static_cast<std::size_t>(t + 1) * total + d];
        sum += column[static_cast<std::size_t>(t)];
      }
      tc.nominalPower[static_cast<std::size_t>(k)] = cutPower[d];
      tc.meanPower[static_cast<std::size_t>(k)] = sum / trials;
      tc.envelopePower[static_cast<std::size_t>(k)] = percentileOf(column, settings.percentile);
      if (!inLobe(k)) {
        floorSum += sum / trials - (coherentPower.empty() ? cutPower[d] : coherentPower[d]);
        ++floorCount;
      }
    }
    if (lobe) {
      // Sidelobes: the highest sample outside the nominal beams' lobes, against
      // the highest inside the main lobe.
      auto sidelobeOf = [&](const double* p) {
        const double top = topOf(p, count, left, right);
        long best = -1;
        for (long k = 0; k < count; ++k)
          if (!inLobe(k) && (best < 0 || p[k] > p[best])) best = k;
        const double side = best < 0 ? 0 : topOf(p, count, best, best);
        return top > 0 && side > 0 ? 10 * std::log10(side / top) : -INFINITY;
      };
      tc.nominalPeakSidelobeDb = sidelobeOf(&cutPower[start]);
      res.nominalPeakSidelobeDb = std::max(res.nominalPeakSidelobeDb, tc.nominalPeakSidelobeDb);
      tc.peakSidelobeDb.resize(static_cast<std::size_t>(trials));
      std::vector<double> own(static_cast<std::size_t>(count));
      for (int t = 0; t < trials; ++t) {
        const double* p = &cutPower[static_cast<std::size_t>(t + 1) * total + start];
        tc.peakSidelobeDb[static_cast<std::size_t>(t)] = sidelobeOf(p);
        res.peakSidelobeDb[static_cast<std::size_t>(t)] =
            std::max(res.peakSidelobeDb[static_cast<std::size_t>(t)], tc.peakSidelobeDb[static_cast<std::size_t>(t)]);
      }
    }
    res.cuts.push_back(std::move(tc));
  }
  res.measuredFloorDb = floorCount > 0 && floorSum > 0 ? 10 * std::log10(floorSum / static_cast<double>(floorCount)) : -INFINITY;

  // Directivity and pointing, per trial.
  const double nominalDirectivity =
      settings.directivity && meanOverSphere[0] > 0 ? 10 * std::log10(peakPower[0] / meanOverSphere[0]) : NAN;
  res.nominalDirectivityDbi = nominalDirectivity;
  for (int t = 1; t <= trials; ++t) {
    res.pointingErrorDeg.push_back(angleDeg(peak[static_cast<std::size_t>(t)], peak[0]));
    if (settings.directivity && meanOverSphere[static_cast<std::size_t>(t)] > 0 && peakPower[static_cast<std::size_t>(t)] > 0)
      res.directivityLossDb.push_back(nominalDirectivity - 10 * std::log10(peakPower[static_cast<std::size_t>(t)] /
                                                                            meanOverSphere[static_cast<std::size_t>(t)]));
    else if (settings.directivity)
      res.directivityLossDb.push_back(INFINITY);
  }
  return res;
}

}  // namespace

ToleranceResult runTolerance(const std::vector<Record>& elements, const ElementPattern& pattern,
                             const std::vector<CutPath>& paths, double stepDeg, const ToleranceErrors& errors,
                             const ToleranceSettings& settings, int threads) {
  return tolerance(elements, pattern, nullptr, paths, stepDeg, errors, settings, threads);
}

ToleranceResult runTolerance(const std::vector<Record>& elements, const ToleranceVector& vector,
                             const std::vector<CutPath>& paths, double stepDeg, const ToleranceErrors& errors,
                             const ToleranceSettings& settings, int threads) {
  return tolerance(elements, ElementPattern{}, &vector, paths, stepDeg, errors, settings, threads);
}

Spread spreadOf(const std::vector<double>& v) {
  Spread s;
  std::vector<double> finite;
  for (double x : v)
    if (std::isfinite(x)) finite.push_back(x);
  if (finite.empty()) return s;
  s.mean = std::accumulate(finite.begin(), finite.end(), 0.0) / static_cast<double>(finite.size());
  double sq = 0;
  for (double x : finite) sq += (x - s.mean) * (x - s.mean);
  s.std = finite.size() > 1 ? std::sqrt(sq / static_cast<double>(finite.size() - 1)) : 0;
  s.p10 = percentileOf(finite, 10);
  s.p50 = percentileOf(finite, 50);
  s.p90 = percentileOf(finite, 90);
  s.max = *std::max_element(finite.begin(), finite.end());
  return s;
}

}  // namespace kaldo::pattern
