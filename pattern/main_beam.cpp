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
  // Within 0.005 degree of the axis (shown as theta 0.00 or 180.00) the
  // azimuth means nothing: it is 0.
  a.phi = std::hypot(u.x, u.y) < AZIMUTH_MEANINGLESS ? 0.0 : std::atan2(u.y, u.x) * 180 / PI;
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
  if (!dir && array.size() > 0) ref = std::max(ref, findMainBeam(array, cutPeakDirections(cuts, steer), threads).power);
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

namespace kaldo::pattern {

namespace {

// Whether the elements are isotropic and scalar and lie on one line through
// the centre, within a thousandth of a radian of phase or a millionth of the
// line's half-length, the rounding of a long line (then the axis, a unit
// vector): such an array's |F|^2 is the same all round the line, and a
// candidate found on one meridian is refined on the array itself.
bool isotropicLine(const PreparedArray& a, Vec3d& axis) {
  if (!a.pattern.isotropic || a.vector || a.size() < 2) return false;
  std::size_t far = 0;
  double best = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double r2 = double{a.x[i]} * a.x[i] + double{a.y[i]} * a.y[i] + double{a.z[i]} * a.z[i];
    if (r2 > best) {
      best = r2;
      far = i;
    }
  }
  if (!(best > 0)) return false;
  const double len = std::sqrt(best);
  axis = {a.x[far] / len, a.y[far] / len, a.z[far] / len};
  for (std::size_t i = 0; i < a.size(); ++i) {
    const Vec3d r{a.x[i], a.y[i], a.z[i]};
    const double along = dot(r, axis);
    if (std::hypot(r.x - along * axis.x, r.y - along * axis.y, r.z - along * axis.z) > std::max(1e-3, 1e-6 * len)) return false;
  }
  return true;
}

// A unit vector at right angles to the unit vector axis: the part of +z across
// it (of +x when the axis is z), so that the meridian searched runs through
// the front.
Vec3d acrossLine(const Vec3d& axis) {
  const Vec3d up = std::fabs(axis.z) < 0.9 ? Vec3d{0, 0, 1} : Vec3d{1, 0, 0};
  const double along = dot(up, axis);
  const Vec3d v{up.x - along * axis.x, up.y - along * axis.y, up.z - along * axis.z};
  const double len = std::sqrt(dot(v, v));
  return {v.x / len, v.y / len, v.z / len};
}

// Directions over the whole sphere about step apart (fewer past the search's
// budget, which beam then records), on a Fibonacci lattice; spacing is their
// mean distance.
void sphereSamples(const PreparedArray& a, double step, MainBeam& beam, double& spacing, Directions& d) {
  double count = 4 * PI / (step * step);
  const double most = std::min(MAX_SEARCH_DIRECTIONS, BEAM_SEARCH_BUDGET / static_cast<double>(a.size()));
  if (count > most) {
    count = most;
    beam.approximate = true;
  }
  const long m = std::max(64L, static_cast<long>(count));
  spacing = std::sqrt(4 * PI / static_cast<double>(m));
  for (long i = 0; i < m; ++i) {
    const double z = 1 - (2.0 * static_cast<double>(i) + 1) / static_cast<double>(m);
    const double s = std::sqrt(std::max(0.0, 1 - z * z)), phi = static_cast<double>(i) * 2.399963229728653;
    d.add({s * std::cos(phi), s * std::sin(phi), z});
  }
}

}  // namespace

MainBeam findMainBeam(const PreparedArray& a, const std::vector<Vec3d>& hints, int threads) {
  MainBeam beam;
  if (a.size() == 0 || !(a.sumAbs > 0)) return beam;
  std::vector<Vec3d> cand = hints;
  double spacing = 0.01;
  if (a.onGrid()) {
    for (const Vec3d& c : gridPeakCandidates(a, 8, threads, spacing)) cand.push_back(c);
  } else {
    // Directions pi / (2 R) apart see every lobe of an array of radius R; past
    // the budget they are fewer, and the search may miss a narrow beam.
    double r = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      r = std::max(r, std::sqrt(double{a.x[i]} * a.x[i] + double{a.y[i]} * a.y[i] + double{a.z[i]} * a.z[i]));
    const double step = PI / (2 * std::max(r, 1.0));
    Directions d;
    Vec3d axis;
    if (isotropicLine(a, axis)) {
      // Isotropic elements on one line radiate alike all round it: |F|^2
      // depends only on the angle from the line, so one half-meridian,
      // pi / (2 R) apart, sees every lobe.
      const Vec3d across = acrossLine(axis);
      // Held to the search's budget before it becomes an integer: elements
      // 1e30 radians apart would ask for 1e30 samples.
      const double samples = std::ceil(PI / step) + 1;
      const double most = std::min(MAX_SEARCH_DIRECTIONS, BEAM_SEARCH_BUDGET / static_cast<double>(a.size()));
      if (samples > most) beam.approximate = true;
      const long m = std::max(64L, static_cast<long>(std::min(samples, most)));
      spacing = PI / static_cast<double>(m - 1);
      for (long i = 0; i < m; ++i) {
        const double t = spacing * static_cast<double>(i), c = std::cos(t), s = std::sin(t);
        d.add({c * axis.x + s * across.x, c * axis.y + s * across.y, c * axis.z + s * across.z});
      }
    } else {
      sphereSamples(a, step, beam, spacing, d);
    }
    const auto p = arrayPower(a, d, threads);
    std::vector<std::size_t> idx(p.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    const std::size_t top = std::min<std::size_t>(idx.size(), 4096);
    std::partial_sort(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(top), idx.end(),
                      [&](std::size_t l, std::size_t q) { return p[l] > p[q] || (p[l] == p[q] && l < q); });
    const double apart = std::cos(std::min(PI, 3 * spacing));
    std::vector<Vec3d> found;
    for (std::size_t t = 0; t < top && found.size() < 8; ++t) {
      const Vec3d u{d.x[idx[t]], d.y[idx[t]], d.z[idx[t]]};
      bool near = false;
      for (const auto& c : found) near = near || dot(c, u) > apart;
      if (!near && p[idx[t]] > 0) found.push_back(u);
    }
    for (const auto& u : found) cand.push_back(u);
  }
  std::vector<double> cp;
  refinePeaks(a, cand, cp, spacing, threads);
  for (std::size_t i = 0; i < cand.size(); ++i)
    if (cp[i] > beam.power * (1 + 1e-5) || (beam.power == 0 && cp[i] > 0)) {
      beam.power = cp[i];
      beam.u = cand[i];
    }
  return beam;
}

}  // namespace kaldo::pattern
