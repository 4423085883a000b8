#pragma once
// Basic geometric value types shared by the whole program.
#include <array>

namespace kaldo {

// A vector: x, y, z.  A spherical triple uses the same type: r, theta, phi (radians).
using Vec3 = std::array<float, 3>;

// A 3 x 3 matrix stored column by column: (1,1), (2,1), (3,1), (1,2), ...
// This is also the order of the nine orientation words of an element record.
using Mat3 = std::array<float, 9>;

// Index of element (i, j), 1-based row i and column j, in a column-major 3 x 3 matrix.
constexpr int mix(int i, int j) { return (j - 1) * 3 + (i - 1); }

constexpr Mat3 identity3() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

}  // namespace kaldo
