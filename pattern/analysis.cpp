#include "pattern/analysis.hpp"

namespace kaldo::pattern {

PatternAnalysis analysePattern(const PreparedArray& array, const std::vector<CutPath>& paths, double stepDeg,
                               bool withDirectivity, const Vec3d* steer, int threads) {
  PatternAnalysis a;
  for (const auto& c : paths) a.cuts.push_back(analyseCut(array, c, stepDeg, threads));
  a.withDirectivity = withDirectivity;
  if (withDirectivity)
    a.directivity = directivity(array, cutPeakDirections(a.cuts, steer), threads, DIRECTIVITY_BUDGET);
  // The main beam: the peak over the sphere, or without it the highest peak
  // found on the sphere from the cuts' peaks and the steering direction.
  a.mainBeam = mainBeamPower(array, a.cuts, withDirectivity ? &a.directivity : nullptr, steer, threads);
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
