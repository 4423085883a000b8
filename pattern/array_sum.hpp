#pragma once
// The far-field sum of an array, evaluated for lists of directions on all the
// machine's cores (oneTBB: parallel.hpp), on the vector units (Highway: field_kernels.hpp).
//
// Positions in an element file are phase radians, so the field in the direction
// of the unit vector u is F(u) = sum over n of w_n g_n(u) exp(+j r_n . u), with
// w_n the excitation (times exp(-j r_n . u0) when the beam is steered to u0) and
// g_n the element pattern: 1 for isotropic elements, or max(0, p_n . u)^Q with
// p_n the element's pointing direction (row 3 of its orientation matrix).
#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

#include "pattern/field_kernels.hpp"
#include "pattern/parallel.hpp"
#include "pattern/planar_grid.hpp"
#include "store/record.hpp"

namespace kaldo::pattern {

inline constexpr double PI = 3.141592653589793;
inline constexpr double TWO_PI = 6.283185307179586;

struct Vec3d {
  double x = 0, y = 0, z = 0;
};

inline double dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Unit vector of the direction (theta, phi), radians.
Vec3d directionOf(double theta, double phi);

// The polarised elements of an array whose field is a vector (polarisation.hpp).
struct VectorElements;

struct ElementPattern {
  bool isotropic = true;
  double q = 0;  // exponent of cos^Q when not isotropic
};

// The array laid out for summation.  Positions are relative to the centre of the
// array's bounding box (a shift of the origin changes only the phase of F), and
// elements with the same pointing direction are kept together so that their
// element pattern is evaluated once per direction.
// The weights are scaled by a power of two that brings the largest to between
// 1/2 and 1, so that excitations of any magnitude a file holds (up to 3e38, or
// down to the smallest subnormal) are summed in full single precision; every
// figure is a ratio, and none depends on the scale.
struct PreparedArray {
  // A run of elements sharing one pointing direction (px, py, pz).
  using Group = kernels::ElementRun;
  std::vector<float> x, y, z;  // phase radians about the centre
  std::vector<float> wr, wi;   // weights, steering included, times weightScale
  std::vector<Group> groups;
  ElementPattern pattern;
  Vec3d centre;             // bounding-box centre, phase radians
  double weightScale = 1;   // the power of two the excitations were multiplied by
  double sumAbs = 0;        // sum of |w_n| (scaled)
  double sumPower = 0;      // sum of |w_n|^2 (scaled)
  // The elements on a planar grid, when they lie on one dense enough to pay
  // (empty xs otherwise): the field is then worked out through it.
  PlanarGrid grid;
  // Polarised elements, when the field is a vector: each group's model and
  // frame, and the part of the field that the array's power is of.
  std::shared_ptr<const VectorElements> vector;
  std::size_t size() const { return x.size(); }
  bool onGrid() const { return !grid.xs.empty(); }
  // The elements and runs as the vector kernels take them.
  kernels::ElementSet elementSet() const;
};

// The run of elements from begin on that share the pointing direction of r
// (row 3 of its orientation matrix); its end is set as the elements are laid out.
inline PreparedArray::Group runStartingAt(const Record& r, std::size_t begin) {
  PreparedArray::Group g;
  g.begin = begin;
  g.px = r.M[mix(3, 1)];
  g.py = r.M[mix(3, 2)];
  g.pz = r.M[mix(3, 3)];
  return g;
}

// Prepares the elements.  steer, when given, is the unit vector the beam is
// steered to.
PreparedArray prepareArray(const std::vector<Record>& elements, const ElementPattern& pattern,
                           const Vec3d* steer);

// A list of unit vectors.
struct Directions {
  std::vector<float> x, y, z;
  void add(const Vec3d& u) {
    x.push_back(static_cast<float>(u.x));
    y.push_back(static_cast<float>(u.y));
    z.push_back(static_cast<float>(u.z));
  }
  std::size_t size() const { return x.size(); }
  void clear() {
    x.clear();
    y.clear();
    z.clear();
  }
};

// F in each direction (scaled as the weights are), computed with the given
// number of threads; the same numbers on any number of threads.
std::vector<std::complex<double>> arrayField(const PreparedArray& array, const Directions& dirs, int threads);

// |F|^2 in each direction, as arrayField.
std::vector<double> arrayPower(const PreparedArray& array, const Directions& dirs, int threads);

// A sensible default thread count: the machine's hardware threads.
int defaultThreads();

// Sum over all pairs of Re(w_m w_n*) sin(r_mn) / r_mn, m and n over all elements
// (the pair m = n counting 1): (1 / 4 pi) times the integral of |F|^2 over the
// sphere for isotropic elements.
double pairSum(const PreparedArray& array, int threads);

}  // namespace kaldo::pattern
