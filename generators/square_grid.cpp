// Square grid of NS x NS elements with the two-dimensional Chebyshev taper,
// applied either as amplitudes or as a random thinning of equally excited
// elements.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "distributions/chebyshev.hpp"
#include "generators/generators.hpp"
#include "input/tokens.hpp"
#include "session/context.hpp"
#include "numeric/random.hpp"
#include "store/units.hpp"

namespace kaldo {

namespace {

std::size_t usize(int n) { return static_cast<std::size_t>(n); }

// Largest ns with ns * ns <= count.
int sideOf(int count) {
  if (count < 1) return 0;
  int ns = static_cast<int>(std::sqrt(static_cast<double>(count)));
  while (static_cast<long long>(ns) * ns > count) --ns;
  while (static_cast<long long>(ns + 1) * (ns + 1) <= count) ++ns;
  return ns;
}

// The weights of every element, w[(I - 1) * ns + (J - 1)].  Rows at the same
// distance from the centre have the same weights, so only half of them are
// evaluated.
std::vector<float> gridWeights(int ns, double x0) {
  std::vector<float> w(usize(ns) * usize(ns));
  const ChebSquareGrid grid(ns, x0);
  for (int i = 1; i <= (ns + 1) / 2; ++i) {
    std::span<float> row(w.data() + usize(i - 1) * usize(ns), usize(ns));
    grid.row(i, row);
    const int mirror = ns + 1 - i;
    if (mirror != i) std::copy(row.begin(), row.end(), w.begin() + static_cast<std::ptrdiff_t>(usize(mirror - 1) * usize(ns)));
  }
  return w;
}

// Removes the elements whose excitation is exactly zero, keeping the order of the
// others; returns how many are left.
int compact(Ctx& c, int base, int count, int unit) {
  Record r;
  int kept = 0;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    if (r.Are == 0.0f && r.Aim == 0.0f) continue;
    ++kept;
    if (kept != i) c.files.write(unit, base + kept + 1, r);
  }
  return kept;
}

}  // namespace

void squareGridArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  Record r = tmpl;
  float dx = 0, dy = 0;
  c.io.put("(' Enter Spacings on X,Y axes',A4,' ',$)", {unitName(lengthUnit)});
  c.io.read(dx, dy);
  dx = dx / unitFactor(lengthUnit);
  dy = dy / unitFactor(lengthUnit);
  const int ns = sideOf(count);
  float sll = 0;
  c.io.prompt(" Enter Sidelobe Level dB ");
  c.io.readKeyboard(sll);
  // Order ns - 1, the order whose pattern samples the weights are taken from: the
  // principal-plane sidelobes then lie at the level typed.
  const double ratio = std::pow(10.0, static_cast<double>(std::fabs(sll)) / 20.0);
  const double x0 = ns > 1 ? std::cosh(std::acosh(ratio) / static_cast<double>(ns - 1)) : 1.0;

  int taper = 0;
  c.io.prompt(" Density taper w/ uniform amplitude? ");
  readYesNo(c.io, taper);
  const bool thin = taper == 1;

  // The weights of ns * ns elements are held in memory: the count is checked first.
  if (static_cast<long long>(ns) * ns > MAX_ELEMENTS) {
    refuseOversizeBatch(c, done);
    return;
  }

  const float a = std::pow(10.0f, ampDb / 20.0f);
  const float p = phaseDeg * 0.01745329f;
  const float baseRe = a * std::cos(p);
  const float baseIm = a * std::sin(p);

  const std::vector<float> w = gridWeights(ns, x0);
  const int total = ns * ns;
  const float offX = static_cast<float>(ns - 1) * dx / 2.0f;
  const float offY = static_cast<float>(ns - 1) * dy / 2.0f;
  for (int i = 1; i <= ns; ++i) {
    for (int j = 1; j <= ns; ++j) {
      const int k = (i - 1) * ns + j;
      r.X = static_cast<float>(i - 1) * dx - offX;
      r.Y = static_cast<float>(j - 1) * dy - offY;
      r.Z = 0.0f;
      if (thin) {
        r.Are = baseRe;
        r.Aim = baseIm;
      } else {
        r.Are = w[usize(k - 1)];
        r.Aim = 0.0f;
      }
      c.files.write(unit, base + k + 1, r);
    }
  }
  done = 1;
  if (!thin) {
    count = total;
    return;
  }

  // An element survives with probability k times its weight relative to the
  // largest, so that k = 1 keeps the most heavily weighted elements and the
  // element density follows the taper.
  const float wmax = total > 0 ? *std::max_element(w.begin(), w.end()) : 1.0f;
  int& seed = c.generators.squareGridSeed;
  while (true) {
    float factor = 0;
    c.io.prompt(" Enter density factor k (k=1 natural) ");
    c.io.read(factor);
    int kept = total;
    for (int k = 1; k <= total; ++k) {
      c.files.read(unit, base + k + 1, r);
      const float u = uniformDeviate(c.ran, seed);
      if (w[usize(k - 1)] / wmax * factor < u) {
        r.Are = 0.0f;
        r.Aim = 0.0f;
        --kept;
      }
      c.files.write(unit, base + k + 1, r);
    }
    c.io.put("(I5,' Elements in array, OK? ',$)", {kept});
    readYesNo(c.io, seed);
    if (seed == 1) break;
    for (int k = 1; k <= total; ++k) {
      c.files.read(unit, base + k + 1, r);
      r.Are = baseRe;
      r.Aim = baseIm;
      c.files.write(unit, base + k + 1, r);
    }
  }
  count = compact(c, base, total, unit);
}

}  // namespace kaldo
