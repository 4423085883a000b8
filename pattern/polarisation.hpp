#pragma once
// Polarised element patterns and the vector far field of an array.
//
// Each element radiates the vector field e(u') of its model in its own frame
// (u' the direction in that frame: its components along the element's x axis,
// y axis and pointing direction, rows 1, 2 and 3 of its orientation matrix),
// turned back into the array's frame through the same matrix.  The array's
// field is the vector sum F(u) = sum over n of w_n E_n(u) exp(+j r_n . u);
// elements of one model and one frame share E, so that F is the sum over
// those groups of E_g(u) times the group's scalar sum, which the engine works
// out as for isotropic elements.
//
// The parts of F: E_theta and E_phi; Ludwig's third definition of the
// co-polar and cross-polar parts for a reference polarisation along x (co =
// cos(phi) E_theta - sin(phi) E_phi, cross = sin(phi) E_theta + cos(phi) E_phi)
// or y (the two exchanged); for a circular reference, the right-hand part
// (E_theta + j E_phi) / sqrt 2 and the left-hand part (E_theta - j E_phi) /
// sqrt 2 (IEEE senses, time factor exp(+j omega t), the wave going out along
// u); and the axial ratio (|R| + |L|) / ||R| - |L||.
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "pattern/array_sum.hpp"
#include "pattern/field_table.hpp"
#include "store/record.hpp"

namespace kaldo::pattern {

// The field model of one element, in its frame.
struct PolarisedElement {
  enum class Kind {
    CosQ,     // cos^Q of the angle from the pointing direction, zero past 90 degrees, polarised along
              // the element's x axis: the Ludwig-3 co-polar unit vector of x
    DipoleX,  // a short dipole along the element's x axis: the x axis less its part along u
    DipoleY,  // the same along the y axis
    Table     // a sampled far field (field_table.hpp)
  };
  Kind kind = Kind::CosQ;
  double q = 0;
  std::shared_ptr<const FieldTable> table;
  std::string name;  // "cos^1.5", "dipole:x", the file
};

// The field of the element towards the element-frame unit vector u, its
// Cartesian parts in the element frame.
FieldVector elementField(const PolarisedElement& e, const Vec3d& u);

// The Ludwig-3 co-polar unit vector of a reference along x, x - u_x (u + z) /
// (1 + u_z), towards u (its limit along phi 0 at the back pole).
Vec3d ludwigX(const Vec3d& u);

enum class Polarisation { X, Y, Rhcp, Lhcp };

// The part of the field an array's power means.
enum class FieldPart { Total, Co, Cross };

// E_theta, E_phi and the co- and cross-polar parts of a field towards u.
struct FieldParts {
  Complex eTheta, ePhi, co, cross;
  double total() const { return std::norm(eTheta) + std::norm(ePhi); }
  double axialRatioDb() const;  // infinite for a linear field
};
FieldParts fieldParts(const FieldVector& f, const Vec3d& u, Polarisation reference);

// What an array needs to sum its vector field: the models, each group's frame
// and model, the reference polarisation and the part its power is of.
struct VectorElements {
  std::vector<PolarisedElement> models;
  struct Frame {
    Vec3d x, y, z;  // the element's axes in the array's frame
    int model = 0;
  };
  std::vector<Frame> frames;  // one per group of the prepared array
  Polarisation reference = Polarisation::X;
  FieldPart part = FieldPart::Total;
  bool frontOnly = true;  // no element radiates behind its pointing direction
  double degree = 0;      // how fast the element patterns vary: the degree of a polynomial in u that follows them
  PlanarGrid grid;        // the elements on a planar grid, when they are one group on one (their scalar sums through it)
};

// A field given in an element's frame, its Cartesian parts in the array's frame.
FieldVector toArrayFrame(const VectorElements::Frame& f, const FieldVector& e);

// Prepares the elements with their models: model n of element n (the index
// into models), the elements of one model and one frame in one group.  steer,
// when given, is the unit vector the beam is steered to.
PreparedArray prepareVectorArray(const std::vector<Record>& elements, const std::vector<PolarisedElement>& models,
                                 const std::vector<int>& modelOf, const Vec3d* steer, Polarisation reference);

// The same array with its power meaning another part of the field.
PreparedArray withPart(const PreparedArray& array, FieldPart part);

// The vector field of the array in each direction (scaled as its weights).
std::vector<FieldVector> vectorField(const PreparedArray& array, const Directions& dirs, int threads);

// The parts of the field in each direction.
std::vector<FieldParts> vectorParts(const PreparedArray& array, const Directions& dirs, int threads);

// The power of the array's part in each direction (arrayPower's vector form).
std::vector<double> vectorPower(const PreparedArray& array, const Directions& dirs, int threads);

}  // namespace kaldo::pattern
