/*
 * Works out the polarised far field of an array whose elements may differ in model and
 * orientation. Preparation sorts the elements into runs of one model and one frame, so that each
 * run needs a single element field per direction. For each direction the sum multiplies that
 * field, turned into the array's frame, by the run's scalar sum and adds up the runs. The vector
 * is then split into theta, phi, co- and cross-polar parts, from which the power is taken. Frames
 * and groups are matched by index, so both lists must keep the same order.
 */
#include "pattern/polarisation.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace kaldo::pattern {

namespace {

// Directions handed to one piece of work.
constexpr std::size_t kDirectionBlock = 128;

}  // namespace

// Multiplies by the transpose of the matrix whose rows are the element's axes. This undoes the dot
// products that vectorField takes to enter the element's frame, provided the axes are orthonormal.
FieldVector toArrayFrame(const VectorElements::Frame& f, const FieldVector& e) {
  return {e.x * f.x.x + e.y * f.y.x + e.z * f.z.x, e.x * f.x.y + e.y * f.y.y + e.z * f.z.y,
          e.x * f.x.z + e.y * f.y.z + e.z * f.z.z};
}

Vec3d ludwigX(const Vec3d& u) {
  const double d = 1 + u.z;
  // At the back pole the vector depends on the azimuth it is approached from:
  // its limit along phi 0 is -x.
  if (d < 1e-12) return {-1, 0, 0};
  // Stays of unit length for a unit u: towards (1, 0, 0) it gives (0, 0, -1).
  return {1 - u.x * u.x / d, -u.x * u.y / d, -u.x};
}

FieldVector elementField(const PolarisedElement& e, const Vec3d& u) {
  switch (e.kind) {
    case PolarisedElement::Kind::CosQ: {
      // Written so that exactly 90 degrees, and a NaN, also give zero, even when q is 0.
      if (!(u.z > 0)) return {};
      const double g = e.q == 0 ? 1.0 : std::pow(u.z, e.q);
      const Vec3d l = ludwigX(u);
      return {g * l.x, g * l.y, g * l.z};
    }
    case PolarisedElement::Kind::DipoleX:
      // The x axis less (x . u) u, which needs a unit u: full strength broadside to the dipole,
      // zero along it.
      return {1 - u.x * u.x, -u.x * u.y, -u.x * u.z};
    case PolarisedElement::Kind::DipoleY:
      return {-u.y * u.x, 1 - u.y * u.y, -u.y * u.z};
    case PolarisedElement::Kind::Table:
      return tableField(*e.table, u);
  }
  return {};
}

// With E_theta = 1 and E_phi = -j, r = 2 and l = 0, giving 0 dB. With E_phi = 0 both are 1, and
// the zero difference gives infinity, as does a zero field.
double FieldParts::axialRatioDb() const {
  const double r = std::abs(eTheta + Complex(0, 1) * ePhi), l = std::abs(eTheta - Complex(0, 1) * ePhi);
  const double diff = std::fabs(r - l);
  if (!(diff > 0)) return INFINITY;
  return 20 * std::log10((r + l) / diff);
}

FieldParts fieldParts(const FieldVector& f, const Vec3d& u, Polarisation reference) {
  const double s = std::hypot(u.x, u.y);
  // At a pole the azimuth is taken as 0: theta-hat along +x (or -x at the back pole), phi-hat along y.
  const double cp = s > 1e-12 ? u.x / s : 1, sp = s > 1e-12 ? u.y / s : 0;
  // Here u.z serves as cos(theta) and s as sin(theta), so u must be a unit vector. Any part of f
  // along u is lost in the projection.
  const Vec3d th{u.z * cp, u.z * sp, -s}, ph{-sp, cp, 0};
  FieldParts p;
  p.eTheta = f.x * th.x + f.y * th.y + f.z * th.z;
  p.ePhi = f.x * ph.x + f.y * ph.y;
  // Turns the theta and phi parts back by the azimuth: at phi = 90 degrees a pure E_theta gives lx
  // = 0 and ly = E_theta.
  const Complex lx = cp * p.eTheta - sp * p.ePhi, ly = sp * p.eTheta + cp * p.ePhi;
  const Complex j(0, 1);
  switch (reference) {
    case Polarisation::X:
      p.co = lx;
      p.cross = ly;
      break;
    case Polarisation::Y:
      p.co = ly;
      p.cross = lx;
      break;
    // Dividing by sqrt 2 keeps |co|^2 + |cross|^2 equal to the total: E_theta = 1, E_phi = -j
    // gives co = sqrt 2, cross = 0, total 2.
    case Polarisation::Rhcp:
      p.co = (p.eTheta + j * p.ePhi) / std::sqrt(2.0);
      p.cross = (p.eTheta - j * p.ePhi) / std::sqrt(2.0);
      break;
    case Polarisation::Lhcp:
      p.co = (p.eTheta - j * p.ePhi) / std::sqrt(2.0);
      p.cross = (p.eTheta + j * p.ePhi) / std::sqrt(2.0);
      break;
  }
  return p;
}

PreparedArray prepareVectorArray(const std::vector<Record>& elements, const std::vector<PolarisedElement>& models,
                                 const std::vector<int>& modelOf, const Vec3d* steer, Polarisation reference) {
  // The elements ordered by model and frame (file order within), then
  // prepared as isotropic ones: the engine keeps that order.
  const std::size_t n = elements.size();
  // Matrix entries are compared exactly, so frames that differ only by rounding fall into separate
  // groups: still a right sum, but more work.
  auto key = [&](std::size_t i) {
    const Record& r = elements[i];
    return std::make_tuple(modelOf[i], r.M[mix(1, 1)], r.M[mix(1, 2)], r.M[mix(1, 3)], r.M[mix(2, 1)], r.M[mix(2, 2)],
                           r.M[mix(2, 3)], r.M[mix(3, 1)], r.M[mix(3, 2)], r.M[mix(3, 3)]);
  };
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<Record> sorted;
  sorted.reserve(n);
  for (std::size_t i : order) sorted.push_back(elements[i]);
  const ElementPattern isotropic;
  PreparedArray a = prepareArray(sorted, isotropic, steer);
  auto v = std::make_shared<VectorElements>();
  v->models = models;
  v->reference = reference;
  // The groups are rebuilt because they must break at each change of model or frame, with one
  // frame pushed for each group.
  a.groups.clear();
  for (std::size_t j = 0; j < n; ++j) {
    // Equal keys are adjacent after the sort, so a change of key starts a group. Keys A, A, B give
    // ends 2 and 3, each one past the group's last element.
    if (j == 0 || key(order[j]) != key(order[j - 1])) {
      const Record& r = sorted[j];
      a.groups.push_back(runStartingAt(r, j));
      VectorElements::Frame f;
      f.x = {r.M[mix(1, 1)], r.M[mix(1, 2)], r.M[mix(1, 3)]};
      f.y = {r.M[mix(2, 1)], r.M[mix(2, 2)], r.M[mix(2, 3)]};
      f.z = {r.M[mix(3, 1)], r.M[mix(3, 2)], r.M[mix(3, 3)]};
      f.model = modelOf[order[j]];
      v->frames.push_back(f);
    }
    a.groups.back().end = j + 1;
  }
  // Takes the fastest-varying model as the degree, and counts every model in the list, whether or
  // not an element uses it.
  for (const auto& m : models) {
    switch (m.kind) {
      case PolarisedElement::Kind::CosQ:
        v->degree = std::max(v->degree, m.q + 1);
        break;
      case PolarisedElement::Kind::DipoleX:
      case PolarisedElement::Kind::DipoleY:
        v->degree = std::max(v->degree, 2.0);
        v->frontOnly = false;
        break;
      case PolarisedElement::Kind::Table: {
        // A table varies at most about as fast as a harmonic of its grid.
        const double step = std::min(m.table->thetaStepDeg, 360.0 / m.table->phiCount);
        // Steps of 5 degrees in theta with 72 phi samples give 180 / 5 = 36.
        v->degree = std::max(v->degree, 180.0 / step);
        if (m.table->lastThetaDeg() > 90 + 1e-9) v->frontOnly = false;
        break;
      }
    }
  }
  // Elements of one group on a planar grid are summed through it; the engine's
  // own grid paths, which know only scalar patterns, are left aside.
  if (a.groups.size() == 1) v->grid = a.grid;
  // Must follow the copy into v, which would otherwise receive an empty grid.
  a.grid = PlanarGrid{};
  a.pattern.isotropic = false;
  a.pattern.q = 0;
  a.vector = v;
  return a;
}

PreparedArray withPart(const PreparedArray& array, FieldPart part) {
  PreparedArray a = array;
  if (!a.vector) return a;
  // Copies the vector data before changing it, since the copied array still shares it with the
  // original.
  auto v = std::make_shared<VectorElements>(*a.vector);
  v->part = part;
  a.vector = v;
  return a;
}

std::vector<FieldVector> vectorField(const PreparedArray& array, const Directions& dirs, int threads) {
  const std::size_t count = dirs.size();
  std::vector<FieldVector> field(count);
  if (count == 0 || array.size() == 0 || !array.vector) return field;
  const VectorElements& v = *array.vector;
  // Rounds up: 300 directions make 3 blocks, the last of 44.
  const std::size_t blocks = (count + kDirectionBlock - 1) / kDirectionBlock;
  // Small jobs stay on one thread: 1000 directions by 100 elements is 1e5, below the limit.
  const double work = static_cast<double>(count) * static_cast<double>(array.size());
  if (!v.grid.xs.empty()) blasOnOneThread();
  // Each block writes only its own slice of field, so the threads need no lock.
  parallelFor(blocks, work < 2e5 ? 1 : threads, [&](std::size_t b) {
    const std::size_t first = b * kDirectionBlock, m = std::min(kDirectionBlock, count - first);
    std::vector<double> re(m), im(m);
    std::vector<Complex> sums(m);
    for (std::size_t g = 0; g < array.groups.size(); ++g) {
      const VectorElements::Frame& f = v.frames[g];
      const PolarisedElement& model = v.models[static_cast<std::size_t>(f.model)];
      // The group's element field towards each direction, and whether it
      // radiates there at all.
      std::vector<FieldVector> e(m);
      bool any = false;
      for (std::size_t d = 0; d < m; ++d) {
        const Vec3d u{dirs.x[first + d], dirs.y[first + d], dirs.z[first + d]};
        e[d] = toArrayFrame(f, elementField(model, {dot(f.x, u), dot(f.y, u), dot(f.z, u)}));
        any = any || std::norm(e[d].x) + std::norm(e[d].y) + std::norm(e[d].z) > 0;
      }
      // Saves the scalar sum, the costly step, when the whole block lies where this group does not
      // radiate, such as behind a cos^Q element.
      if (!any) continue;
      if (!v.grid.xs.empty()) {
        gridField(v.grid, true, 0, dirs.x.data() + first, dirs.y.data() + first, dirs.z.data() + first, m, sums.data());
      } else {
        // Narrows the engine to this group's run and has it sum as isotropic, because e already
        // holds the element pattern; applying a pattern here would count it twice.
        kernels::ElementSet set = array.elementSet();
        set.runs = &array.groups[g];
        set.runCount = 1;
        set.isotropic = true;
        kernels::fieldAt(set, dirs.x.data() + first, dirs.y.data() + first, dirs.z.data() + first, m, re.data(),
                         im.data());
        for (std::size_t d = 0; d < m; ++d) sums[d] = {re[d], im[d]};
      }
      for (std::size_t d = 0; d < m; ++d) {
        FieldVector& out = field[first + d];
        out.x += e[d].x * sums[d];
        out.y += e[d].y * sums[d];
        out.z += e[d].z * sums[d];
      }
    }
  });
  return field;
}

// An array without vector data gives zero parts, one for each direction.
std::vector<FieldParts> vectorParts(const PreparedArray& array, const Directions& dirs, int threads) {
  const auto f = vectorField(array, dirs, threads);
  std::vector<FieldParts> parts(f.size());
  const Polarisation reference = array.vector ? array.vector->reference : Polarisation::X;
  for (std::size_t i = 0; i < f.size(); ++i) parts[i] = fieldParts(f[i], {dirs.x[i], dirs.y[i], dirs.z[i]}, reference);
  return parts;
}

// Power is |E|^2 of the chosen part, unnormalised; withPart changes the choice without preparing
// the array again.
std::vector<double> vectorPower(const PreparedArray& array, const Directions& dirs, int threads) {
  const auto parts = vectorParts(array, dirs, threads);
  std::vector<double> power(parts.size());
  const FieldPart part = array.vector ? array.vector->part : FieldPart::Total;
  for (std::size_t i = 0; i < parts.size(); ++i)
    power[i] = part == FieldPart::Total ? parts[i].total()
               : part == FieldPart::Co  ? std::norm(parts[i].co)
                                        : std::norm(parts[i].cross);
  return power;
}

}  // namespace kaldo::pattern
