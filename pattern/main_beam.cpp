#include "pattern/main_beam.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kaldo::pattern {

double dbOf(double p, double ref) {
  if (!(p > 0)) return -std::numeric_limits<double>::infinity();
  return 10 * std::log10(p / ref);
}

Angles anglesOf(const Vec3d& u) {
  Angles a;
  a.theta = std::acos(std::clamp(u.z, -1.0, 1.0)) * 180 / PI;
  a.phi = (std::fabs(u.x) < 1e-12 && std::fabs(u.y) < 1e-12) ? 0.0 : std::atan2(u.y, u.x) * 180 / PI;
  return a;
}

CutReport reportOf(const CutFigures& f, double ref) {
  CutReport r;
  r.f = &f;
  r.peakDb = f.radiates ? dbOf(f.peakPower, ref) : std::numeric_limits<double>::quiet_NaN();
  r.lobed = f.radiates && !f.flat;
  r.throughBeam = f.radiates && r.peakDb >= -MISS_DB;
  if (r.lobed && r.throughBeam && std::isfinite(f.sidelobeDb)) r.sidelobeDb = f.sidelobeDb + r.peakDb;
  return r;
}

std::vector<Vec3d> cutPeakDirections(const std::vector<CutFigures>& cuts, const Vec3d* steer) {
  std::vector<Vec3d> d;
  for (const auto& c : cuts)
    if (c.radiates) d.push_back(c.path.direction(c.peakAngleDeg));
  if (steer) d.push_back(*steer);
  return d;
}

double mainBeamPower(const PreparedArray& array, const std::vector<CutFigures>& cuts, const DirectivityResult* dir,
                     const Vec3d* steer, int threads) {
  double ref = 0;
  for (const auto& c : cuts) ref = std::max(ref, c.peakPower);
  if (dir && dir->radiates) ref = std::max(ref, dir->peakPower);
  if (!dir && array.size() > 0) {
    std::vector<Vec3d> d = cutPeakDirections(cuts, steer);
    std::vector<double> p;
    refinePeaks(array, d, p, 0.01, threads);
    for (double v : p) ref = std::max(ref, v);
  }
  return ref;
}

double levelAt(const PreparedArray& array, const CutFigures& f, double angle, double ref) {
  const double kf = (angle + 180) / f.stepDeg;
  const long k = std::lround(kf);
  double p;
  if (std::fabs(kf - static_cast<double>(k)) < 1e-6) {
    p = f.power[static_cast<std::size_t>(k) % f.power.size()];
  } else {
    Directions d;
    d.add(f.path.direction(angle));
    p = arrayPower(array, d, 1)[0];
  }
  return dbOf(p, ref);
}

}  // namespace kaldo::pattern
