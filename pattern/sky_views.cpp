#include "pattern/sky_views.hpp"

#include <algorithm>
#include <cmath>

#include "pattern/cuts.hpp"

namespace kaldo::pattern {

namespace {

// |F|^2 at each point of the grid, the direction of (row angle, column angle)
// given by directionAt; worked a band of rows at a time so that the list of
// directions stays small.
template <class DirectionAt>
AngleMap powerOnGrid(const PreparedArray& array, const AngleGrid& grid, const DirectionAt& directionAt, int threads) {
  AngleMap m;
  m.grid = grid;
  const std::size_t columns = static_cast<std::size_t>(grid.columns);
  m.power.reserve(columns * static_cast<std::size_t>(grid.rows));
  const int band = std::max(1, 65536 / grid.columns);
  Directions d;
  for (int j0 = 0; j0 < grid.rows; j0 += band) {
    d.clear();
    for (int j = j0; j < std::min(grid.rows, j0 + band); ++j)
      for (int i = 0; i < grid.columns; ++i) d.add(directionAt(grid.row(j), grid.column(i)));
    const std::vector<double> p = arrayPower(array, d, threads);
    m.power.insert(m.power.end(), p.begin(), p.end());
  }
  return m;
}

}  // namespace

Vec3d azElDirection(double azDeg, double elDeg) {
  // sin and cos of whole multiples of 90 degrees exact, as along a cut.
  const Vec3d a = cutDirection(azDeg, 0), e = cutDirection(90 - elDeg, 0);
  return {e.x * a.x, e.z, e.x * a.z};
}

AngleMap computeAzElMap(const PreparedArray& array, int columns, int rows, int threads) {
  const AngleGrid g{columns, rows, -180, 180, -90, 90};
  return powerOnGrid(array, g, [](double el, double az) { return azElDirection(az, el); }, threads);
}

}  // namespace kaldo::pattern
