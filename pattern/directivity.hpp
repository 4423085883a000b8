#pragma once
// Directivity: the peak of |F|^2 over the sphere against its mean over the sphere.
#include <cstddef>
#include <string>
#include <vector>

#include "pattern/array_sum.hpp"

namespace kaldo::pattern {

// Gauss-Legendre nodes and weights on [-1, 1], nodes ascending.
void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights, int threads);

struct DirectivityResult {
  bool radiates = false;       // false for an empty array or all-zero excitations
  double dbi = 0;              // 10 log10(4 pi |F|max^2 / integral of |F|^2)
  Vec3d peak;                  // direction of the maximum
  double peakPower = 0;        // |F|^2 there
  double meanPower = 0;        // (1 / 4 pi) times the integral of |F|^2
  std::size_t directions = 0;  // directions sampled on the sphere
  bool pairs = false;          // mean from the closed-form pair sum (isotropic elements)
  bool approximate = false;    // the sphere was sampled more coarsely than the array needs
};

// The budget of elements x directions the pattern command gives the directivity.
constexpr double DIRECTIVITY_BUDGET = 3e10;

// The directions and weights that integrate |F|^2 over the sphere (the
// weights sum to 4 pi), as the directivity takes them; spacing is the polar
// spacing of the rings (radians).  approximate when the budget thinned it.
struct SphereRule {
  Directions dirs;
  std::vector<double> weights;
  double spacing = 0;
  bool approximate = false;
};
SphereRule sphereRule(const PreparedArray& array, double budget, int threads);

// The integration uses a product rule (Gauss-Legendre in the cosine of the polar
// angle, equal steps in azimuth) about whichever axis needs the fewest samples,
// with as many samples as the array's size needs for |F|^2 to be integrated
// exactly (it is a band-limited function on the sphere for isotropic elements).
// The peak is searched among the samples and the given extra directions and then
// refined.  budget bounds elements x directions; past it the sphere is sampled
// more coarsely, and for isotropic elements the mean then comes from the pair sum.
DirectivityResult directivity(const PreparedArray& array, const std::vector<Vec3d>& extra, int threads,
                              double budget);

// The most directions the integration samples, whatever the budget: a bound
// on its memory.
constexpr double MAX_SPHERE_DIRECTIONS = 4e6;

// The lags of the largest lattice whose pair sum is worked out by FFT.
constexpr std::size_t LAG_GRID_LIMIT = std::size_t{1} << 22;

// (1 / 4 pi) times the integral of |F|^2 over the sphere for isotropic
// elements on a planar lattice: the autocorrelation of the weights (by FFT)
// against sin(rho) / rho of each lag.  NaN when the lattice's lags are more than
// LAG_GRID_LIMIT.
double latticePairSum(const PlanarGrid& grid, int threads);

// The directions of the highest local maxima (at most count, none 6 dB below
// the highest) of |F|^2 on u-v
// grids of both hemispheres (the front alone for isotropic elements) fine
// enough to see every lobe of a planar grid; spacing is set to the grid's
// spacing in u (a starting step for refinePeaks).
std::vector<Vec3d> gridPeakCandidates(const PreparedArray& array, std::size_t count, int threads, double& spacing);

// Refines local maxima of |F|^2 starting from the given directions with the
// given initial step (radians); returns the refined directions and their powers.
void refinePeaks(const PreparedArray& array, std::vector<Vec3d>& dirs, std::vector<double>& power,
                 double step, int threads);

}  // namespace kaldo::pattern
