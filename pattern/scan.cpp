#include "pattern/scan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pattern/cuts.hpp"
#include "pattern/planar_grid.hpp"

namespace kaldo::pattern {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ScanPoint scanPointOf(const PreparedArray& array, double thetaDeg, double phiDeg, double stepDeg, int threads) {
  ScanPoint p;
  p.thetaDeg = thetaDeg;
  p.phiDeg = phiDeg;
  const Vec3d u = cutDirection(thetaDeg, phiDeg);
  // The cut in the plane of the scan, and the one across it: the conical cut
  // at the beam's theta, or at broadside the cut a quarter turn round.
  const bool atZenith = std::fabs(thetaDeg) < 1;
  const std::vector<CutPath> paths = {{false, phiDeg}, atZenith ? CutPath{false, phiDeg + 90} : CutPath{true, thetaDeg}};
  const PatternAnalysis a = analysePattern(array, paths, stepDeg, true, &u, threads);
  if (!a.radiates() || !a.directivity.radiates) return p;
  p.radiates = true;
  p.directivityDbi = a.directivity.dbi;
  p.coPolarDirectivityDbi = a.polarised ? a.coPolarDirectivityDbi : a.directivity.dbi;
  p.peak = a.directivity.peak;
  const CutReport& along = a.reports[0];
  const CutReport& across = a.reports[1];
  p.beamwidthDeg = along.lobed && along.throughBeam ? along.f->beamwidth3dbDeg : kNaN;
  double w = across.lobed && across.throughBeam ? across.f->beamwidth3dbDeg : kNaN;
  if (!atZenith && std::isfinite(w)) {
    // A conical cut's width is in azimuth: on the sphere it is the angle
    // between its two edges.
    const Vec3d l = cutDirection(thetaDeg, across.f->halfPowerLeftDeg), r = cutDirection(thetaDeg, across.f->halfPowerRightDeg);
    w = std::acos(std::clamp(dot(l, r), -1.0, 1.0)) * 180 / PI;
  }
  p.beamwidthAcrossDeg = w;
  p.peakSidelobeDb = kNaN;
  for (const auto& r : a.reports)
    if (std::isfinite(r.sidelobeDb)) p.peakSidelobeDb = std::isfinite(p.peakSidelobeDb) ? std::max(p.peakSidelobeDb, r.sidelobeDb) : r.sidelobeDb;
  return p;
}

}  // namespace

double gratingOnsetDeg(const double a1[2], const double a2[2], double phiDeg) {
  // The reciprocal lattice in direction cosines: b_i . a_j = 2 pi when i = j.
  const double det = a1[0] * a2[1] - a1[1] * a2[0];
  if (det == 0) return kNaN;
  const double b1[2] = {TWO_PI * a2[1] / det, -TWO_PI * a2[0] / det};
  const double b2[2] = {-TWO_PI * a1[1] / det, TWO_PI * a1[0] / det};
  const double dx = std::cos(phiDeg * PI / 180), dy = std::sin(phiDeg * PI / 180);
  // The beam at s (dx, dy), s = sin(theta), has a lobe at s d + g; it enters
  // when |s d + g| = 1, the lesser root of s^2 + 2 s (d . g) + |g|^2 - 1.
  double best = 2;
  const int reach = 4;
  for (int p = -reach; p <= reach; ++p)
    for (int q = -reach; q <= reach; ++q) {
      if (p == 0 && q == 0) continue;
      const double gx = p * b1[0] + q * b2[0], gy = p * b1[1] + q * b2[1];
      const double dg = dx * gx + dy * gy, g2 = gx * gx + gy * gy;
      const double disc = dg * dg - g2 + 1;
      if (disc < 0) continue;
      const double lo = -dg - std::sqrt(disc), hi = -dg + std::sqrt(disc);
      // Inside the circle for s between the roots.
      const double s = lo >= 0 ? lo : (hi >= 0 ? 0 : 2);
      best = std::min(best, s);
    }
  return best < 1 - 1e-12 ? std::asin(best) * 180 / PI : kNaN;
}

ScanResult scanArray(const std::function<PreparedArray(const Vec3d&)>& prepare, const PreparedArray& lattice,
                     const std::vector<double>& thetasDeg, const std::vector<double>& phisDeg, double stepDeg,
                     int threads) {
  ScanResult r;
  double a1[2], a2[2];
  r.lattice = lattice.onGrid() && latticeBasis(lattice.grid, a1, a2);
  for (double phi : phisDeg) r.onsetDeg.push_back(r.lattice ? gratingOnsetDeg(a1, a2, phi) : kNaN);
  const Vec3d zenith{0, 0, 1};
  r.broadside = scanPointOf(prepare(zenith), 0, 0, stepDeg, threads);
  const double reference = r.broadside.coPolarDirectivityDbi;
  for (std::size_t k = 0; k < phisDeg.size(); ++k)
    for (double theta : thetasDeg) {
      ScanPoint p = scanPointOf(prepare(cutDirection(theta, phisDeg[k])), theta, phisDeg[k], stepDeg, threads);
      p.scanLossDb = r.broadside.radiates && p.radiates ? reference - p.coPolarDirectivityDbi : kNaN;
      p.gratingLobe = std::isfinite(r.onsetDeg[k]) && std::fabs(theta) >= r.onsetDeg[k];
      r.points.push_back(p);
    }
  return r;
}

}  // namespace kaldo::pattern
