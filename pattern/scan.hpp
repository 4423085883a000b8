#pragma once
// The array steered to each direction of a scan in turn: its directivity and
// scan loss, its beamwidths, its peak sidelobe and where grating lobes begin.
#include <functional>
#include <vector>

#include "pattern/analysis.hpp"
#include "pattern/array_sum.hpp"

namespace kaldo::pattern {

struct ScanPoint {
  double thetaDeg = 0, phiDeg = 0;  // where the beam is steered
  bool radiates = false;
  double directivityDbi = 0;        // of the whole field
  double coPolarDirectivityDbi = 0; // with a reference polarisation
  double scanLossDb = 0;            // against broadside (of the co-polar directivity when there is one)
  Vec3d peak;                       // where the beam is
  double beamwidthDeg = 0;          // -3 dB, in the plane of the scan (the cut phi through the beam); NaN when not found
  double beamwidthAcrossDeg = 0;    // -3 dB across it, as an angle on the sphere; NaN when not found
  double peakSidelobeDb = 0;        // the higher of the two cuts', relative to the main beam; NaN when there is none
  bool gratingLobe = false;         // a grating lobe is inside the visible region
};

struct ScanResult {
  std::vector<ScanPoint> points;  // phi by phi, theta by theta
  ScanPoint broadside;            // steered to theta 0
  bool lattice = false;           // the elements lie on a planar lattice
  std::vector<double> onsetDeg;   // per phi: the scan angle at which the first grating lobe enters; NaN when none does
};

// The scan angle in the plane phiDeg at which the first grating lobe of the
// lattice (basis a1, a2, phase radians) enters the visible region: the least
// theta whose beam, moved by a vector of the reciprocal lattice, falls inside
// the unit circle; NaN when none does before 90 degrees.
double gratingOnsetDeg(const double a1[2], const double a2[2], double phiDeg);

// The scan of the array that prepare gives steered to a unit vector (the
// caller puts the steering, the hardware's steps and the element models in
// it), over the thetas of each phi (degrees), the cuts sampled at least as
// finely as stepDeg.  lattice, when the elements lie on one, is the prepared
// array whose planar grid tells it.
ScanResult scanArray(const std::function<PreparedArray(const Vec3d&)>& prepare, const PreparedArray& lattice,
                     const std::vector<double>& thetasDeg, const std::vector<double>& phisDeg, double stepDeg,
                     int threads);

}  // namespace kaldo::pattern
