#pragma once
// Arrays that lie in the plane z = 0 on a set of x values and a set of y values
// (the rectangular, square-grid and triangular generators' output, uniform or
// not): their field is F(u) = sum over groups of g(u) e_v(u)^T W e_u(u), with
// e_u the nx phase factors exp(j x_i u), e_v the ny factors exp(j y_k v) and W
// the ny x nx grid of weights, so that a u-v grid of directions is two complex
// matrix products (OpenBLAS's cgemm) and any other direction costs nx + ny
// phase factors instead of one an element.
#include <complex>
#include <cstddef>
#include <vector>

#include "pattern/field_kernels.hpp"

namespace kaldo::pattern {

struct PlanarGrid {
  std::vector<float> xs, ys;  // the distinct coordinates, ascending (radians)
  // Per pointing group: the ny x nx weights, row k holding y = ys[k].
  std::vector<std::vector<std::complex<float>>> weights;
  std::vector<kernels::ElementRun> groups;  // pointing of each group (begin and end unused)
  // When the coordinates are whole multiples of one spacing each:
  // xs[i] = x0 + ix[i] dx and ys[k] = y0 + iy[k] dy.
  bool lattice = false;
  double x0 = 0, dx = 0, y0 = 0, dy = 0;
  std::vector<long> ix, iy;
  std::size_t nx() const { return xs.size(); }
  std::size_t ny() const { return ys.size(); }
};

// Coordinates closer than this share a grid line: 2^-22 of the largest one,
// about the rounding of a coordinate to single precision.
double gridTolerance(double largestCoordinate);

// The grid of elements (x, y, weight, group of each element) when every z is 0
// and the grid is dense enough to pay: at most twice as many grid points per
// group as elements.  Empty xs when not.
PlanarGrid planarGridOf(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                        const std::vector<float>& wr, const std::vector<float>& wi,
                        const std::vector<kernels::ElementRun>& runs, bool isotropic);

// The lattice the elements of a grid (the points of nonzero weight) lie on:
// the smallest one holding every difference of two positions, as two basis
// vectors a1, a2 (radians, in the plane), a1 along x.  False when the grid
// is not a lattice or holds fewer than two points.
bool latticeBasis(const PlanarGrid& g, double a1[2], double a2[2]);

// Keeps OpenBLAS to the calling thread and stops the pool of threads it
// started when the program loaded: the engine shares out the products itself,
// in fixed chunks.  Call it outside the parallel loops, and first thing in a
// program that catches signals.
void blasOnOneThread();

// F at m directions through the grid: chunks of directions, each two
// products; the element patterns (cos^Q about each group's pointing, or none).
void gridField(const PlanarGrid& g, bool isotropic, double q, const float* ux, const float* uy, const float* uz,
               std::size_t m, std::complex<double>* out);

// F over the u-v grid us x vs, row j (v = vs[j]) after row j - 1, in the
// hemisphere of the sign of w (+1 front, -1 back); directions outside the
// unit circle get 0.
void gridFieldUV(const PlanarGrid& g, bool isotropic, double q, const std::vector<double>& us,
                 const std::vector<double>& vs, int hemisphere, std::complex<double>* out, int threads);

}  // namespace kaldo::pattern
