#include "pattern/array_sum.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace kaldo::pattern {

namespace {

// Four floats in one SSE-sized vector; a block of directions is LANES of them.
typedef float v4 __attribute__((vector_size(16)));
typedef std::int32_t v4i __attribute__((vector_size(16)));
constexpr int VEC = 4;  // vectors per block
constexpr int LANES = 4 * VEC;

inline v4 splat(float a) { return v4{a, a, a, a}; }

// sin and cos of x (|x| well below 2^22 turns): the angle is brought into
// -pi..pi by whole turns, a quarter of it goes through short Taylor polynomials
// and the result is squared twice.  Absolute error about 4e-7.
inline void sinCos(v4 x, v4& s, v4& c) {
  const v4 t = x * 0.15915494309189535f;
  const v4 n = (t + 12582912.0f) - 12582912.0f;  // nearest whole turn
  const v4 r = (x - n * 6.28125f) - n * 0.0019353071795864769f;
  const v4 h = r * 0.25f;
  const v4 h2 = h * h;
  const v4 s1 = h * (1.0f + h2 * (-1.6666667e-1f + h2 * (8.3333333e-3f + h2 * (-1.9841270e-4f + h2 * 2.7557319e-6f))));
  const v4 c1 =
      1.0f + h2 * (-0.5f + h2 * (4.1666667e-2f + h2 * (-1.3888889e-3f + h2 * (2.4801587e-5f + h2 * -2.7557319e-7f))));
  const v4 c2 = c1 * c1 - s1 * s1;
  const v4 s2 = 2.0f * c1 * s1;
  c = c2 * c2 - s2 * s2;
  s = 2.0f * c2 * s2;
}

// d^q for d in (0, 1], q > 0 not a whole number: 2^(q log2 d) with a log2 from the
// exponent bits and an atanh series, and an exp2 from a Taylor polynomial.
// Relative error about 1e-6; values below 2^-126 become 0.
inline v4 fractionalPower(v4 d, float q) {
  const v4i bits = std::bit_cast<v4i>(d);
  v4i e = ((bits >> 23) & 0xff) - 127;
  v4 m = std::bit_cast<v4>((bits & 0x7fffff) | 0x3f800000);  // 1 <= m < 2
  const v4i big = m > 1.41421356f;                           // -1 where true
  m = big ? m * 0.5f : m;
  e = e - big;
  const v4 z = (m - 1.0f) / (m + 1.0f);
  const v4 z2 = z * z;
  const v4 lnm = 2.0f * z * (1.0f + z2 * (0.33333333f + z2 * (0.2f + z2 * (0.14285714f + z2 * 0.11111111f))));
  v4 y = q * (__builtin_convertvector(e, v4) + lnm * 1.44269504f);
  const v4i tiny = y < -125.0f;
  y = tiny ? splat(-125.0f) : y;
  const v4 i = (y + 12582912.0f) - 12582912.0f;
  const v4 f = (y - i) * 0.69314718f;
  const v4 p = 1.0f + f * (1.0f + f * (0.5f + f * (1.6666667e-1f + f * (4.1666667e-2f + f * (8.3333333e-3f + f * (1.3888889e-3f + f * 1.9841270e-4f))))));
  const v4i scale = (__builtin_convertvector(i, v4i) + 127) << 23;
  const v4 r = p * std::bit_cast<v4>(scale);
  return tiny ? splat(0.0f) : r;
}

struct Block {
  v4 ux[VEC], uy[VEC], uz[VEC];
};

// The element pattern of one group over a block of directions.
inline void groupPattern(const PreparedArray& a, const PreparedArray::Group& g, const Block& b, v4 f[VEC]) {
  const int qi = a.pattern.q == std::floor(a.pattern.q) && a.pattern.q <= 64 ? static_cast<int>(a.pattern.q) : -1;
  const float q = static_cast<float>(a.pattern.q);
  for (int k = 0; k < VEC; ++k) {
    const v4 d = g.px * b.ux[k] + g.py * b.uy[k] + g.pz * b.uz[k];
    const v4i front = d > 0.0f;
    v4 p;
    if (qi >= 0) {
      p = splat(1.0f);
      v4 base = d;
      for (int e = qi; e > 0; e >>= 1) {
        if (e & 1) p = p * base;
        base = base * base;
      }
    } else {
      p = fractionalPower(front ? d : splat(1.0f), q);
    }
    f[k] = front ? p : splat(0.0f);
  }
}

// Elements summed in float between two additions into the double totals.
constexpr std::size_t FLUSH = 2048;

void blockPower(const PreparedArray& a, const Block& b, double out[LANES]) {
  double totR[LANES] = {}, totI[LANES] = {};
  v4 midR[VEC] = {}, midI[VEC] = {};
  std::size_t pending = 0;
  auto flush = [&] {
    for (int k = 0; k < VEC; ++k)
      for (int l = 0; l < 4; ++l) {
        totR[4 * k + l] += static_cast<double>(midR[k][l]);
        totI[4 * k + l] += static_cast<double>(midI[k][l]);
      }
    for (int k = 0; k < VEC; ++k) midR[k] = midI[k] = splat(0.0f);
    pending = 0;
  };
  const bool iso = a.pattern.isotropic;
  for (const auto& g : a.groups) {
    v4 f[VEC];
    if (!iso) {
      groupPattern(a, g, b, f);
      bool any = false;
      for (int k = 0; k < VEC; ++k)
        for (int l = 0; l < 4; ++l) any = any || f[k][l] != 0.0f;
      if (!any) continue;
    }
    for (std::size_t start = g.begin; start < g.end;) {
      const std::size_t stop = std::min(g.end, start + FLUSH);
      v4 sr[VEC] = {}, si[VEC] = {};
      for (std::size_t n = start; n < stop; ++n) {
        const float xn = a.x[n], yn = a.y[n], zn = a.z[n], wr = a.wr[n], wi = a.wi[n];
#pragma GCC unroll 4
        for (int k = 0; k < VEC; ++k) {
          const v4 ph = xn * b.ux[k] + yn * b.uy[k] + zn * b.uz[k];
          v4 s, c;
          sinCos(ph, s, c);
          sr[k] += wr * c - wi * s;
          si[k] += wr * s + wi * c;
        }
      }
      for (int k = 0; k < VEC; ++k) {
        midR[k] += iso ? sr[k] : f[k] * sr[k];
        midI[k] += iso ? si[k] : f[k] * si[k];
      }
      pending += stop - start;
      if (pending >= FLUSH) flush();
      start = stop;
    }
  }
  flush();
  for (int l = 0; l < LANES; ++l) out[l] = totR[l] * totR[l] + totI[l] * totI[l];
}

}  // namespace

Vec3d directionOf(double theta, double phi) {
  const double s = std::sin(theta);
  return {s * std::cos(phi), s * std::sin(phi), std::cos(theta)};
}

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
  if (!pattern.isotropic)
    std::stable_sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) { return key(p) < key(q); });
  a.x.resize(n);
  a.y.resize(n);
  a.z.resize(n);
  a.wr.resize(n);
  a.wi.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    const Record& r = elements[order[j]];
    const double px = r.X - a.centre.x, py = r.Y - a.centre.y, pz = r.Z - a.centre.z;
    a.x[j] = static_cast<float>(px);
    a.y[j] = static_cast<float>(py);
    a.z[j] = static_cast<float>(pz);
    double wr = r.Are, wi = r.Aim;
    if (steer) {
      const double ph = -(px * steer->x + py * steer->y + pz * steer->z);
      const double c = std::cos(ph), s = std::sin(ph);
      const double tr = wr * c - wi * s;
      wi = wr * s + wi * c;
      wr = tr;
    }
    a.wr[j] = static_cast<float>(wr);
    a.wi[j] = static_cast<float>(wi);
    a.sumAbs += std::hypot(wr, wi);
    a.sumPower += wr * wr + wi * wi;
    if (pattern.isotropic) continue;
    if (a.groups.empty() || key(order[j]) != key(order[j - 1])) {
      PreparedArray::Group g;
      g.begin = j;
      g.px = r.M[mix(3, 1)];
      g.py = r.M[mix(3, 2)];
      g.pz = r.M[mix(3, 3)];
      a.groups.push_back(g);
    }
    a.groups.back().end = j + 1;
  }
  if (pattern.isotropic && n > 0) {
    PreparedArray::Group g;
    g.begin = 0;
    g.end = n;
    a.groups.push_back(g);
  }
  return a;
}

std::vector<double> arrayPower(const PreparedArray& array, const Directions& dirs, int threads) {
  const std::size_t count = dirs.size();
  std::vector<double> power(count, 0.0);
  if (count == 0 || array.size() == 0) return power;
  const std::size_t blocks = (count + LANES - 1) / LANES;
  // Small jobs are not worth a thread each.
  const double work = static_cast<double>(count) * static_cast<double>(array.size());
  const int used = work < 2e5 ? 1 : threads;
  parallelFor(blocks, used, [&](std::size_t bi) {
    Block b;
    const std::size_t first = bi * LANES;
    for (int l = 0; l < LANES; ++l) {
      const std::size_t i = std::min(first + static_cast<std::size_t>(l), count - 1);
      b.ux[l / 4][l % 4] = dirs.x[i];
      b.uy[l / 4][l % 4] = dirs.y[i];
      b.uz[l / 4][l % 4] = dirs.z[i];
    }
    double out[LANES];
    blockPower(array, b, out);
    for (int l = 0; l < LANES && first + static_cast<std::size_t>(l) < count; ++l)
      power[first + static_cast<std::size_t>(l)] = out[l];
  });
  return power;
}

double pairSum(const PreparedArray& a, int threads) {
  const std::size_t n = a.size();
  if (n == 0) return 0;
  // Row m pairs element m with the elements after it; rows are dealt out in
  // interleaved order so that every thread gets long and short rows.
  std::vector<double> rows(n, 0.0);
  parallelFor(n, n > 256 ? threads : 1, [&](std::size_t i) {
    const std::size_t m = (i % 2 == 0) ? i / 2 : n - 1 - i / 2;
    const float xm = a.x[m], ym = a.y[m], zm = a.z[m], wr = a.wr[m], wi = a.wi[m];
    double total = 0;
    for (std::size_t start = m + 1; start < n;) {
      const std::size_t stop = std::min(n, start + FLUSH);
      v4 acc = splat(0.0f);
      std::size_t j = start;
      for (; j + 4 <= stop; j += 4) {
        v4 dx = splat(0.0f), dy = dx, dz = dx, re = dx;
        for (int l = 0; l < 4; ++l) {
          const std::size_t q = j + static_cast<std::size_t>(l);
          dx[l] = a.x[q] - xm;
          dy[l] = a.y[q] - ym;
          dz[l] = a.z[q] - zm;
          re[l] = wr * a.wr[q] + wi * a.wi[q];
        }
        const v4 r2 = dx * dx + dy * dy + dz * dz;
        v4 r = r2;
        for (int l = 0; l < 4; ++l) r[l] = std::sqrt(r2[l]);
        v4 s, c;
        sinCos(r, s, c);
        const v4i small = r < 1e-6f;
        const v4 sinc = small ? splat(1.0f) : s / (small ? splat(1.0f) : r);
        acc += re * sinc;
      }
      double part = static_cast<double>(acc[0]) + acc[1] + acc[2] + acc[3];
      for (; j < stop; ++j) {
        const float dx = a.x[j] - xm, dy = a.y[j] - ym, dz = a.z[j] - zm;
        const double r = std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz));
        const double re = static_cast<double>(wr) * a.wr[j] + static_cast<double>(wi) * a.wi[j];
        part += re * (r < 1e-6 ? 1.0 : std::sin(r) / r);
      }
      total += part;
      start = stop;
    }
    rows[m] = 2 * total + static_cast<double>(wr) * wr + static_cast<double>(wi) * wi;
  });
  double sum = 0;
  for (double r : rows) sum += r;
  return sum;
}

}  // namespace kaldo::pattern
