#include "pattern/sky_map.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

#include "pattern/directivity.hpp"
#include "pattern/main_beam.hpp"

namespace kaldo::pattern {

double Beam::thetaDeg() const { return std::acos(std::clamp(u.z, -1.0, 1.0)) * 180 / PI; }

double Beam::phiDeg() const {
  if (std::hypot(u.x, u.y) < AZIMUTH_MEANINGLESS) return 0.0;
  const double p = std::atan2(u.y, u.x) * 180 / PI;
  // Within float noise of the negative u axis the azimuth is 180, never -180.
  if (p < -180 + 5e-3) return 180.0;
  return std::fabs(p) < 5e-3 ? 0.0 : p;
}

bool gratingLobes(const PreparedArray& array, const Vec3d& main, int threads, std::vector<Beam>& lobes) {
  lobes.clear();
  double a1[2], a2[2];
  if (!array.onGrid() || !latticeBasis(array.grid, a1, a2)) return false;
  // The reciprocal lattice: b_i . a_j = 2 pi when i = j, 0 otherwise.
  const double det = a1[0] * a2[1] - a1[1] * a2[0];
  const double b1[2] = {TWO_PI * a2[1] / det, -TWO_PI * a2[0] / det};
  const double b2[2] = {-TWO_PI * a1[1] / det, TWO_PI * a1[0] / det};
  const double side = main.z < 0 ? -1 : 1;
  const long reach = static_cast<long>(std::ceil(2 * std::max(std::hypot(a1[0], a1[1]), std::hypot(a2[0], a2[1])) / TWO_PI)) + 1;
  std::vector<Vec3d> cand;
  for (long p = -reach; p <= reach; ++p)
    for (long q = -reach; q <= reach && cand.size() < 4096; ++q) {
      if (p == 0 && q == 0) continue;
      const double u = main.x + static_cast<double>(p) * b1[0] + static_cast<double>(q) * b2[0];
      const double v = main.y + static_cast<double>(p) * b1[1] + static_cast<double>(q) * b2[1];
      if (u * u + v * v >= 1) continue;
      cand.push_back({u, v, side * std::sqrt(1 - u * u - v * v)});
    }
  // Each refined from where the lattice puts it (an element pattern moves it
  // a little), starting well inside its beamwidth.
  double reachOfArray = 1;
  for (float x : array.grid.xs) reachOfArray = std::max(reachOfArray, std::fabs(double{x}));
  for (float y : array.grid.ys) reachOfArray = std::max(reachOfArray, std::fabs(double{y}));
  std::vector<double> cp;
  refinePeaks(array, cand, cp, 0.25 * PI / (2 * reachOfArray), threads);
  for (std::size_t k = 0; k < cand.size(); ++k) lobes.push_back({cand[k], cp[k]});
  std::sort(lobes.begin(), lobes.end(), [](const Beam& l, const Beam& r) { return l.power > r.power; });
  return true;
}

SkyMap computeSkyMap(const PreparedArray& array, int size, const Vec3d* steer, int threads, double otherBeamsDb) {
  return computeHemisphereMap(array, size, steer, threads, false, otherBeamsDb);
}

SkyMap computeHemisphereMap(const PreparedArray& array, int size, const Vec3d* steer, int threads, bool rear,
                            double otherBeamsDb) {
  // The sign of w on the map: + in front, - behind.
  const double side = rear ? -1 : 1;
  SkyMap m;
  m.otherBeamsDb = otherBeamsDb;
  m.grid.n = size;
  const Grid& g = m.grid;
  const std::size_t n = static_cast<std::size_t>(size);
  m.power.assign(n * n, 0.0);
  if (array.onGrid()) {
    // A planar grid: the whole map is two matrix products.
    std::vector<double> us(n), vs(n);
    for (int i = 0; i < size; ++i) us[static_cast<std::size_t>(i)] = g.u(i);
    for (int j = 0; j < size; ++j) vs[static_cast<std::size_t>(j)] = g.v(j);
    std::vector<std::complex<double>> f(n * n);
    gridFieldUV(array.grid, array.pattern.isotropic, array.pattern.q, us, vs, static_cast<int>(side), f.data(), threads);
    for (std::size_t k = 0; k < n * n; ++k) m.power[k] = std::norm(f[k]);
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i)
        if (!g.visible(i, j)) m.power[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)] = 0;
  } else {
    Directions d;
    std::vector<std::size_t> where;
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i)
        if (g.visible(i, j)) {
          const double u = g.u(i), v = g.v(j);
          d.add({u, v, side * std::sqrt(std::max(0.0, 1 - u * u - v * v))});
          where.push_back(static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i));
        }
    const auto p = arrayPower(array, d, threads);
    for (std::size_t k = 0; k < p.size(); ++k) m.power[where[k]] = p[k];
  }

  // Local maxima of the pixels (ties broken by position), the steering direction
  // too, refined; the highest is the main beam.
  auto at = [&](int i, int j) { return m.power[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)]; };
  double top = 0;
  for (double v : m.power) top = std::max(top, v);
  if (!(top > 0)) return m;
  std::vector<Vec3d> cand;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      if (!g.visible(i, j)) continue;
      const double c = at(i, j);
      // Only beams that can reach the level listed are worth refining.
      if (c < top * std::pow(10.0, -(otherBeamsDb + 3) / 10)) continue;
      bool peak = true;
      for (int dj = -1; dj <= 1 && peak; ++dj)
        for (int di = -1; di <= 1 && peak; ++di) {
          if (!di && !dj) continue;
          const int a = i + di, b = j + dj;
          if (a < 0 || b < 0 || a >= size || b >= size || !g.visible(a, b)) continue;
          const double o = at(a, b);
          if (o > c || (o == c && (dj < 0 || (dj == 0 && di < 0)))) peak = false;
        }
      if (peak) {
        const double u = g.u(i), v = g.v(j);
        cand.push_back({u, v, side * std::sqrt(std::max(0.0, 1 - u * u - v * v))});
      }
    }
  if (steer && side * steer->z > 0) cand.push_back(*steer);
  std::vector<double> cp;
  refinePeaks(array, cand, cp, 1.0 / size, threads);
  std::vector<Beam> beams;
  for (std::size_t k = 0; k < cand.size(); ++k) {
    if (side * cand[k].z < 0) continue;  // wandered over the horizon
    // Candidates that climbed to the same top are one beam.
    bool seen = false;
    for (auto& b : beams)
      if (std::hypot(b.u.x - cand[k].x, b.u.y - cand[k].y) < 1.5 / size) {
        if (cp[k] > b.power) b = {cand[k], cp[k]};
        seen = true;
      }
    if (!seen) beams.push_back({cand[k], cp[k]});
  }
  if (beams.empty()) return m;
  std::sort(beams.begin(), beams.end(), [](const Beam& a, const Beam& b) { return a.power > b.power; });
  m.main = beams.front();
  // Of beams at one level, the one nearest the steering direction (or broadside) is the main one.
  const Vec3d aim = steer && side * steer->z > 0 ? *steer : Vec3d{0, 0, side};
  for (const auto& b : beams)
    if (b.power >= m.main.power * (1 - 1e-6) && dot(b.u, aim) > dot(m.main.u, aim)) m.main = b;
  std::vector<Beam> lobes;
  m.lattice = gratingLobes(array, m.main.u, threads, lobes);
  if (m.lattice) {
    for (const auto& b : lobes)
      if (side * b.u.z > 0) m.grating.push_back(b);
    return m;
  }
  for (const auto& b : beams)
    if (&b != &m.main && !(b.u.x == m.main.u.x && b.u.y == m.main.u.y) &&
        b.power >= m.main.power * std::pow(10.0, -otherBeamsDb / 10))
      m.grating.push_back(b);
  return m;
}

}  // namespace kaldo::pattern
