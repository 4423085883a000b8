// The ring-filled array (ad,ri): rings evenly spread between two radii, or
// placed where the integral of the circular Taylor distribution reaches the
// middle of each ring's share, with an optional plot of the construction.
#include "generators/ring_filled.hpp"

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "distributions/circular_taylor.hpp"
#include "generators/generators.hpp"
#include "input/tokens.hpp"
#include "session/context.hpp"
#include "numeric/gauss_legendre.hpp"
#include "numeric/spline.hpp"
#include "plot/plot.hpp"
#include "store/units.hpp"

namespace kaldo {

namespace {

constexpr float PI = 3.1415927f;
constexpr int TABLE = 101;  // points of the ring-law table

// The ring law of the Taylor spacing: rho_j = (j - 1)/100 against the integral
// C_j of the integrand from 0, and the spline of rho against C.
struct RingLaw {
  std::array<float, TABLE> rho{}, C{}, B{}, Cc{}, D{};
  float rhoAt(float c) const {
    float s = 0, ds = 0;
    evaluateSpline(C, rho, B, Cc, D, TABLE, c, s, ds);
    return s;
  }
};

bool buildLaw(float* Q, RingLaw& law) {
  law.rho[0] = 0.0f;
  law.C[0] = 0.0f;
  for (int j = 1; j < TABLE; ++j) {
    law.rho[static_cast<size_t>(j)] = static_cast<float>(j) / 100.0f;
    gaussLegendreIntegral(0.0f, law.rho[static_cast<size_t>(j)], Q, ringLawIntegrand, 32, law.C[static_cast<size_t>(j)]);
  }
  // The inverse spline needs a strictly growing, finite integral.
  for (int j = 1; j < TABLE; ++j) {
    float a = law.C[static_cast<size_t>(j - 1)], b = law.C[static_cast<size_t>(j)];
    if (!std::isfinite(b) || !(b > a)) return false;
  }
  return naturalSpline(law.C, law.rho, TABLE, law.B, law.Cc, law.D);
}

// Prompts and reads the values.  When ok(values) fails the user is told why;
// a person at a terminal is asked again, a replay keeps the answer.  Returns
// whether the values kept are usable.
template <class Ok, class... T>
bool askChecked(Ctx& c, const char* layout, std::initializer_list<FmtArg> args, Ok ok, const char* why, T&... v) {
  c.io.put(layout, args);
  c.io.readChecked([&] { return ok(v...) ? std::string() : std::string(why); }, v...);
  if (ok(v...)) return true;
  c.io.line(why);
  return false;
}

constexpr const char* NO_RINGS = " The ring law cannot be computed for these values: no rings made";

// The plot of the construction: the graph of C against the radius and, for
// every ring boundary, dashed lines across to the curve and down to the axis.
void plotMethod(Ctx& c, const RingLaw& law, float R2, float F, int NR, float delta) {
  std::vector<float> x(TABLE), y(TABLE);
  for (size_t j = 0; j < TABLE; ++j) {
    x[j] = R2 * law.rho[j] * F;
    y[j] = law.C[j];
  }
  if (!drawGraph(c, x, y, TABLE, c.io.inputUnit)) return;  // no page to draw the construction on
  PlotState& p = c.plot;
  selectPen(p, 1);
  p.page.dashLength = 0.05f;
  const PageLayout& f = p.page;
  const GraphState& g = p.graph;
  auto page = [&](float u, float v, float& px, float& py) {
    px = pageX(f, clampToAxis(u, g.xs, g.xe, f.scaleX));
    py = pageY(f, clampToAxis(v, g.ys, g.ye, f.scaleY));
  };
  float ax = 0, ay = 0, bx = 0, by = 0, ex = 0, ey = 0;
  for (int i = 1; i <= NR; ++i) {
    float cc = static_cast<float>(i) * delta;
    float rc = R2 * law.rhoAt(cc) * F;
    page(0.0f, cc, ax, ay);
    page(rc, cc, bx, by);
    page(rc, 0.0f, ex, ey);
    drawDashedTo(p, -1, ax, ay, 3);
    drawDashedTo(p, 1, bx, by, 3);
    drawDashedTo(p, -1, bx, by, 3);
    drawDashedTo(p, 1, ex, ey, 3);
  }
  drawDashedTo(p, -1, ex, ey, 3);
}

}  // namespace

float ringLawIntegrand(float* Q) {
  float g = 0;
  circularTaylorDistribution(static_cast<int>(Q[1]), std::span<const float>(Q + 2, 21), Q[0], g, kJ1Zeros);
  if (Q[23] == 1.0f) return g * (Q[24] + (Q[25] - Q[24]) * Q[0]);
  if (Q[23] == 2.0f) return g * (Q[24] + (Q[25] - Q[24]) * (Q[0] * Q[0]));
  return g;
}

void ringFilledArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  const float F = unitFactor(lengthUnit);
  const char* un = unitName(lengthUnit);

  // Every answer is read as the dialogue asks for it; an answer that would
  // leave no rings, or divide by zero, refuses the array once the answers that
  // come before the plot question are read, so that a replay stays in step.
  bool usable = true;
  float R1 = 0, R2 = 0;
  usable &= askChecked(c, "(' Filled Ring Array in X-Y Plane',/,' Enter Initial, Final Radius',A4,' ',$)", {un},
                       [](float inner, float outer) { return inner >= 0.0f && outer >= 0.0f; }, " The radii must not be negative",
                       R1, R2);  // any order: the uniform law runs from R1 to R2 either way
  R1 = R1 / F;
  R2 = R2 / F;
  float phi0 = 0;
  c.io.put("(' Enter Start Rotation Angle ',$)");
  c.io.read(phi0);
  int NR = 0;
  usable &= askChecked(c, "(' Enter number of rings ',$)", {}, [](int n) { return n >= 1 && n <= MAX_ELEMENTS; },
                       " The number of rings must be 1 to 32767", NR);
  float d = 0;
  c.io.put("(' Enter spacing between elements in rings',A4,' ',$)", {un});
  c.io.read(d);
  d = d / F;
  int sym = 0;
  c.io.put("(' Enter phi symmetry 1 none, 2 way, 4 way ',$)");
  c.io.readChecked(oneOf(sym, {1, 2, 4}, " The symmetry must be 1 (none), 2 or 4"), sym);
  int law = 0;
  if (!askChecked(c, "(' Enter spacing: 1 uniform, 2 Uneven Taylor ',$)", {}, [](int v) { return v == 1 || v == 2; },
                  " The spacing must be 1 (uniform) or 2 (Uneven Taylor)", law))
    return;  // no radii without a law, and no law asks anything more
  Record rec = tmpl;
  rec.Z = 0.0f;
  const float a = std::pow(10.0f, ampDb / 20.0f), ph = phaseDeg * PI / 180.0f;
  rec.Are = a * std::cos(ph);
  rec.Aim = a * std::sin(ph);

  // Ring radii.
  std::vector<float> r(usable ? static_cast<size_t>(NR) : 0);
  RingLaw table;
  float delta = 0;
  bool adjust = false;
  int fn = 0;
  float d1 = 0, d2 = 0;
  if (law == 1) {
    if (usable) {
      float dr = (R2 - R1) / static_cast<float>(NR);
      for (int i = 1; i <= NR; ++i) r[static_cast<size_t>(i - 1)] = R1 + (static_cast<float>(i) - 0.5f) * dr;
    }
  } else {
    float SLL = 0;
    int nbar = 0;
    c.io.put("(' Circular Taylor Distribution Sampling',/,' Enter Sidelobe Level (dB) ',$)");
    c.io.read(SLL);
    SLL = std::fabs(SLL);
    c.io.put("(' Enter Number of First Unchanged Zero of',' Uniform Distribution ',$)");
    c.io.readChecked(inRange(nbar, 1, kCircMaxNbar, " The number of the first unchanged zero must be 1 to 20"), nbar);
    c.io.put("(' Adjust for non-uniform spacing in rings? ',$)");
    int ans = 0;
    adjust = readYesNo(c.io, ans) == 1;
    if (adjust) {
      usable &= askChecked(c, "(' Enter inner, outer ring spacings',A4,' ',$)", {un},
                           [](float inner, float outer) { return inner > 0.0f && outer > 0.0f; },
                           " The inner and outer ring spacings must be above 0", d1, d2);
      d1 = d1 / F;
      d2 = d2 / F;
      usable &= askChecked(c, "(' Enter function 1 linear, 2 quadratic ',$)", {},
                           [](int v) { return v == 1 || v == 2; },
                           " The function must be 1 (linear) or 2 (quadratic)", fn);
      if (R2 == R1) {
        c.io.line(" The spacing adjustment needs a final radius apart from the initial one");
        usable = false;
      } else if (R1 > R2) {
        c.io.line(" The spacing adjustment needs a final radius above the initial one");
        usable = false;
      }
    }
    if (nbar < 1 || nbar > kCircMaxNbar) {
      c.io.line(" The number of the first unchanged zero must be 1 to 20");
      usable = false;
    }
    std::array<float, kRingLawBlockSize> Q{};
    std::array<float, kCircMaxNbar> U{};
    if (usable) {
      if (!circularTaylorZeros(SLL, nbar, U, kJ1Zeros) ||
          !circularTaylorCoefficients(nbar, U, std::span<float>(Q.data() + 2, 21), kJ1Zeros)) {
        c.io.line(NO_RINGS);
        return;
      }
      Q[1] = static_cast<float>(nbar);
      Q[23] = 0.0f;
      if (adjust) {
        Q[24] = d1;
        Q[25] = d2;
        Q[23] = static_cast<float>(fn);
      }
      if (!buildLaw(Q.data(), table)) {
        c.io.line(NO_RINGS);
        return;
      }
      delta = table.C[TABLE - 1] / static_cast<float>(NR);
      for (int i = 1; i <= NR; ++i)
        r[static_cast<size_t>(i - 1)] = R2 * table.rhoAt((static_cast<float>(i) - 0.5f) * delta);
    }
  }
  if (!adjust && d == 0.0f) {
    c.io.line(" The spacing between elements must not be 0");
    usable = false;
  } else if (!adjust && d < 0.0f) {
    c.io.line(" The spacing between elements must be above 0");
    usable = false;
  }
  if (!usable) {
    c.io.line(" No rings made");
    return;
  }

  // Spacing and element count of every ring, checked before anything is written.
  std::vector<float> s(static_cast<size_t>(NR));
  std::vector<int> np(static_cast<size_t>(NR));
  long long total = 0;
  for (int i = 1; i <= NR; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    float sp = d;
    if (adjust) {
      float t = r[k] / (R2 - R1);
      sp = fn == 1 ? d1 + (d2 - d1) * t : d1 + (d2 - d1) * (t * t);
    }
    if (adjust && !(sp > 0.0f)) {
      // The spacings interpolated from the inner to the outer one.
      c.io.line(" The adjusted spacing of ring " + std::to_string(i) + " is not above 0: no rings made");
      return;
    }
    float q = 2.0f * PI * r[k] / sp + 0.5f;
    if (!std::isfinite(r[k]) || sp == 0.0f || !std::isfinite(q)) {
      c.io.line(NO_RINGS);
      return;
    }
    if (q > 4.0f * MAX_ELEMENTS) {  // far more than the file holds
      total = MAX_ELEMENTS + 1LL;
      break;
    }
    // The nearest whole count; a ring of negative radius or spacing comes to
    // less than none and gets no elements.
    int n = 0;
    if (q >= 0.0f) {
      n = static_cast<int>(std::floor(q));
      if (sym == 4)
        n = 4 * (n / 4) + 4;
      else if (sym == 2)
        n = 2 * (n / 2) + 2;
    }
    s[k] = sp;
    np[k] = n;
    total += n;
  }
  if (total > MAX_ELEMENTS) {
    c.io.put("(' The element file can hold at most ',I5,' elements: no rings made')", {MAX_ELEMENTS});
    return;
  }

  if (law == 1) {
    c.io.list("(/,' Ring   Radius   NP  Spacing')");
    for (int i = 1; i <= NR; ++i) c.io.list("(I4,F10.4,I5,F9.4)", {i, r[static_cast<size_t>(i - 1)] * F});
  } else {
    c.io.put("(' Generate plot of method? ',$)");
    int ans = 0;
    if (readYesNo(c.io, ans) == 1) plotMethod(c, table, R2, F, NR, delta);
  }

  // Rings.
  count = 0;
  c.io.list("(/,' Ring   Radius   NP  Spacing')");
  c.io.put("(/,' Ring   Radius   NP  Spacing')");
  const float phiStart = phi0 * PI / 180.0f;
  for (int i = 1; i <= NR; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    const int n = np[k];
    c.io.list("(I4,F10.4,I5,F9.4)", {i, r[k] * F, n, s[k] * F});
    c.io.put("(I4,F10.4,I5,F9.4)", {i, r[k] * F, n, s[k] * F});
    const float dphi = n > 0 ? 2.0f * PI / static_cast<float>(n) : 0.0f;
    for (int j = 1; j <= n; ++j) {
      float phi = static_cast<float>(j - 1) * dphi + phiStart;
      rec.X = r[k] * std::cos(phi);
      rec.Y = r[k] * std::sin(phi);
      rec.e1 = phi;
      c.files.write(unit, base + count + j + 1, rec);
    }
    count = count + n;
  }
  c.io.put("(' Number of elements = ',I5)", {count});
  done = 1;
}

}  // namespace kaldo
