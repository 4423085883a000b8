#pragma once
// The analysis behind kaldo-view's pattern and report commands: the cuts and
// their figures, the directivity and the main beam the levels are relative to.
#include <vector>

#include "pattern/array_sum.hpp"
#include "pattern/cuts.hpp"
#include "pattern/directivity.hpp"
#include "pattern/main_beam.hpp"

namespace kaldo::pattern {

// The cuts, the directivity (when asked for) and the main beam of an array.
// The reports point into cuts, so an analysis is moved, never copied.
struct PatternAnalysis {
  std::vector<CutFigures> cuts;
  bool withDirectivity = false;
  DirectivityResult directivity;  // radiates is false when not asked for
  double mainBeam = 0;            // |F|^2 of the main beam; 0 when the array radiates nothing
  std::vector<CutReport> reports; // one a cut, relative to the main beam (to 1 when it radiates nothing)
  // With polarised elements and a reference polarisation (the array's power
  // its co-polar part): the cuts of the cross-polar part, its peak on the
  // sphere, and the co-polar directivity (the directivity of the whole field
  // taken by the co-polar part at the main beam).  The directivity itself is
  // that of the whole vector field.
  bool polarised = false;
  std::vector<CutFigures> crossCuts;
  MainBeam crossPeak;
  double coPolarDirectivityDbi = 0;

  PatternAnalysis() = default;
  PatternAnalysis(PatternAnalysis&&) = default;
  PatternAnalysis& operator=(PatternAnalysis&&) = default;
  PatternAnalysis(const PatternAnalysis&) = delete;
  PatternAnalysis& operator=(const PatternAnalysis&) = delete;
  bool radiates() const { return mainBeam > 0; }
};

// Samples each cut (at least as finely as stepDeg degrees), works out the
// directivity when withDirectivity, finds the main beam and reports each cut
// against it.  steer, when given, is the unit vector the beam is steered to.
PatternAnalysis analysePattern(const PreparedArray& array, const std::vector<CutPath>& paths, double stepDeg,
                               bool withDirectivity, const Vec3d* steer, int threads);

// The direction the array's phase ramp points its beam at, where the
// quantisation lobes of its phase steps are reckoned from: the steering
// direction when there is one; else the main beam, the peak on the sphere, or
// without it the highest cut's peak (broadside when no cut radiates).
Vec3d phaseRampDirection(const PatternAnalysis& analysis, const Vec3d* steer);

}  // namespace kaldo::pattern
