// Rectangular and linear arrays: an NX x NY grid in the X-Y plane whose two axes
// are designed independently (spacing law, amplitude distribution, quadratic
// phase); the excitation of a grid element is the product of its column's and
// its row's.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "distributions/bayliss.hpp"
#include "distributions/chebyshev.hpp"
#include "distributions/taylor.hpp"
#include "generators/generators.hpp"
#include "generators/rectangular.hpp"
#include "input/fatal.hpp"
#include "input/freeformat.hpp"
#include "input/layout.hpp"
#include "input/tokens.hpp"
#include "session/context.hpp"
#include "numeric/rootfind.hpp"
#include "numeric/spline.hpp"
#include "store/units.hpp"

namespace kaldo {

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kPiD = 3.141592654;

// Element (i) of a 1-based description is [at(i)].
std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }
std::size_t usize(int n) { return static_cast<std::size_t>(n); }

enum SpacingLaw { kUniform = 1, kBratkovic = 2, kGeometric = 3, kUnevenTaylor = 4 };

enum Amplitude {
  kUniformAmplitude = 1,
  kTaylorArea = 2,
  kTaylorPoint = 3,
  kTaylorZeros = 4,
  kBaylissPoint = 5,
  kBaylissZeros = 6,
  kChebyshev = 7,
  kExternalFile = 8
};

// Why the directive is refused: the first reason met.  The questions after it
// are still asked, so that a replay stays in step, but nothing more is
// computed; the reason is said once every answer is read.
struct Refusal {
  std::string why;
  bool any() const { return !why.empty(); }
  // Notes the reason (the first one only); false, for the callers' returns.
  bool note(std::string reason) {
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();  // a formatted line's end
    if (why.empty()) why = std::move(reason);
    return false;
  }
};

// n-bar of the line distributions: its coefficients must fit the parameter block.
bool readNbar(Ctx& c, int& nbar, Refusal& no) {
  c.io.prompt(" Enter # of First Unchanged Zero of Uniform Distr. ");
  c.io.readChecked(inRange(nbar, 1, kBlockMaxNbar, " The first unchanged zero must be 1 to 34"), nbar);
  if (nbar >= 1 && nbar <= kBlockMaxNbar) return true;
  return no.note(formatLayout("(' # of First Unchanged Zero must be 1 to ',I2)", {kBlockMaxNbar}));
}

// The spacings of one axis, s(1 .. h-1) in initial spacings, and how the axis is
// assembled from them.
struct Spacing {
  int law = kUniform;
  bool symmetric = false;
  int h = 0;               // elements of the built part
  std::vector<float> s;    // s[at(i)] = s(i); at least one value
};

bool bratkovic(Ctx& c, int n, Spacing& sp, Refusal& no) {
  float rf = 0, rs = 0;
  int k = 0;
  c.io.prompt(" Enter Frequency Ratio ");
  c.io.read(rf);
  c.io.put(
      "(' Recommended Spacing Ratio for Frequency Ratio, Rf',/,' 1<Rf<6: 2, 6<Rf<10: 1.5, "
      "10<Rf<27: 1.33, Rf>27: 1.28',/,' Rf*Rs>4 Enter Spacing Ratio ',$)");
  c.io.read(rs);
  c.io.prompt(" Enter Constant K of Cos(Theta)**K/2 Element Pattern (0 - 2) ");
  c.io.readChecked(inRange(k, 0, 2, " Constant K must be 0, 1 or 2"), k);
  if (k < 0 || k > 2) no.note(" Constant K must be 0, 1 or 2");
  if (k > 0 && rf < 2.0f) no.note(" Frequency Ratio must be at least 2 for K = 1 or 2");
  int sym = -1;  // an odd axis is never symmetrical
  if (n % 2 == 0) {
    c.io.prompt(" Symmetrical Array? ");
    readYesNo(c.io, sym);
  }
  sp.symmetric = sym == 1;
  sp.h = sp.symmetric ? n / 2 : n;
  // The law runs from the first to the last spacing of the built part, so it
  // needs two spacings at least (and the symmetrical centre gap uses both).
  if (sp.h <= 2) no.note(" Bratkovic spacing needs 3 elements, 6 if symmetrical");
  if (no.any()) return false;
  sp.s.assign(usize(sp.h - 1), 0.0f);
  const float span = static_cast<float>(sp.h - 2);
  for (int i = 1; i <= sp.h - 1; ++i) {
    const float t = static_cast<float>(i - 1) / span;
    float si = 0;
    if (k == 0) {
      si = std::pow(rs, t);
    } else if (k == 1) {
      si = (2.0f / rf) * std::cosh(t * std::acosh(rs * rf / 2.0f) + (1.0f - t) * std::acosh(rf / 2.0f));
    } else {
      const float hu = rf / 2.0f;
      const float hv = rs * rf / 2.0f;
      const float uu = hu * hu - 1.0f;
      const float vv = hv * hv - 1.0f;
      si = (2.0f / rf) * std::sqrt(uu * std::pow(vv / uu, t));
    }
    // Rs * Rf below 2 (or Rf = 2 for K = 2, Rs <= 0 for K = 0) has no real law.
    if (!(std::isfinite(si) && si > 0.0f)) return no.note(" No Bratkovic spacing for this Rf, Rs and K");
    sp.s[at(i)] = si;
  }
  return true;
}

bool geometric(Ctx& c, int n, Spacing& sp, const Refusal& no) {
  int sym = 0;
  c.io.prompt(" Symmetrical Array? ");
  readYesNo(c.io, sym);
  int m = 0;
  if (sym == -1) {
    c.io.prompt(" Enter number of uniformly spaced elements ");
    c.io.readChecked(inRange(m, 0, n, " The uniformly spaced elements must be 0 to " + std::to_string(n)), m);
  }
  float w = 0;
  c.io.put("(' Enter total width of array in multiples of uniform',' spacing ',$)");
  c.io.read(w);
  sp.symmetric = sym == 1;
  sp.h = sp.symmetric ? n / 2 : n;
  if (no.any()) return false;  // answers only

  int nn = n;
  float wp = w - static_cast<float>(m) + 1.0f;
  if (sp.symmetric) {
    if (n % 2 != 0) wp = wp - 1.0f;
    nn = n / 2;
    m = m / 2;
    wp = wp / 2.0f;
  }
  float p[3] = {0.0f, wp, static_cast<float>(nn - m)};
  float g = 0;
  for (int j = 1; j <= 32; ++j) {
    g = std::pow(1.3335f, static_cast<float>(j)) * 0.00031622f;
    p[0] = g;
    if (geometricSpacingResidual(p) > 0.0f) break;
  }
  const float q = 1.0f + falsePositionRoot(geometricSpacingResidual, g / 1.3335f, g, p, 1, 0.00001f);
  c.io.put("(' Geometric progression factor:',F8.5)", {q});
  const int ns = std::max(sp.h - 1, 1);
  sp.s.assign(usize(ns), 0.0f);
  for (int i = 1; i <= ns; ++i) sp.s[at(i)] = i <= m ? 1.0f : std::pow(q, static_cast<float>(i - m));
  return true;
}

// Elements where equal shares of the Taylor distribution's integral fall, so that
// the element density follows the distribution.
bool unevenTaylor(Ctx& c, int n, Spacing& sp, Refusal& no) {
  float sll = 0;
  int nbar = 0;
  c.io.prompt(" Enter Sidelobe Level (dB) ");
  c.io.read(sll);
  readNbar(c, nbar, no);
  float s = 0;
  auto askLength = [&] {
    c.io.put("(' Enter either smallest spacing or -Total Array Length',/,' Relative to initial spacing ',$)");
    c.io.read(s);
  };
  if (no.any()) {
    askLength();
    return false;
  }
  TaylorBlock P{};
  P[1] = static_cast<float>(nbar);
  std::vector<float> zn(usize(nbar));
  taylorPatternZeros(std::fabs(sll), nbar, zn);
  taylorCoefficients(nbar, zn, blockCoefficients(P));

  constexpr int kTable = 301;
  std::vector<float> cum(kTable), x(kTable), b(kTable), cc(kTable), d(kTable);
  cum[0] = 0.0f;
  x[0] = -0.5f;
  for (int j = 2; j <= kTable; ++j) {
    x[at(j)] = static_cast<float>(j - 1) / 300.0f - 0.5f;
    cum[at(j)] = taylorIntegral(nbar, blockCoefficients(P), x[at(j)]);
    // Below the sidelobe level of the uniform aperture the distribution can turn
    // negative, and equal shares of its integral no longer make positions.
    if (!(cum[at(j)] > cum[at(j - 1)])) {
      no.note(" Taylor distribution not positive on the aperture: no uneven spacing");
      askLength();
      return false;
    }
  }
  naturalSpline(cum, x, kTable, b, cc, d);
  const float delta = cum[at(kTable)] / static_cast<float>(n);
  std::vector<float> pos(usize(n));
  for (int i = 1; i <= n; ++i) {
    float ds = 0;
    evaluateSpline(cum, x, b, cc, d, kTable, (static_cast<float>(i) - 0.5f) * delta, pos[at(i)], ds);
  }
  float dmin = 5000.0f;
  for (int i = 1; i <= n - 1; ++i) dmin = std::min(dmin, pos[at(i + 1)] - pos[at(i)]);

  askLength();
  if (s == 0.0f) return no.note(" Smallest spacing or Total Array Length must not be 0");
  const float sigma = s < 0.0f ? -s : s / dmin;
  for (int i = 1; i <= n / 2; ++i) {
    const float hw = (pos[at(n + 1 - i)] - pos[at(i)]) / 2.0f;
    pos[at(n + 1 - i)] = hw;
    pos[at(i)] = -hw;
  }
  for (float& v : pos) v = v * sigma;
  sp.symmetric = false;
  sp.h = n;
  sp.s.assign(usize(n - 1), 0.0f);
  for (int i = 1; i <= n - 1; ++i) sp.s[at(i)] = pos[at(i + 1)] - pos[at(i)];
  return true;
}

// Positions xi, aperture abscissas u and the quadratic phase of the axis.
void assemble(int n, const Spacing& sp, float quad, std::span<float> xi, std::span<float> u,
              std::span<float> phi) {
  const int h = sp.h;
  const std::vector<float>& s = sp.s;
  std::vector<float> p(usize(n), 0.0f);
  for (int i = 1; i <= h - 1; ++i) p[at(i + 1)] = p[at(i)] + s[at(i)];
  float len = 0, aperture = 0, shift = 0, edge = 0;
  if (sp.symmetric) {
    // The built half runs outwards from the centre gap D0: for Bratkovic one step
    // of the progression extrapolated inwards, for Geometric one spacing.
    const float d0 = sp.law == kBratkovic ? s[at(1)] * s[at(1)] / s[at(2)] : 1.0f;
    for (int i = 1; i <= h; ++i) p[at(h + i)] = d0 / 2.0f + p[at(i)];
    for (int i = 1; i <= h; ++i) p[at(h - i + 1)] = -p[at(h + i)];
    if (sp.law == kGeometric && n % 2 != 0) {
      // An odd axis gets a centre element one spacing from each neighbour.
      for (int i = 1; i <= h; ++i) p[at(i)] = p[at(i)] - 0.5f;
      for (int i = 1; i <= h; ++i) p[at(2 * h - i + 2)] = p[at(2 * h - i + 1)] + 0.5f;
      p[at(h + 1)] = 0.0f;
    }
    len = 2.0f * p[at(n)];
    aperture = len + s[at(1)];
  } else {
    len = p[at(n)];
    aperture = len + s[at(n - 1)] / 2.0f + s[at(1)] / 2.0f;
    shift = 0.5f;
    edge = s[at(1)];
  }
  for (int i = 1; i <= n; ++i) {
    xi[at(i)] = p[at(i)] - shift * len;
    if (!u.empty()) u[at(i)] = p[at(i)] / aperture - shift + edge / (2.0f * aperture);
    const float r = xi[at(i)] / len;
    phi[at(i)] = 8.0f * kPi * quad * (r * r);
  }
}

using Coefficients = std::vector<std::complex<double>>;

// Zero-sampled Taylor: the n - 1 roots of the uniform array's pattern with the
// first nbar - 1 pairs moved to the Taylor zeros.
void taylorZeros(int n, float sll, int nbar, Coefficients& cf) {
  const int listed = std::max(n / 2 + 1, nbar - 1);
  std::vector<double> z(usize(listed));
  for (int j = 1; j <= n / 2 + 1; ++j) z[at(j)] = static_cast<double>(j);
  std::vector<float> zn(usize(nbar));
  taylorPatternZeros(sll, nbar, zn);
  for (int j = 1; j <= nbar - 1; ++j) z[at(j)] = static_cast<double>(zn[at(j)]);
  Coefficients roots;
  roots.reserve(usize(n));
  const double dn = static_cast<double>(n);
  for (int j = 1; j <= (n - 1) / 2; ++j) {
    const double a = 2.0 * kPiD * z[at(j)] / dn;
    roots.push_back(std::polar(1.0, a));
    roots.push_back(std::polar(1.0, -a));
  }
  if (n % 2 == 0) roots.push_back(-1.0);
  // The product taken in this order loses every digit beyond some sixty
  // elements; spread round the circle it keeps them.
  spreadRoots(roots);
  polynomialFromRoots(roots, n - 1, cf);
}

// Zero-sampled Bayliss: the boresight null and the difference pattern's roots
// with the first nbar - 1 pairs moved to the Bayliss zeros.
void baylissZeros(int n, float sll, int nbar, Coefficients& cf) {
  const int listed = std::max(n / 2 + 1, nbar);
  std::vector<double> z(usize(listed));
  z[at(1)] = 0.0;
  for (int j = 2; j <= listed; ++j) z[at(j)] = static_cast<double>(j) - 0.5;
  std::vector<float> zn(usize(nbar));
  baylissPatternZeros(sll, nbar, zn);
  for (int j = 2; j <= nbar; ++j) z[at(j)] = static_cast<double>(zn[at(j - 1)]);
  Coefficients roots;
  roots.reserve(usize(n));
  roots.push_back(1.0);
  const double dn = static_cast<double>(n);
  for (int j = 1; j <= (n - 2) / 2; ++j) {
    const double a = 2.0 * kPiD * z[at(j + 1)] / dn;
    roots.push_back(std::polar(1.0, -a));
    roots.push_back(std::polar(1.0, a));
  }
  if (n % 2 != 0) roots.push_back(-1.0);
  spreadRoots(roots);
  polynomialFromRoots(roots, n - 1, cf);
}

// Dolph-Chebyshev weights, outermost to innermost and back out.
void chebyshev(int n, float sll, Coefficients& cf) {
  const double r = std::pow(10.0, static_cast<double>(sll) / 20.0);
  const double x0 = std::cosh(std::acosh(r) / static_cast<double>(n - 1));
  const int mp = (n + 1) / 2;
  std::vector<double> w(usize(mp));
  chebyshevLinearWeights(n, r, x0, w);
  // Element i lies (i - 1) - (n - 1)/2 spacings from the centre; its weight is
  // the one of its distance, the centre (odd n) or innermost pair first.
  for (int i = 1; i <= n; ++i) {
    const int k = std::max(i, n + 1 - i) - n / 2;  // 1 .. mp
    cf[at(i)] = w[at(k)];
  }
}

// The coefficients of an external file, opened when its name was given: a
// file that could not be opened stops the run (a person was asked again).
bool externalFile(NamedFile& named, int n, Coefficients& cf, Refusal& no) {
  const std::string& name = named.name;
  if (!named.stream) fatal("cannot open it (" + named.why + ")", COEFFICIENT_FILE, name);
  TextInput file(COEFFICIENT_FILE, name, std::move(named.stream));
  int count = 0;
  float unused = 0;
  readList(file, {listItem(count), listItem(unused)});
  if (count != n)
    return no.note(formatLayout("(' Number of external elements: ',I4,' Axis elements: ',I4)", {count, n}));
  for (int i = 1; i <= n; ++i) readList(file, {listItem(cf[at(i)])});
  return true;
}

// Asks the questions of an axis of n elements and designs it; false, with
// the reason noted, when it cannot be designed.  Once a reason is noted (also
// one from before, such as an X count that does not fit) the questions are
// still asked, for any n, and nothing is computed.
bool askAndDesignAxis(Ctx& c, int n, Refusal& no, std::span<float> a, std::span<float> phi, std::span<float> xi,
                      std::span<float> u) {
  if (n <= 1) {  // one element (or none) asks nothing
    if (n < 1 || no.any()) return false;
    xi[0] = 0.0f;
    a[0] = 1.0f;
    phi[0] = 0.0f;
    if (!u.empty()) u[0] = 0.0f;
    return true;
  }

  Spacing sp;
  c.io.put("(' Enter Axis Spacing: 1 Uniform, 2 Bratkovic ',' 3 Geometric, 4 Uneven Taylor ',$)");
  c.io.readChecked(inRange(sp.law, 1, 4, " Axis Spacing must be 1, 2, 3 or 4"), sp.law);
  switch (sp.law) {
    case kUniform:
      sp.h = n;
      if (!no.any()) sp.s.assign(usize(n - 1), 1.0f);
      break;
    case kBratkovic:
      bratkovic(c, n, sp, no);
      break;
    case kGeometric:
      geometric(c, n, sp, no);
      break;
    case kUnevenTaylor:
      unevenTaylor(c, n, sp, no);
      break;
    default:
      no.note(" Axis Spacing must be 1, 2, 3 or 4");
  }

  int code = 0;
  c.io.put(
      "(' Enter 1) Uniform Amplitude Distribution',/,'       2) Area Sampling of Taylor Distribution',/,"
      "'       3) Point Sampling of Taylor Distribution',/,'       4) Zero Sampled Taylor Distribution',/,"
      "'       5) Point Sampled Bayliss Distribution',/,'       6) Zero Sampled Bayliss Distribution ',/,"
      "'       7) Chebyshev array ',/,'       8) External coefficent input file ',$)");
  c.io.readChecked(inRange(code, 1, 8, " The amplitude distribution must be 1 to 8"), code);
  float sll = 0;
  int nbar = 0;
  NamedFile coefficients;
  if (code >= kTaylorArea && code <= kChebyshev) {
    c.io.prompt(" Enter Sidelobe Level (dB) ");
    c.io.read(sll);
    sll = std::fabs(sll);
    if (code <= kBaylissZeros) readNbar(c, nbar, no);
  } else if (code == kExternalFile) {
    c.io.prompt(" Enter array coefficient file ");
    coefficients = askForTextFile(c, "coefficient file", " Enter array coefficient file ", c.io.personAnswers(),
                                  [&] { return c.io.readFileName(40); });
  }
  float quad = 0;
  c.io.prompt(" Enter Quadratic Phase Factor, S ");
  c.io.read(quad);
  if (no.any() || n > kMaxAxisElements) return false;
  if (a.size() < usize(n) || phi.size() < usize(n) || xi.size() < usize(n)) return false;
  if (!u.empty() && u.size() < usize(n)) return false;

  std::vector<float> uu(usize(n));
  assemble(n, sp, quad, xi, uu, phi);
  std::fill(a.begin(), a.begin() + n, 1.0f);

  TaylorBlock P{};
  P[1] = static_cast<float>(nbar);
  std::vector<float> zn(usize(std::max(nbar - 1, 1)));
  Coefficients cf;
  switch (code) {
    case kTaylorArea:
    case kTaylorPoint:
      taylorPatternZeros(sll, nbar, zn);
      taylorCoefficients(nbar, zn, blockCoefficients(P));
      if (code == kTaylorArea)
        taylorAreaSamples(n, P, uu, a);
      else
        taylorPointSamples(n, P, uu, a);
      break;
    case kBaylissPoint:
      baylissPatternZeros(sll, nbar, zn);
      baylissCoefficients(nbar, zn, blockCoefficients(P));
      baylissPointSamples(n, P, uu, a, phi);
      break;
    case kTaylorZeros:
      cf.resize(usize(n));
      taylorZeros(n, sll, nbar, cf);
      break;
    case kBaylissZeros:
      cf.resize(usize(n));
      baylissZeros(n, sll, nbar, cf);
      break;
    case kChebyshev:
      cf.resize(usize(n));
      chebyshev(n, sll, cf);
      break;
    case kExternalFile:
      cf.resize(usize(n));
      if (!externalFile(coefficients, n, cf, no)) return false;
      break;
    default:  // uniform, also for a code outside the menu
      break;
  }
  for (std::size_t i = 0; i < cf.size(); ++i) {
    a[i] = static_cast<float>(std::abs(cf[i]));
    phi[i] = phi[i] + static_cast<float>(std::atan2(cf[i].imag(), cf[i].real()));
  }
  if (!u.empty()) std::copy(uu.begin(), uu.end(), u.begin());
  return true;
}

}  // namespace

bool designLinearAxis(Ctx& c, int n, std::span<float> a, std::span<float> phi, std::span<float> xi,
            std::span<float> u) {
  if (n < 1 || n > kMaxAxisElements) return false;
  Refusal no;
  if (askAndDesignAxis(c, n, no, a, phi, xi, u)) return true;
  if (no.any()) c.io.line(no.why);
  return false;
}

void rectangularArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit,
           int lengthUnit) {
  Record r = tmpl;
  const float amp = std::pow(10.0f, ampDb / 20.0f);
  const float p = phaseDeg * 0.017453291f;
  const std::complex<float> c0(amp * std::cos(p), amp * std::sin(p));

  // Every question of both axes is asked before a refusal is said.
  Refusal no;
  int nx = 0;
  c.io.prompt(" Enter Number of Elements along X-axis ");
  c.io.readChecked(
      [&] {
        const int rows = nx > 0 ? count / nx : 0;
        if (nx >= 1 && rows >= 1 && nx <= kMaxAxisElements && rows <= kMaxAxisElements) return std::string();
        // A count no split can serve is refused below, whatever is typed.
        if (static_cast<long long>(count) > static_cast<long long>(kMaxAxisElements) * kMaxAxisElements)
          return std::string();
        return " The elements along X must be 1 to " + std::to_string(std::min(count, kMaxAxisElements)) +
               ", with 1 to 16384 rows of them along Y";
      },
      nx);
  const int ny = nx != 0 ? count / nx : 0;
  if (nx > kMaxAxisElements || ny > kMaxAxisElements)
    no.note(" Limit of 16384 Elements on X or Y axis");
  else if (nx < 1 || ny < 1)
    no.note(formatLayout("(' Number of Elements along X-axis must be 1 to ',I6)", {count}));
  float dx = 0, dy = 0;
  c.io.put("(' Enter initial spacings in X,Y axes',A4,' ',$)", {unitName(lengthUnit)});
  c.io.read(dx, dy);
  dx = dx / unitFactor(lengthUnit);
  dy = dy / unitFactor(lengthUnit);

  const bool sized = !no.any();
  std::vector<float> xx(sized ? usize(nx) : 0), ax(xx.size()), px(xx.size());
  std::vector<float> xy(sized ? usize(ny) : 0), ay(xy.size()), py(xy.size());
  c.io.line(" Array along X-axis");
  askAndDesignAxis(c, nx, no, ax, px, xx, {});
  c.io.line(" Array along Y-axis");
  askAndDesignAxis(c, ny, no, ay, py, xy, {});
  if (no.any()) {
    c.io.line(no.why);
    return;
  }

  const int total = nx * ny;  // at most 16384 * 16384
  if (total > MAX_ELEMENTS) {
    refuseOversizeBatch(c, done);
    return;
  }
  for (int k = 1; k <= total; ++k) {
    const std::size_t ix = usize((k - 1) % nx);
    const std::size_t iy = usize((k - 1) / nx);
    r.X = dx * xx[ix];
    r.Y = dy * xy[iy];
    r.Z = 0.0f;
    const float ph = px[ix] + py[iy];
    const std::complex<float> e = c0 * ax[ix] * ay[iy] * std::complex<float>(std::cos(ph), std::sin(ph));
    r.Are = e.real();
    r.Aim = e.imag();
    r.e1 = 0.0f;
    c.files.write(unit, base + k + 1, r);
  }
  count = total;
  done = 1;
}

}  // namespace kaldo
