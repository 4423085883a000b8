#include "pattern/analysis.hpp"

#include <algorithm>
#include <cmath>

#include "pattern/polarisation.hpp"

namespace kaldo::pattern {

PatternAnalysis analysePattern(const PreparedArray& array, const std::vector<CutPath>& paths, double stepDeg,
                               bool withDirectivity, const Vec3d* steer, int threads) {
  PatternAnalysis a;
  for (const auto& c : paths) a.cuts.push_back(analyseCut(array, c, stepDeg, threads));
  a.withDirectivity = withDirectivity;
  a.polarised = array.vector && array.vector->part == FieldPart::Co;
  // The directivity is that of the whole field, co-polar and cross-polar.
  const PreparedArray whole = a.polarised ? withPart(array, FieldPart::Total) : PreparedArray{};
  if (withDirectivity)
    a.directivity = directivity(a.polarised ? whole : array, cutPeakDirections(a.cuts, steer), threads, DIRECTIVITY_BUDGET);
  // The main beam: the peak over the sphere, or without it the highest peak
  // found on the sphere from the cuts' peaks and the steering direction (for
  // a co-polar pattern, the co-polar peak, searched from those and the
  // whole field's peak).
  if (a.polarised) {
    std::vector<Vec3d> hints = cutPeakDirections(a.cuts, steer);
    if (a.directivity.radiates) hints.push_back(a.directivity.peak);
    a.mainBeam = mainBeamPower(array, a.cuts, nullptr, steer, threads);
    for (const Vec3d& h : hints) {
      std::vector<Vec3d> at = {h};
      std::vector<double> p;
      refinePeaks(array, at, p, 0.01, threads);
      a.mainBeam = std::max(a.mainBeam, p[0]);
    }
    if (a.directivity.radiates && a.mainBeam > 0)
      a.coPolarDirectivityDbi = 10 * std::log10(a.mainBeam / a.directivity.meanPower);
    const PreparedArray cross = withPart(array, FieldPart::Cross);
    for (const auto& c : paths) a.crossCuts.push_back(analyseCut(cross, c, stepDeg, threads));
    a.crossPeak = findMainBeam(cross, cutPeakDirections(a.crossCuts, nullptr), threads);
  } else {
    a.mainBeam = mainBeamPower(array, a.cuts, withDirectivity ? &a.directivity : nullptr, steer, threads);
  }
  for (const auto& c : a.cuts) a.reports.push_back(reportOf(c, a.radiates() ? a.mainBeam : 1.0));
  return a;
}

Vec3d phaseRampDirection(const PatternAnalysis& analysis, const Vec3d* steer) {
  if (steer) return *steer;
  if (analysis.directivity.radiates) return analysis.directivity.peak;
  Vec3d beam{0, 0, 1};
  double best = -1;
  for (const auto& c : analysis.cuts)
    if (c.radiates && c.peakPower > best) {
      best = c.peakPower;
      beam = c.path.direction(c.peakAngleDeg);
    }
  return beam;
}

}  // namespace kaldo::pattern
