#include "pattern/quantisation.hpp"

#include <algorithm>
#include <cmath>

#include "pattern/directivity.hpp"
#include "pattern/random_draws.hpp"
#include "pattern/sky_map.hpp"

namespace kaldo::pattern {

namespace {

Vec3d scaled(const Vec3d& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3d sum(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3d unit(const Vec3d& v) { return scaled(v, 1 / std::sqrt(dot(v, v))); }

// The directions an array cannot tell apart from b are those with the same
// components along the span of its positions: for a line, a cone about it;
// for a flat array, the mirror image.  Of them, the one nearest the main
// beam u is where a lobe is reported.
struct Span {
  int rank = 3;
  Vec3d axis;  // along a line, or normal to a flat array
};

Span spanOf(const std::vector<Record>& elements) {
  Vec3d c;
  for (const Record& r : elements) c = sum(c, {r.X, r.Y, r.Z});
  c = scaled(c, 1.0 / static_cast<double>(std::max<std::size_t>(1, elements.size())));
  double m[3][3] = {};
  for (const Record& r : elements) {
    const double d[3] = {r.X - c.x, r.Y - c.y, r.Z - c.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] += d[i] * d[j];
  }
  auto apply = [&](const Vec3d& v) {
    return Vec3d{m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                 m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  };
  const double trace = m[0][0] + m[1][1] + m[2][2];
  Span s;
  if (!(trace > 0)) return s;
  // The largest principal axis by power iteration; the spread across it tells
  // a line, the spread off the plane of the two largest a flat array.
  Vec3d e{0.577, 0.578, 0.576};
  for (int k = 0; k < 200; ++k) e = unit(apply(e));
  const double along = dot(e, apply(e));
  if (trace - along < 1e-9 * trace) {
    s.rank = 1;
    s.axis = e;
    return s;
  }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // det = l1 l2 l3: the smallest is tiny against the others.
  if (std::fabs(det) < 1e-9 * along * (trace - along) * trace) {
    // The normal: the axis of least spread, from the inverse iteration's limit
    // (the cross product of two rows of the matrix spans it).
    Vec3d n{m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2], m[0][0] * m[1][1] - m[0][1] * m[1][0]};
    for (int i = 0; i < 3 && dot(n, n) < 1e-30 * trace * trace * trace * trace; ++i) {
      const int a = (i + 1) % 3, b = (i + 2) % 3;
      n = {m[a][1] * m[b][2] - m[a][2] * m[b][1], m[a][2] * m[b][0] - m[a][0] * m[b][2], m[a][0] * m[b][1] - m[a][1] * m[b][0]};
    }
    if (dot(n, n) > 0) {
      s.rank = 2;
      s.axis = unit(n);
    }
  }
  return s;
}

Vec3d nearestAlike(const Span& span, const Vec3d& b, const Vec3d& u) {
  if (span.rank == 1) {
    const double along = dot(b, span.axis);
    const Vec3d across = sum(u, scaled(span.axis, -dot(u, span.axis)));
    const double n2 = dot(across, across);
    if (n2 < 1e-12) return b;
    return sum(scaled(span.axis, along), scaled(across, std::sqrt(std::max(0.0, 1 - along * along) / n2)));
  }
  if (span.rank == 2) {
    const Vec3d inPlane = sum(b, scaled(span.axis, -dot(b, span.axis)));
    const double side = dot(u, span.axis) < 0 ? -1 : 1;
    return sum(inPlane, scaled(span.axis, side * std::sqrt(std::max(0.0, 1 - dot(inPlane, inPlane)))));
  }
  return b;
}

}  // namespace

StepsApplied applyHardwareSteps(std::vector<Record>& elements, const HardwareSteps& steps) {
  StepsApplied out;
  if (!steps.any()) return out;
  double largest = 0;
  for (const Record& r : elements) largest = std::max(largest, std::hypot(static_cast<double>(r.Are), static_cast<double>(r.Aim)));
  const double phaseStep = steps.phaseBits > 0 ? TWO_PI / std::ldexp(1.0, steps.phaseBits) : 0;
  const double lastStep = steps.attenBits > 0 ? (std::ldexp(1.0, steps.attenBits) - 1) : 0;
  RandomDraws draws(steps.seed, 0);
  double phaseSq = 0, ampSq = 0;
  int radiating = 0;
  for (Record& r : elements) {
    // Every element takes its draw, so that an element's offset does not
    // depend on which others radiate.
    const double offset = steps.dither ? (draws.uniform() - 0.5) * phaseStep : 0;
    const double magnitude = std::hypot(static_cast<double>(r.Are), static_cast<double>(r.Aim));
    if (magnitude == 0) continue;
    double phase = std::atan2(static_cast<double>(r.Aim), static_cast<double>(r.Are)), set = phase;
    if (phaseStep > 0) set = std::round((phase + offset) / phaseStep) * phaseStep - offset;
    double amplitude = magnitude;
    if (steps.attenBits > 0 && largest > 0) {
      const double attenuation = -20 * std::log10(magnitude / largest);
      double k = std::round(attenuation / steps.attenLsbDb);
      if (k > lastStep) {
        k = lastStep;
        ++out.elementsAtFullAttenuation;
      }
      amplitude = largest * std::pow(10.0, -k * steps.attenLsbDb / 20);
    }
    const double dPhase = std::remainder(set - phase, TWO_PI);
    phaseSq += dPhase * dPhase;
    const double dDb = 20 * std::log10(amplitude / magnitude);
    ampSq += dDb * dDb;
    ++radiating;
    r.Are = static_cast<float>(amplitude * std::cos(set));
    r.Aim = static_cast<float>(amplitude * std::sin(set));
  }
  if (radiating > 0) {
    out.rmsPhaseErrorDeg = std::sqrt(phaseSq / radiating) * 180 / PI;
    out.rmsAmplitudeErrorDb = std::sqrt(ampSq / radiating);
  }
  return out;
}

std::vector<QuantisationLobe> quantisationLobes(const std::vector<Record>& designed, const ElementPattern& pattern,
                                                const PreparedArray& stepped, const Vec3d& u, int phaseBits,
                                                double mainPower, int threads) {
  std::vector<QuantisationLobe> lobes;
  if (phaseBits <= 0 || !(mainPower > 0)) return lobes;
  const double levels = std::ldexp(1.0, phaseBits);
  // The ramp's harmonics are beams of the designed amplitudes: the phases,
  // steering among them, are the ramp.
  std::vector<Record> amplitudes = designed;
  for (Record& r : amplitudes) {
    r.Are = static_cast<float>(std::hypot(static_cast<double>(r.Are), static_cast<double>(r.Aim)));
    r.Aim = 0;
  }
  double reach = 0;
  for (const Record& r : amplitudes) reach = std::max(reach, std::hypot(static_cast<double>(r.X), static_cast<double>(r.Y), static_cast<double>(r.Z)));
  const Span span = spanOf(designed);
  // The designed array's beam at u: the level a harmonic's beam reaches when
  // its steering vector, aliased by the lattice, falls in the visible region.
  const PreparedArray atBeam = prepareArray(amplitudes, pattern, &u);
  Directions one;
  one.add(u);
  const double beam = arrayPower(atBeam, one, threads)[0];
  for (const int m : {-1, 1, -2, 2}) {
    QuantisationLobe lobe;
    lobe.order = m;
    const double factor = 1 + m * levels;
    lobe.expectedDb = -20 * std::log10(std::fabs(factor));
    // The harmonic is the designed array steered to the vector factor * u,
    // which is no direction: its beam is found on the sphere, where the
    // array's lattice (if it has one) brings it.
    const Vec3d v{factor * u.x, factor * u.y, factor * u.z};
    const PreparedArray harmonic = prepareArray(amplitudes, pattern, &v);
    const SkyMap sky = computeSkyMap(harmonic, 128, &u, threads);
    // Of the beams as high as the highest (a ring of them about a line
    // array), the one nearest the main beam.
    Beam top = sky.main;
    for (const Beam& b : sky.grating)
      if (b.power >= sky.main.power * (1 - 1e-3) && dot(b.u, u) > dot(top.u, u)) top = b;
    // A harmonic whose beam lands on the main beam (a broadside beam has no
    // ramp to step) is no lobe of its own.
    const double apart = std::hypot(top.u.x - u.x, top.u.y - u.y, top.u.z - u.z);
    if (sky.main.power >= 0.5 * beam && beam > 0 && apart * reach > 2 * PI) {
      lobe.inView = true;
      // The stepped array's level at the harmonic's beam: a lobe near the main
      // beam stands on its skirt, and a search for the top would climb it.
      lobe.direction = nearestAlike(span, top.u, u);
      Directions at;
      at.add(lobe.direction);
      lobe.levelDb = 10 * std::log10(arrayPower(stepped, at, threads)[0] / mainPower);
    }
    lobes.push_back(lobe);
  }
  return lobes;
}

}  // namespace kaldo::pattern
