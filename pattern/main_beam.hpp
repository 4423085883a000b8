#pragma once
// The main beam of a pattern, and the figures of cuts as they are reported:
// levels relative to the main beam.
#include <limits>
#include <string>
#include <vector>

#include "pattern/array_sum.hpp"
#include "pattern/cuts.hpp"
#include "pattern/directivity.hpp"

namespace kaldo::pattern {

// 10 log10(p / ref) in dB; minus infinity when p is not above 0.
double dbOf(double p, double ref);

// Polar angle and azimuth of a unit vector, degrees; the azimuth is 0 on the z axis.
struct Angles {
  double theta, phi;
};
Angles anglesOf(const Vec3d& u);

// A cut misses the main beam when its peak is more than this far below it.
constexpr double MISS_DB = 3.0;

// A cut's figures as they are reported: levels relative to the main beam (the
// pattern's peak).
struct CutReport {
  const CutFigures* f = nullptr;
  double peakDb = 0;         // the cut's peak
  bool lobed = false;        // radiates and is not flat
  bool throughBeam = false;  // its peak is within MISS_DB of the main beam
  double sidelobeDb = std::numeric_limits<double>::quiet_NaN();  // highest sidelobe; NaN when there is none or the cut misses the beam
  // The angle along the cut: "theta" in a phi cut, "phi" in a conical cut.
  std::string along() const { return f->path.conical ? "phi" : "theta"; }
};

// The report of the cut f against the main beam's |F|^2 ref.
CutReport reportOf(const CutFigures& f, double ref);

// The directions of the peaks of the cuts that radiate, then the steering
// direction when there is one: where the main beam is looked for.
std::vector<Vec3d> cutPeakDirections(const std::vector<CutFigures>& cuts, const Vec3d* steer);

// |F|^2 of the main beam: the highest of the cuts' peaks and of the peak over
// the sphere (dir, when the directivity was worked out); without the
// directivity, the highest peak found by refining the cuts' peaks and the
// steering direction on the sphere.  0 when the array radiates nothing.
double mainBeamPower(const PreparedArray& array, const std::vector<CutFigures>& cuts, const DirectivityResult* dir,
                     const Vec3d* steer, int threads);

// Closer to the z axis than this (as sin theta) a direction has no azimuth.
constexpr double AZIMUTH_MEANINGLESS = 8.7e-5;

// The main beam: the highest peak of |F|^2 on the sphere.
struct MainBeam {
  Vec3d u{0, 0, 1};
  double power = 0;          // 0 when the array radiates nothing
  bool approximate = false;  // the search was thinned to its budget
};

// Elements x directions, and directions, that the search for the main beam
// may sample.
constexpr double BEAM_SEARCH_BUDGET = 3e9;
constexpr double MAX_SEARCH_DIRECTIONS = 1e6;

// Finds the main beam whatever the options: a coarse search of the whole
// sphere (u-v grids for a planar grid, one meridian for isotropic elements on
// a line, otherwise directions pi / (2 R) apart for an array of radius R), the
// hints (the cuts' peaks, the steering direction) added, each candidate
// refined.
MainBeam findMainBeam(const PreparedArray& array, const std::vector<Vec3d>& hints, int threads);

// The level in dB, relative to ref, of a cut at an angle: the sample there when
// the angle lies on the analysis grid, the field worked out otherwise.
double levelAt(const PreparedArray& array, const CutFigures& f, double angle, double ref);

}  // namespace kaldo::pattern
