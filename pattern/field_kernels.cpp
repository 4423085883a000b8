// The far-field inner loops, compiled once for each vector instruction set
// Highway targets and dispatched at run time to the best one the machine has.
#include "pattern/field_kernels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pattern/field_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

HWY_BEFORE_NAMESPACE();
namespace kaldo {
namespace pattern {
namespace kernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

// Vectors of directions worked together: enough independent sums to keep the
// units busy.
constexpr int TILE = 4;

// 2 pi in three parts, the first two with few enough bits that their products
// with a turn count stay exact far beyond the phases a file can hold.
constexpr float TURN_HI = 6.28125f;
constexpr float TURN_MID = 1.9353071795864769e-3f;
constexpr float TURN_LO = static_cast<float>(6.283185307179586 - 6.28125 - 1.9353071795864769e-3);
constexpr float PER_TURN = 0.15915494309189535f;

// sin and cos of x: whole turns taken off (Highway's Sin and Cos hold their
// accuracy only within +-39000), then the library's functions.
HWY_INLINE void SinCosOf(DF d, VF x, VF& s, VF& c) {
  const VF k = hn::Round(hn::Mul(x, hn::Set(d, PER_TURN)));
  VF r = hn::NegMulAdd(k, hn::Set(d, TURN_HI), x);
  r = hn::NegMulAdd(k, hn::Set(d, TURN_MID), r);
  r = hn::NegMulAdd(k, hn::Set(d, TURN_LO), r);
  // Past about 1e8 radians a float no longer resolves a turn and no turns can
  // be taken off: such a phase means nothing, and is taken as 0 rather than
  // handed to Sin and Cos outside their range.
  r = hn::IfThenZeroElse(hn::Gt(hn::Abs(r), hn::Set(d, 8.0f)), r);
  s = hn::Sin(d, r);
  c = hn::Cos(d, r);
}

// max(0, d)^q: the whole part of q (up to 64) by repeated squaring, the rest
// as exp(f log d) with f below 1, so that the logarithm's error is not
// multiplied by a large q; q above 64 wholly as exp(q log d).
HWY_INLINE VF PatternOf(DF d, VF dot, int whole, float fraction) {
  const VF zero = hn::Zero(d);
  const auto front = hn::Gt(dot, zero);
  VF p = hn::Set(d, 1.0f);
  VF base = dot;
  for (int e = whole; e > 0; e >>= 1) {
    if (e & 1) p = hn::Mul(p, base);
    base = hn::Mul(base, base);
  }
  if (fraction != 0.0f) {
    const VF safe = hn::IfThenElse(front, dot, hn::Set(d, 1.0f));
    p = hn::Mul(p, hn::Exp(d, hn::Mul(hn::Set(d, fraction), hn::Log(d, safe))));
  }
  return hn::IfThenElseZero(front, p);
}

// q as a whole part for repeated squaring and the rest.
void splitExponent(double q, int& whole, float& fraction) {
  const double w = q <= 64 ? std::floor(q) : 0;
  whole = static_cast<int>(w);
  fraction = static_cast<float>(q - w);
}

// One tile of TILE * Lanes directions, read from padded arrays.
void FieldTile(const ElementSet& set, const float* ux, const float* uy, const float* uz, double* re, double* im) {
  const DF d;
  const std::size_t L = hn::Lanes(d);
  VF tx[TILE], ty[TILE], tz[TILE];
  for (int k = 0; k < TILE; ++k) {
    tx[k] = hn::LoadU(d, ux + k * L);
    ty[k] = hn::LoadU(d, uy + k * L);
    tz[k] = hn::LoadU(d, uz + k * L);
  }
  int whole = 0;
  float q = 0;
  splitExponent(set.q, whole, q);
  VF midR[TILE], midI[TILE];
  for (int k = 0; k < TILE; ++k) midR[k] = midI[k] = hn::Zero(d);
  for (std::size_t l = 0; l < TILE * L; ++l) re[l] = im[l] = 0;
  std::size_t pending = 0;
  HWY_ALIGN float lanes[hn::MaxLanes(d)];
  auto flush = [&] {
    for (int k = 0; k < TILE; ++k) {
      hn::Store(midR[k], d, lanes);
      for (std::size_t l = 0; l < L; ++l) re[k * L + l] += static_cast<double>(lanes[l]);
      hn::Store(midI[k], d, lanes);
      for (std::size_t l = 0; l < L; ++l) im[k * L + l] += static_cast<double>(lanes[l]);
      midR[k] = midI[k] = hn::Zero(d);
    }
    pending = 0;
  };
  for (std::size_t g = 0; g < set.runCount; ++g) {
    const ElementRun& run = set.runs[g];
    VF f[TILE];
    if (!set.isotropic) {
      bool any = false;
      for (int k = 0; k < TILE; ++k) {
        const VF dot = hn::MulAdd(hn::Set(d, run.px), tx[k],
                                  hn::MulAdd(hn::Set(d, run.py), ty[k], hn::Mul(hn::Set(d, run.pz), tz[k])));
        f[k] = PatternOf(d, dot, whole, q);
        any = any || !hn::AllTrue(d, hn::Eq(f[k], hn::Zero(d)));
      }
      if (!any) continue;
    }
    for (std::size_t start = run.begin; start < run.end;) {
      const std::size_t stop = std::min(run.end, start + FIELD_FLUSH);
      VF sr[TILE], si[TILE];
      for (int k = 0; k < TILE; ++k) sr[k] = si[k] = hn::Zero(d);
      for (std::size_t n = start; n < stop; ++n) {
        const VF xn = hn::Set(d, set.x[n]), yn = hn::Set(d, set.y[n]), zn = hn::Set(d, set.z[n]);
        const VF wr = hn::Set(d, set.wr[n]), wi = hn::Set(d, set.wi[n]);
        for (int k = 0; k < TILE; ++k) {
          const VF ph = hn::MulAdd(xn, tx[k], hn::MulAdd(yn, ty[k], hn::Mul(zn, tz[k])));
          VF s, c;
          SinCosOf(d, ph, s, c);
          sr[k] = hn::MulAdd(wr, c, hn::NegMulAdd(wi, s, sr[k]));
          si[k] = hn::MulAdd(wr, s, hn::MulAdd(wi, c, si[k]));
        }
      }
      for (int k = 0; k < TILE; ++k) {
        midR[k] = hn::Add(midR[k], set.isotropic ? sr[k] : hn::Mul(f[k], sr[k]));
        midI[k] = hn::Add(midI[k], set.isotropic ? si[k] : hn::Mul(f[k], si[k]));
      }
      pending += stop - start;
      if (pending >= FIELD_FLUSH) flush();
      start = stop;
    }
  }
  flush();
}

void FieldAt(const ElementSet& set, const float* ux, const float* uy, const float* uz, std::size_t m, double* re,
             double* im) {
  const DF d;
  const std::size_t width = TILE * hn::Lanes(d);
  HWY_ALIGN float px[TILE * hn::MaxLanes(d)], py[TILE * hn::MaxLanes(d)], pz[TILE * hn::MaxLanes(d)];
  double tr[TILE * hn::MaxLanes(d)], ti[TILE * hn::MaxLanes(d)];
  for (std::size_t first = 0; first < m; first += width) {
    // The last tile repeats the last direction.
    for (std::size_t l = 0; l < width; ++l) {
      const std::size_t i = std::min(first + l, m - 1);
      px[l] = ux[i];
      py[l] = uy[i];
      pz[l] = uz[i];
    }
    FieldTile(set, px, py, pz, tr, ti);
    for (std::size_t l = 0; l < width && first + l < m; ++l) {
      re[first + l] = tr[l];
      im[first + l] = ti[l];
    }
  }
}

double SincRow(const ElementSet& set, std::size_t count, std::size_t m) {
  const DF d;
  const std::size_t L = hn::Lanes(d);
  const VF xm = hn::Set(d, set.x[m]), ym = hn::Set(d, set.y[m]), zm = hn::Set(d, set.z[m]);
  const VF wr = hn::Set(d, set.wr[m]), wi = hn::Set(d, set.wi[m]);
  const VF one = hn::Set(d, 1.0f), tiny = hn::Set(d, 1e-6f);
  HWY_ALIGN float lanes[hn::MaxLanes(d)];
  double total = 0;
  for (std::size_t start = m + 1; start < count;) {
    const std::size_t stop = std::min(count, start + FIELD_FLUSH);
    VF acc = hn::Zero(d);
    std::size_t j = start;
    for (; j + L <= stop; j += L) {
      const VF dx = hn::Sub(hn::LoadU(d, set.x + j), xm), dy = hn::Sub(hn::LoadU(d, set.y + j), ym),
               dz = hn::Sub(hn::LoadU(d, set.z + j), zm);
      const VF r = hn::Sqrt(hn::MulAdd(dx, dx, hn::MulAdd(dy, dy, hn::Mul(dz, dz))));
      VF s, c;
      SinCosOf(d, r, s, c);
      const auto small = hn::Lt(r, tiny);
      // Beyond 1e8 radians (or a distance too large to square in a float)
      // sin(r) / r is below 1e-8: 0.
      const auto far = hn::Not(hn::Lt(r, hn::Set(d, 1e8f)));
      const VF sinc = hn::IfThenZeroElse(far, hn::IfThenElse(small, one, hn::Div(s, hn::IfThenElse(small, one, r))));
      const VF w = hn::MulAdd(wr, hn::LoadU(d, set.wr + j), hn::Mul(wi, hn::LoadU(d, set.wi + j)));
      acc = hn::MulAdd(w, sinc, acc);
    }
    hn::Store(acc, d, lanes);
    double part = 0;
    for (std::size_t l = 0; l < L; ++l) part += static_cast<double>(lanes[l]);
    for (; j < stop; ++j) {
      const float dx = set.x[j] - set.x[m], dy = set.y[j] - set.y[m], dz = set.z[j] - set.z[m];
      const double r = std::sqrt(double{dx} * dx + double{dy} * dy + double{dz} * dz);
      const double w = static_cast<double>(set.wr[m]) * set.wr[j] + static_cast<double>(set.wi[m]) * set.wi[j];
      part += w * (r < 1e-6 ? 1.0 : (r < 1e8 ? std::sin(r) / r : 0.0));
    }
    total += part;
    start = stop;
  }
  return total;
}

void SinCos(const float* x, std::size_t m, float* s, float* c) {
  const DF d;
  const std::size_t L = hn::Lanes(d);
  HWY_ALIGN float in[hn::MaxLanes(d)], so[hn::MaxLanes(d)], co[hn::MaxLanes(d)];
  for (std::size_t first = 0; first < m; first += L) {
    for (std::size_t l = 0; l < L; ++l) in[l] = x[std::min(first + l, m - 1)];
    VF vs, vc;
    SinCosOf(d, hn::Load(d, in), vs, vc);
    hn::Store(vs, d, so);
    hn::Store(vc, d, co);
    for (std::size_t l = 0; l < L && first + l < m; ++l) {
      s[first + l] = so[l];
      c[first + l] = co[l];
    }
  }
}

void PowerOf(const float* x, std::size_t m, float q, float* out) {
  const DF d;
  const std::size_t L = hn::Lanes(d);
  int whole = 0;
  float fraction = 0;
  splitExponent(q, whole, fraction);
  HWY_ALIGN float in[hn::MaxLanes(d)], po[hn::MaxLanes(d)];
  for (std::size_t first = 0; first < m; first += L) {
    for (std::size_t l = 0; l < L; ++l) in[l] = x[std::min(first + l, m - 1)];
    hn::Store(PatternOf(d, hn::Load(d, in), whole, fraction), d, po);
    for (std::size_t l = 0; l < L && first + l < m; ++l) out[first + l] = po[l];
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kernels
}  // namespace pattern
}  // namespace kaldo
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kaldo {
namespace pattern {
namespace kernels {

HWY_EXPORT(FieldAt);
HWY_EXPORT(SincRow);
HWY_EXPORT(SinCos);
HWY_EXPORT(PowerOf);

void fieldAt(const ElementSet& set, const float* ux, const float* uy, const float* uz, std::size_t m, double* re,
             double* im) {
  if (m > 0) HWY_DYNAMIC_DISPATCH(FieldAt)(set, ux, uy, uz, m, re, im);
}

double sincRow(const ElementSet& set, std::size_t count, std::size_t m) {
  return HWY_DYNAMIC_DISPATCH(SincRow)(set, count, m);
}

void sinCos(const float* x, std::size_t m, float* s, float* c) {
  if (m > 0) HWY_DYNAMIC_DISPATCH(SinCos)(x, m, s, c);
}

void powerOf(const float* d, std::size_t m, float q, float* out) {
  if (m > 0) HWY_DYNAMIC_DISPATCH(PowerOf)(d, m, q, out);
}

}  // namespace kernels
}  // namespace pattern
}  // namespace kaldo
#endif
