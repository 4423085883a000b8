// Move commands that post-process the excitations of the batch: normalise to
// unit power ("no"), quantise amplitudes ("qa"), spiral-mode phase ("mo") and
// twist ("tw").  Each reads and rewrites records base + 2 .. base + count + 1 of
// the working file one at a time and leaves count as it is.
#include "amplitude/amplitude.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/rotations.hpp"
#include "input/fatal.hpp"
#include "input/freeformat.hpp"
#include "session/context.hpp"
#include "store/units.hpp"

namespace kaldo {

// The twist of one element about the rotation point (x0, y0): the element keeps
// its distance r from the point and turns to the polar angle
// psi = (ln(r / rmax) + 1) twist + phi0, phi0 being its polar angle before.
// An element at the rotation point (r = 0), or with rmax not above 0, has no
// such angle: it stays where it is and psi is 0.
void twistPoint(float twist, float rmax, float x, float y, float x0, float y0, float& xn, float& yn, float& psi);

namespace {

constexpr int LEVEL_FILE = 102;
// The level table's count is written in three columns.
constexpr int MAX_LEVELS = 999;
// Levels beyond this many dB could not be reached in single precision.
constexpr float MAX_LEVEL_DB = 700.0f;

bool isZero(const Record& r) { return r.Are == 0.0f && r.Aim == 0.0f; }

// 20 log10 |A| of a non-zero excitation.  Excitations whose squares leave the
// single-precision range take their magnitude in double precision.
float dbOf(float re, float im) {
  float m = std::sqrt(re * re + im * im);
  if (m > 0.0f && std::isfinite(m)) return 20.0f * std::log10(m);
  return static_cast<float>(20.0 * std::log10(std::hypot(static_cast<double>(re), static_cast<double>(im))));
}

// Scales a non-zero excitation to the linear amplitude `target` (at most 1e35),
// keeping its phase.
void scaleTo(float target, float& re, float& im) {
  float m = std::sqrt(re * re + im * im);
  if (m > 0.0f && std::isfinite(m)) {
    float g = target / m;
    if (std::isfinite(g)) {
      re = g * re;
      im = g * im;
      return;
    }
  }
  double g = static_cast<double>(target) / std::hypot(static_cast<double>(re), static_cast<double>(im));
  re = static_cast<float>(g * re);
  im = static_cast<float>(g * im);
}

// Reads the levels of a level file: the count, then one level per line.
// Returns false, with a message, when the count is not 1 .. MAX_LEVELS.  A
// file that cannot be opened stops the run (a person was asked again).
bool readLevelFile(Ctx& c, NamedFile& named, std::vector<float>& levels) {
  if (!named.stream) fatal("cannot open it (" + named.why + ")", LEVEL_FILE, named.name);
  TextInput in(LEVEL_FILE, named.name, std::move(named.stream));
  int n = 0;
  readList(in, {listItem(n)});
  if (n < 1 || n > MAX_LEVELS) {
    c.io.put("(' The level file must give 1 to ',I3,' levels: amplitudes not quantized')", {MAX_LEVELS});
    return false;
  }
  levels.assign(static_cast<size_t>(n), 0.0f);
  for (float& level : levels) readList(in, {listItem(level)});
  return true;
}

}  // namespace

void normalisePower(Ctx& c, int base, int& count, int unit) {
  if (count < 1) return;  // no elements: nothing to scale
  Record r;
  float s = 0.0f;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    s = s + r.Are * r.Are + r.Aim * r.Aim;
  }
  s = std::sqrt(s);
  if (s > 0.0f && std::isfinite(s)) {
    for (int i = 1; i <= count; ++i) {
      c.files.read(unit, base + i + 1, r);
      r.Are = r.Are / s;
      r.Aim = r.Aim / s;
      c.files.write(unit, base + i + 1, r);
    }
    return;
  }
  // The sum of squares left the single-precision range (or every excitation is
  // zero): sum again in double precision.
  double sd = 0.0;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    sd += static_cast<double>(r.Are) * r.Are + static_cast<double>(r.Aim) * r.Aim;
  }
  sd = std::sqrt(sd);
  if (!(sd > 0.0)) {
    c.io.line(" Every excitation is zero: array not normalized");
    return;
  }
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    r.Are = static_cast<float>(r.Are / sd);
    r.Aim = static_cast<float>(r.Aim / sd);
    c.files.write(unit, base + i + 1, r);
  }
}

void quantiseAmplitudes(Ctx& c, int base, int& count, int unit) {
  AmplitudeState& q = c.amplitude;
  Record r;
  // Elements of zero excitation are off: they have no amplitude in dB, take
  // no part in the range and stay off.
  float lo = 5000.0f, hi = -5000.0f;
  bool any = false;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    if (isZero(r)) continue;
    any = true;
    float a = dbOf(r.Are, r.Aim);
    if (a > hi) hi = a;
    if (a < lo) lo = a;
  }
  // With no element on there is no range; the levels are still asked for, so
  // that the answers after them stay in step, and the table reports that no
  // element fell on any level.
  if (any)
    c.io.put("(' Range of amplitudes (dB): ',2F7.2,/,' Enter 1 uniform (dB), 2 Distr. from file ',$)", {lo, hi});
  else
    c.io.put("(' Range of amplitudes (dB): none, no element is on',/,' Enter 1 uniform (dB), 2 Distr. from file ',$)");
  int choice = 0;
  c.io.readKeyboardChecked(oneOf(choice, {1, 2}, " Type 1 for equally spaced levels or 2 for a file of levels"),
                           choice);
  std::vector<float> levels;
  if (choice == 1) {
    c.io.prompt(" Enter number of levels ");
    int n = 0;
    c.io.readKeyboardChecked(inRange(n, 1, MAX_LEVELS, " The number of levels must be 1 to 999"), n);
    c.io.prompt(" Enter minimum, maximum ");
    float mn = 0.0f, mx = 0.0f;
    c.io.readKeyboard(mn, mx);
    if (n < 1 || n > MAX_LEVELS) {
      c.io.put("(' Enter 1 to ',I3,' levels: amplitudes not quantized')", {MAX_LEVELS});
      return;
    }
    levels.assign(static_cast<size_t>(n), mn);
    // One level is the minimum itself.
    for (int j = 2; j <= n; ++j)
      levels[static_cast<size_t>(j - 1)] =
          mn + static_cast<float>(j - 1) * (mx - mn) / static_cast<float>(n - 1);
  } else if (choice == 2) {
    c.io.prompt(" Enter file ");
    NamedFile file = askForTextFile(c, "level file", " Enter file ", c.io.atTerminal(),
                                    [&] { return c.io.readFileNameKeyboard(40); });
    if (!readLevelFile(c, file, levels)) return;
  } else if (q.levels.empty()) {
    c.io.line(" No levels set up yet: amplitudes not quantized");
    return;
  }
  // Any other choice quantises to the levels of the last table, its counts
  // carried on.
  for (float level : levels) {
    if (!(std::fabs(level) <= MAX_LEVEL_DB)) {
      c.io.line(" Levels must lie between -700 and 700 dB: amplitudes not quantized");
      return;
    }
  }
  if (choice == 1 || choice == 2) {
    q.levels = levels;
    q.counts.assign(levels.size(), 0);
  }

  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    if (isZero(r)) continue;
    float a = dbOf(r.Are, r.Aim);
    // Nearest level; on a tie the first one listed.
    float best = 5000.0f;
    size_t jbest = q.levels.size();
    for (size_t j = 0; j < q.levels.size(); ++j) {
      float d = std::fabs(a - q.levels[j]);
      if (d < best) {
        best = d;
        jbest = j;
      }
    }
    if (jbest == q.levels.size()) continue;
    q.counts[jbest] = q.counts[jbest] + 1;
    scaleTo(std::pow(10.0f, q.levels[jbest] / 20.0f), r.Are, r.Aim);
    c.files.write(unit, base + i + 1, r);
  }

  c.io.noteListing();
  c.io.list("(' Quantized Amplitudes:',I3,' Levels',/,' Level dB   Number')", {static_cast<int>(q.levels.size())});
  for (size_t j = 0; j < q.levels.size(); ++j) c.io.list("(F8.2,I9)", {q.levels[j], q.counts[j]});
  if (!any && count > 0) c.io.line(" Every excitation is zero: no amplitude quantized");
}

void imposeSpiralMode(Ctx& c, int base, int& count, int unit) {
  c.io.prompt(" Enter mode number (positive RHC) ");
  float m = 0.0f;
  c.io.read(m);
  if (!std::isfinite(m)) {
    c.io.line(" The mode number is out of range: phases unchanged");
    return;
  }
  Record r;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    float phi = angleOfPoint(r.Y, r.X);
    float psi = m * phi;
    float cs = std::cos(psi), sn = std::sin(psi);
    float re = r.Are * cs + r.Aim * sn;
    float im = r.Aim * cs - r.Are * sn;
    r.Are = re;
    r.Aim = im;
    c.files.write(unit, base + i + 1, r);
  }
}

void twistPoint(float twist, float rmax, float x, float y, float x0, float y0, float& xn, float& yn, float& psi) {
  float dx = x - x0, dy = y - y0;
  float r = std::sqrt(dx * dx + dy * dy);
  float ratio = r / rmax;
  if (rmax > 0.0f && ratio > 0.0f && std::isfinite(ratio)) {
    float phi0 = angleOfPoint(dy, dx);
    float p = (std::log(ratio) + 1.0f) * twist + phi0;
    if (std::isfinite(p)) {
      psi = p;
      xn = r * std::cos(psi) + x0;
      yn = r * std::sin(psi) + y0;
      return;
    }
  }
  xn = x;
  yn = y;
  psi = 0.0f;
}

void twistBatch(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  c.io.prompt(" Enter Twist of Array ");
  float tau = 0.0f;
  c.io.read(tau);
  float t = tau * DEG;
  Record r;
  float rmax = 0.0f;
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    float d = std::sqrt(r.X * r.X + r.Y * r.Y);
    if (d > rmax) rmax = d;
  }
  c.io.put("(' Enter Location of Rotation Point from Center',' (X,Y)',A4,' ',$)", {unitName(lengthUnit)});
  float x0 = 0.0f, y0 = 0.0f;
  c.io.read(x0, y0);
  float f = unitFactor(lengthUnit);
  x0 = x0 / f;
  y0 = y0 / f;
  if (!std::isfinite(t) || !std::isfinite(x0) || !std::isfinite(y0)) {
    c.io.line(" Twist or rotation point out of range: array not twisted");
    return;
  }
  if (count < 1) return;  // no elements: nothing to turn
  // The twist law is scaled by the largest radius; with every element on the
  // Z axis there is none.
  if (!(rmax > 0.0f)) {
    c.io.line(" Every element lies on the Z axis: array not twisted");
    return;
  }
  for (int i = 1; i <= count; ++i) {
    c.files.read(unit, base + i + 1, r);
    float xn = 0.0f, yn = 0.0f, psi = 0.0f;
    twistPoint(t, rmax, r.X, r.Y, x0, y0, xn, yn, psi);
    r.X = xn;
    r.Y = yn;
    r.e1 = r.e1 + psi;
    c.files.write(unit, base + i + 1, r);
  }
}

}  // namespace kaldo
