#pragma once
// |F|^2 over the u-v plane of the front hemisphere, with its main beam and
// grating lobes.
#include <vector>

#include "pattern/array_sum.hpp"

namespace kaldo::pattern {

// For an array on no lattice, the beams within this many dB of the main beam
// that are listed (unless the caller asks for another range).
constexpr double OTHER_BEAMS_DB = 6.0;

struct Beam {
  Vec3d u;
  double power = 0;
  double thetaDeg() const;
  // Azimuth, 0 at the zenith; a -0.00 is shown as 0.00.
  double phiDeg() const;
};

// The u-v grid: pixel (i, j) has its centre at u = -1 + (i + 1/2) 2/n, v = 1 - (j + 1/2) 2/n.
struct Grid {
  int n = 256;
  double u(int i) const { return -1 + (i + 0.5) * 2.0 / n; }
  double v(int j) const { return 1 - (j + 0.5) * 2.0 / n; }
  bool visible(int i, int j) const { return u(i) * u(i) + v(j) * v(j) < 1; }
};

// The map's numbers: the power of every visible pixel, the main beam and the
// grating lobes.
struct SkyMap {
  Grid grid;
  std::vector<double> power;  // n x n, row by row from the top; 0 outside the unit circle
  Beam main;
  // On a planar lattice: every grating lobe (a beam of another grating order,
  // the main beam moved by a vector of the reciprocal lattice) inside the
  // visible region, whatever its level.  Otherwise (lattice false) the other
  // beams within otherBeamsDb of the main beam.
  bool lattice = false;
  double otherBeamsDb = OTHER_BEAMS_DB;
  std::vector<Beam> grating;
};

// The grating lobes of a planar lattice in the hemisphere of the main beam u:
// the beams of every other grating order inside the visible region, refined,
// whatever their level; false (and none) when the array is on no lattice.
bool gratingLobes(const PreparedArray& array, const Vec3d& main, int threads, std::vector<Beam>& lobes);

// The map of size x size pixels; steer, when given, is the direction the beam
// is steered to (a candidate for the main beam).
SkyMap computeSkyMap(const PreparedArray& array, int size, const Vec3d* steer, int threads,
                     double otherBeamsDb = OTHER_BEAMS_DB);

// The same map of the front or, when rear, of the rear hemisphere (z < 0):
// pixel (i, j) of the rear map is the direction (u, v, -sqrt(1 - u^2 - v^2)),
// the sky behind the array as seen through it from the front, and its main
// beam and grating lobes are those of that hemisphere alone.
SkyMap computeHemisphereMap(const PreparedArray& array, int size, const Vec3d* steer, int threads, bool rear,
                            double otherBeamsDb = OTHER_BEAMS_DB);

}  // namespace kaldo::pattern
