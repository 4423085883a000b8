#pragma once
// The sky on a grid of two angles: an azimuth/elevation map of the whole
// sphere (the rear hemisphere's u-v map is computeHemisphereMap's).
#include <vector>

#include "pattern/array_sum.hpp"
#include "pattern/sky_map.hpp"

namespace kaldo::pattern {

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
