#pragma once
// The inner loops of the far-field sums, on the vector units: Highway's sine,
// cosine, exponential and logarithm, compiled for SSE4, AVX2 and AVX-512 and
// chosen when the program runs.  Single precision, with partial sums carried
// into double precision every FIELD_FLUSH elements.
#include <cstddef>

namespace kaldo::pattern::kernels {

// Elements summed in float between two additions into the double totals.
inline constexpr std::size_t FIELD_FLUSH = 1024;

// A run of elements that share a pointing direction.
struct ElementRun {
  std::size_t begin = 0, end = 0;
  float px = 0, py = 0, pz = 1;
};

// Elements (positions in phase radians, weights re + j im) and their runs.
struct ElementSet {
  const float *x = nullptr, *y = nullptr, *z = nullptr, *wr = nullptr, *wi = nullptr;
  const ElementRun* runs = nullptr;
  std::size_t runCount = 0;
  bool isotropic = true;
  double q = 0;  // exponent of the cos^Q element pattern when not isotropic
};

// F(u) = sum over the elements of w g(u) exp(+j r . u) for m directions,
// g(u) = max(0, p . u)^Q of the element's run, or 1 for isotropic elements.
void fieldAt(const ElementSet& set, const float* ux, const float* uy, const float* uz, std::size_t m, double* re,
             double* im);

// Sum over the elements j after m of Re(w_m w_j*) sin(r_mj) / r_mj.
double sincRow(const ElementSet& set, std::size_t count, std::size_t m);

// sin and cos of m angles (radians), as fieldAt works them out: the angle is
// brought within -pi..pi by whole turns, then Highway's Sin and Cos.
void sinCos(const float* x, std::size_t m, float* s, float* c);

// d^q for m values, as fieldAt works out a fractional element pattern; 0 for d <= 0.
void powerOf(const float* d, std::size_t m, float q, float* out);

}  // namespace kaldo::pattern::kernels
