#include "pattern/sky_map.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

#include "pattern/directivity.hpp"

namespace kaldo::pattern {

double Beam::thetaDeg() const { return std::acos(std::clamp(u.z, -1.0, 1.0)) * 180 / PI; }

double Beam::phiDeg() const {
  if (std::hypot(u.x, u.y) < 1e-7) return 0.0;
  const double p = std::atan2(u.y, u.x) * 180 / PI;
  // Within float noise of the negative u axis the azimuth is 180, never -180.
  if (p < -180 + 5e-3) return 180.0;
  return std::fabs(p) < 5e-3 ? 0.0 : p;
}

SkyMap computeSkyMap(const PreparedArray& array, int size, const Vec3d* steer, int threads) {
  SkyMap m;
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
    gridFieldUV(array.grid, array.pattern.isotropic, array.pattern.q, us, vs, +1, f.data(), threads);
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
          d.add({u, v, std::sqrt(std::max(0.0, 1 - u * u - v * v))});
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
      // Only beams that can reach the grating level are worth refining.
      if (c < top * std::pow(10.0, -(GRATING_DB + 3) / 10)) continue;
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
        cand.push_back({u, v, std::sqrt(std::max(0.0, 1 - u * u - v * v))});
      }
    }
  if (steer && steer->z > 0) cand.push_back(*steer);
  std::vector<double> cp;
  refinePeaks(array, cand, cp, 1.0 / size, threads);
  std::vector<Beam> beams;
  for (std::size_t k = 0; k < cand.size(); ++k) {
    if (cand[k].z < 0) continue;  // wandered over the horizon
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
  const Vec3d aim = steer && steer->z > 0 ? *steer : Vec3d{0, 0, 1};
  for (const auto& b : beams)
    if (b.power >= m.main.power * (1 - 1e-6) && dot(b.u, aim) > dot(m.main.u, aim)) m.main = b;
  for (const auto& b : beams)
    if (&b != &m.main && !(b.u.x == m.main.u.x && b.u.y == m.main.u.y) &&
        b.power >= m.main.power * std::pow(10.0, -GRATING_DB / 10))
      m.grating.push_back(b);
  return m;
}

}  // namespace kaldo::pattern
