/*
 * Turns element records into single-precision arrays and sums their far field over lists of
 * directions. prepareArray comes first: it centres, orders, steers and scales the elements, and
 * the other sums work from its result. arrayField then takes one of three routes, for a vector
 * field, a planar grid or a plain sum over runs of elements, and arrayPower gives the squared
 * magnitude. Parallel jobs write to separate places and partial sums are added in a fixed order,
 * which keeps the thread count out of the result.
 */
#include "pattern/array_sum.hpp"

#include <algorithm>
#include <cmath>
#include <thread>
#include <tuple>

#include "pattern/polarisation.hpp"

namespace kaldo::pattern {

namespace {

// Directions handed to one piece of work.
constexpr std::size_t DIRECTION_BLOCK = 256;
// Elements handed to one piece of work when there are few directions.
constexpr std::size_t ELEMENT_SLICE = 4096;

}  // namespace

Vec3d directionOf(double theta, double phi) {
  const double s = std::sin(theta);
  return {s * std::cos(phi), s * std::sin(phi), std::cos(theta)};
}

// hardware_concurrency may return 0 when the count is unknown; that becomes one thread, and large
// machines are capped at 256.
int defaultThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, 256u));
}

PreparedArray prepareArray(const std::vector<Record>& elements, const ElementPattern& pattern, const Vec3d* steer) {
  PreparedArray a;
  a.pattern = pattern;
  const std::size_t n = elements.size();
  if (n > 0) {
    double lo[3] = {elements[0].X, elements[0].Y, elements[0].Z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (const auto& r : elements) {
      const double p[3] = {r.X, r.Y, r.Z};
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], p[i]);
        hi[i] = std::max(hi[i], p[i]);
      }
    }
    // Coordinates running from 10 to 30 give a centre of 20 and are stored as -10 to 10. An empty
    // array keeps its centre at the origin.
    a.centre = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
  }
  // Order: by pointing direction when the element pattern matters, so that each
  // group is contiguous; file order otherwise.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  auto key = [&](std::size_t i) {
    const Record& r = elements[i];
    return std::make_tuple(r.M[mix(3, 1)], r.M[mix(3, 2)], r.M[mix(3, 3)]);
  };
  // The sort is stable, so elements with equal directions keep their file order. Directions must
  // match exactly to share a group.
  if (!pattern.isotropic)
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) { return key(p) < key(q); });
  a.x.resize(n);
  a.y.resize(n);
  a.z.resize(n);
  a.wr.resize(n);
  a.wi.resize(n);
  std::vector<double> weights(2 * n);
  for (std::size_t j = 0; j < n; ++j) {
    const Record& r = elements[order[j]];
    const double px = r.X - a.centre.x, py = r.Y - a.centre.y, pz = r.Z - a.centre.z;
    a.x[j] = static_cast<float>(px);
    a.y[j] = static_cast<float>(py);
    a.z[j] = static_cast<float>(pz);
    double wr = r.Are, wi = r.Aim;
    if (steer) {
      // Multiplies the weight by exp(-j p . u0), with p taken from the centre just as the stored
      // positions are. If p . u0 is pi/2, a weight of 1 becomes -j, and the field sum's exp(+j
      // pi/2) turns it back to 1 in the steered direction.
      const double ph = -(px * steer->x + py * steer->y + pz * steer->z);
      const double c = std::cos(ph), s = std::sin(ph);
      // Both products need the old wr, so the new real part waits in tr until wi is done.
      const double tr = wr * c - wi * s;
      wi = wr * s + wi * c;
      wr = tr;
    }
    weights[2 * j] = wr;
    weights[2 * j + 1] = wi;
    if (pattern.isotropic) continue;
    // The empty test must come first: it keeps order[j - 1] from being read at j = 0. Each group
    // is the half-open range [begin, end), extended by one for every element that joins it.
    if (a.groups.empty() || key(order[j]) != key(order[j - 1])) a.groups.push_back(runStartingAt(r, j));
    a.groups.back().end = j + 1;
  }
  double largest = 0;
  // The weights stay in double until the largest is known, so narrowing to float happens only
  // after scaling.
  for (std::size_t j = 0; j < n; ++j) largest = std::max(largest, std::hypot(weights[2 * j], weights[2 * j + 1]));
  if (largest > 0) {
    int e = 0;
    // frexp splits largest into a fraction in [1/2, 1) times 2^e. A largest magnitude of 6 is 0.75
    // * 2^3, so the scale is 1/8 and the weight becomes 0.75. When every weight is zero the scale
    // stays 1.
    std::frexp(largest, &e);
    a.weightScale = std::ldexp(1.0, -e);
  }
  for (std::size_t j = 0; j < n; ++j) {
    const double wr = weights[2 * j] * a.weightScale, wi = weights[2 * j + 1] * a.weightScale;
    a.wr[j] = static_cast<float>(wr);
    a.wi[j] = static_cast<float>(wi);
    a.sumAbs += std::hypot(wr, wi);
    a.sumPower += wr * wr + wi * wi;
  }
  // Isotropic elements were not grouped above, yet the plain sum walks the runs, so one run covers
  // them all; its pointing direction is not set here.
  if (pattern.isotropic && n > 0) {
    PreparedArray::Group g;
    g.begin = 0;
    g.end = n;
    a.groups.push_back(g);
  }
  a.grid = planarGridOf(a.x, a.y, a.z, a.wr, a.wi, a.groups, pattern.isotropic);
  return a;
}

// The set holds bare pointers into this array's vectors, so it is valid only while the array lives
// and those vectors are not resized.
kernels::ElementSet PreparedArray::elementSet() const {
  kernels::ElementSet s;
  s.x = x.data();
  s.y = y.data();
  s.z = z.data();
  s.wr = wr.data();
  s.wi = wi.data();
  s.runs = groups.data();
  s.runCount = groups.size();
  s.isotropic = pattern.isotropic;
  s.q = pattern.q;
  return s;
}

std::vector<std::complex<double>> arrayField(const PreparedArray& array, const Directions& dirs, int threads) {
  const std::size_t count = dirs.size();
  std::vector<std::complex<double>> field(count);
  if (count == 0 || array.size() == 0) return field;
  if (array.vector) {
    // A vector field: its co- or cross-polar part, or for the whole field a
    // number of the same magnitude.
    const auto parts = vectorParts(array, dirs, threads);
    for (std::size_t i = 0; i < count; ++i)
      field[i] = array.vector->part == FieldPart::Co      ? parts[i].co
                 : array.vector->part == FieldPart::Cross ? parts[i].cross
                                                          : std::complex<double>(std::sqrt(parts[i].total()), 0);
    return field;
  }
  // Few directions are shared out by slices of the elements as well: the
  // slices and blocks depend only on the counts, never on the threads, and
  // the slices' sums are added in their order.
  const std::size_t block = count <= 2048 ? 64 : DIRECTION_BLOCK;
  // Rounds up, so the last block may be short: 1000 directions in blocks of 64 make 16 blocks, the
  // last with 40.
  const std::size_t blocks = (count + block - 1) / block;
  std::vector<std::vector<kernels::ElementRun>> slices(1, array.groups);
  // Above 8192 elements the runs are cut into slices of 4096; 10000 elements give slices of 4096,
  // 4096 and 1808. A run that crosses a boundary is split, and both parts keep its pointing
  // direction. The grid route takes the whole array at once, so it keeps the single slice.
  if (count <= 2048 && !array.onGrid() && array.size() > 2 * ELEMENT_SLICE) {
    slices.clear();
    std::vector<kernels::ElementRun> slice;
    std::size_t held = 0;
    for (kernels::ElementRun run : array.groups)
      while (run.begin < run.end) {
        kernels::ElementRun part = run;
        part.end = std::min(run.end, run.begin + (ELEMENT_SLICE - held));
        slice.push_back(part);
        held += part.end - part.begin;
        run.begin = part.end;
        if (held == ELEMENT_SLICE) {
          slices.push_back(slice);
          slice.clear();
          held = 0;
        }
      }
    if (!slice.empty()) slices.push_back(slice);
  }
  const std::size_t ns = slices.size();
  // One row of count sums for each slice. A job fills only its own block of its own row, so no
  // locking is needed.
  std::vector<double> re(ns * count), im(ns * count);
  // Small jobs are not worth a thread each.
  const double work = static_cast<double>(count) * static_cast<double>(array.size());
  if (array.onGrid()) blasOnOneThread();
  parallelFor(blocks * ns, work < 2e5 ? 1 : threads, [&](std::size_t job) {
    // Jobs are numbered block by block: with three slices, job 7 is block 2, slice 1.
    const std::size_t b = job / ns, sl = job % ns;
    const std::size_t first = b * block, m = std::min(block, count - first);
    // With a grid there is one slice, so each job is one block and writes straight into field. The
    // merge below must then be skipped, as re and im are still zero.
    if (array.onGrid()) {
      gridField(array.grid, array.pattern.isotropic, array.pattern.q, dirs.x.data() + first, dirs.y.data() + first,
                dirs.z.data() + first, m, field.data() + first);
      return;
    }
    kernels::ElementSet set = array.elementSet();
    set.runs = slices[sl].data();
    set.runCount = slices[sl].size();
    kernels::fieldAt(set, dirs.x.data() + first, dirs.y.data() + first, dirs.z.data() + first, m,
                     re.data() + sl * count + first, im.data() + sl * count + first);
  });
  if (!array.onGrid())
    for (std::size_t i = 0; i < count; ++i) {
      std::complex<double> f = 0;
      // Floating-point addition depends on its order, so the slices are added here and not as the
      // jobs finish.
      for (std::size_t sl = 0; sl < ns; ++sl) f += std::complex<double>(re[sl * count + i], im[sl * count + i]);
      field[i] = f;
    }
  return field;
}

std::vector<double> arrayPower(const PreparedArray& array, const Directions& dirs, int threads) {
  // Must be tested first: for the whole vector field arrayField would take a square root only for
  // it to be squared again.
  if (array.vector) return vectorPower(array, dirs, threads);
  const auto field = arrayField(array, dirs, threads);
  std::vector<double> power(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) power[i] = std::norm(field[i]);
  return power;
}

double pairSum(const PreparedArray& a, int threads) {
  const std::size_t n = a.size();
  if (n == 0) return 0;
  // Row m pairs element m with the elements after it; the rows are summed in
  // their order once all are done.
  std::vector<double> rows(n, 0.0);
  const kernels::ElementSet set = a.elementSet();
  parallelFor(n, n > 256 ? threads : 1, [&](std::size_t m) {
    const double wr = a.wr[m], wi = a.wi[m];
    // The factor 2 counts both (m, n) and (n, m); the last two terms are the element paired with
    // itself. Two unit weights a distance r apart give 2 sin(r)/r + 1 in row 0 and 1 in row 1.
    rows[m] = 2 * kernels::sincRow(set, n, m) + wr * wr + wi * wi;
  });
  double sum = 0;
  for (double r : rows) sum += r;
  return sum;
}

}  // namespace kaldo::pattern
