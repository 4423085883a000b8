#pragma once
// The rest of the sky beside the front hemisphere's u-v map: the rear
// hemisphere on the same grid and an azimuth/elevation map of the whole sphere.
#include <vector>

#include "pattern/array_sum.hpp"
#include "pattern/sky_map.hpp"

namespace kaldo::pattern {

// The map of the rear hemisphere (z < 0) on the front map's grid: pixel (i, j)
// is the direction (u, v, -sqrt(1 - u^2 - v^2)), the sky behind the array as
// seen through it from the front.  Its main beam and grating lobes are those of
// the rear hemisphere alone; steer, when given, is the direction the beam is
// steered to.
SkyMap computeRearSkyMap(const PreparedArray& array, int size, const Vec3d* steer, int threads);

// The direction of azimuth az and elevation el, degrees:
// (cos el sin az, sin el, cos el cos az).  Broadside (+z) is at 0, 0; the
// azimuth turns from +z towards +x, the elevation from the x-z plane towards +y,
// so that u = sin az cos el and v = sin el.
Vec3d azElDirection(double azDeg, double elDeg);

// Equal steps of two angles, degrees, both ends sampled: column i at
// columnFrom + i (columnTo - columnFrom) / (columns - 1), row j likewise.
struct AngleGrid {
  int columns = 2, rows = 2;
  double columnFrom = 0, columnTo = 1, rowFrom = 0, rowTo = 1;
  double column(int i) const { return columnFrom + (columnTo - columnFrom) * i / (columns - 1); }
  double row(int j) const { return rowFrom + (rowTo - rowFrom) * j / (rows - 1); }
};

// |F|^2 over an angle grid, row by row: power[j * columns + i].
struct AngleMap {
  AngleGrid grid;
  std::vector<double> power;
};

// Azimuth from -180 to 180 in columns, elevation from -90 to 90 in rows.
AngleMap computeAzElMap(const PreparedArray& array, int columns, int rows, int threads);

}  // namespace kaldo::pattern
