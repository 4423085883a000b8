#pragma once
// Pattern cuts, against theta for a fixed phi or against phi for a fixed theta
// (conical cuts), and the figures of merit of a cut.
#include <vector>

#include "pattern/array_sum.hpp"

namespace kaldo::pattern {

// The direction of theta (degrees, -180..180) in the cut phi (degrees): negative
// theta lies in the half-plane phi + 180.  Multiples of 90 degrees are exact.
Vec3d cutDirection(double thetaDeg, double phiDeg);

// Which cut: phi fixed, the angle along it theta from -180 to 180 (negative
// theta in the half-plane phi + 180); or, for a conical cut, theta fixed and the
// angle along it phi from -180 to 180.
struct CutPath {
  bool conical = false;
  double fixedDeg = 0;
  Vec3d direction(double angleDeg) const {
    return conical ? cutDirection(fixedDeg, angleDeg) : cutDirection(angleDeg, fixedDeg);
  }
};

struct Lobe {
  double angleDeg = 0;  // along the cut
  double db = 0;  // relative to the cut's peak
};

// Angles are along the cut: theta in a phi cut, phi in a conical cut.
struct CutFigures {
  CutPath path;
  bool radiates = false;   // false when |F| is zero all round the cut
  bool flat = false;       // |F| the same all round the cut (within 0.01 dB)
  double peakAngleDeg = 0;
  double peakPower = 0;    // |F|^2 at the peak
  double sidelobeDb = 0;   // highest sidelobe, dB below the peak; NaN when there is none
  double sidelobeAngleDeg = 0;
  double halfPowerLeftDeg = 0, halfPowerRightDeg = 0;  // -3 dB points; NaN when not found
  double beamwidth3dbDeg = 0;                          // NaN when not found
  double tenDbLeftDeg = 0, tenDbRightDeg = 0;          // -10 dB points; NaN when not found
  double beamwidth10dbDeg = 0;                         // NaN when not found
  double nullLeftDeg = 0, nullRightDeg = 0;            // first nulls; NaN when not found
  double beamwidthNullDeg = 0;                         // NaN when not found
  std::vector<double> equalBeamsDeg;  // other beams at the level of the peak (mirror or grating beams)
  std::vector<Lobe> sidelobes;        // every sidelobe, by theta
  // Samples all round the cut: angle = -180 + k * stepDeg, k = 0 .. size - 1.
  double stepDeg = 0;
  std::vector<double> power;
};

// Samples the cut at least as finely as stepDeg (finer when the array's size
// needs it for the lobes to be resolved; 360 / step whole) and works out the figures.
CutFigures analyseCut(const PreparedArray& array, const CutPath& path, double stepDeg, int threads);

// The analysis step that analyseCut uses for a requested step.
double analysisStep(const PreparedArray& array, const CutPath& path, double stepDeg);

}  // namespace kaldo::pattern
