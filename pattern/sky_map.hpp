#pragma once
// |F|^2 over the u-v plane of the front hemisphere, with its main beam and
// grating lobes.
#include <vector>

#include "pattern/array_sum.hpp"

namespace kaldo::pattern {

// Beams within this many dB of the main beam count as grating lobes.
constexpr double GRATING_DB = 3.0;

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
  std::vector<Beam> grating;
};

// The map of size x size pixels; steer, when given, is the direction the beam
// is steered to (a candidate for the main beam).
SkyMap computeSkyMap(const PreparedArray& array, int size, const Vec3d* steer, int threads);

}  // namespace kaldo::pattern
