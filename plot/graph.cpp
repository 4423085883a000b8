// The rectangular graph: axes, grid, labels, titles and traces of one page,
// asked for through the dialogue and drawn through the HP-GL layer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "input/layout.hpp"
#include "input/tokens.hpp"
#include "numeric/spline.hpp"
#include "plot/plot.hpp"
#include "session/context.hpp"

namespace kaldo {

// The start value lands on the origin and each data unit covers scaleX page units: with origin
// 1.5, end 9.0 and an axis 0 to 10 the scale is 0.75, so 4 maps to 4.5. drawTrace sets the start
// and scale, so it has to run before the grid, ticks and labels of a page.
float pageX(const PageLayout& f, float v) { return (v - f.startX) * f.scaleX + f.originX; }
float pageY(const PageLayout& f, float v) { return (v - f.startY) * f.scaleY + f.originY; }

// The sign of the scale s tells which end of the axis is the larger. On an axis from 10 down to 0
// the scale is negative, a is the upper bound, and 12 is brought back to 10.
float clampToAxis(float v, float a, float b, float s) {
  if (s > 0.0f) {
    if (v < a) return a;
    if (v > b) return b;
    return v;
  }
  if (v > a) return a;
  if (v < b) return b;
  return v;
}

namespace {

// Most interpolation steps between data points: from 7000 on the resampled
// trace is a single point either way.
constexpr int MAX_STEPS = 7000;

// A label record: the layout's leading text and the characters of s, one per
// item of the layout's repeated descriptor.
std::string labelRecord(std::string_view layout, std::string_view s, size_t cell) {
  std::vector<std::string> parts;
  for (size_t i = 0; i < s.size(); i += cell) parts.emplace_back(s.substr(i, cell));
  std::vector<FmtArg> args(parts.begin(), parts.end());
  return formatLayout(layout, args);
}

// The first n characters of a title (n clamped to 0..76) as drawn.
std::string titleChars(std::string_view title, int n) {
  // A negative n gives an empty title. The limit of 76 matches the repeat count of the 76A1
  // layouts that the titles are sent through.
  n = std::clamp(n, 0, static_cast<int>(std::min<size_t>(title.size(), 76)));
  return labelChars(title.substr(0, static_cast<size_t>(n)));
}

// A value in exponent form, at most 12 characters: 1.5E+07, -2E-06.
std::string exponentLabel(float w) {
  // Zero is answered here because stripping the zeros of 0.00000E+00 would leave no plain 0.
  if (w == 0.0f) return "0";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.5E", static_cast<double>(w));
  std::string s(buf);
  size_t e = s.find('E');
  std::string mant = s.substr(0, e), exp = s.substr(e);
  while (!mant.empty() && mant.back() == '0') mant.pop_back();
  // A whole mantissa loses its point as well: 2.00000 becomes "2." and then "2", while the
  // exponent is kept as printed.
  if (!mant.empty() && mant.back() == '.') mant.pop_back();
  return mant + exp;
}

// Tick labels are sent two characters to a cell, so an odd length gets a blank. Since nc is half
// the character count, nc times the character width is half the label's width, which labelGrid
// uses to centre it.
void padToCells(std::string& text, int& nc) {
  if (text.size() % 2 != 0) text += ' ';
  nc = static_cast<int>(text.size() / 2);
}

// Integer positions of a label value: trunc(log10 |a|), 0 for |a| <= 1e-6.
int magnitude(float a) { return std::fabs(a) > 1e-6f ? static_cast<int>(std::trunc(std::log10(std::fabs(a)))) : 0; }

// The label of the tick value v (already multiplied by its factor).
void tickLabel(float v, int ni, int nd, std::string& text, int& nc) {
  if (ni > 6 || nd > 5) {  // beyond the (F12.5) field
    text = exponentLabel(v);
    padToCells(text, nc);
    return;
  }
  // numberLabel cuts digits off instead of rounding, so the value is first pushed away from zero
  // by one unit of the place after the last shown. With nd = 1, 0.29999 becomes 0.30999 and prints
  // as 0.3, not 0.2.
  float away = std::pow(10.0f, static_cast<float>(-nd - 1));
  float w = v < 0.0f ? v - away : v + away;
  numberLabel(w, text, ni, nd, nc);
}

// One axis of answers: start, stop and label increment.  A stop equal to the
// start leaves the axis without a scale and a zero increment without ticks; the
// user is told, and a person is asked again.  Returns whether the answers are
// usable.  An increment of the wrong sign, or one too fine to draw, is usable:
// the grid, ticks and labels then show it.
bool askAxis(Ctx& c, const char* layout, float lo, float hi, float& s, float& e, float& inc) {
  while (true) {
    c.io.put(layout, {lo, hi});
    c.io.read(s, e, inc);
    // The reciprocal test refuses ends so close that 1 / (e - s) overflows, since drawTrace
    // divides by this difference to get the scale.
    if (std::isfinite(s) && std::isfinite(e) && std::isfinite(inc) && e != s && inc != 0.0f &&
        std::isfinite(1.0f / (e - s)))
      return true;
    c.io.line(" The stop must differ from the start, and the label increment must not be 0");
    // With nobody to ask again, the loop has to end here. The caller notes the failure and goes on
    // reading the remaining answers.
    if (!c.io.personAnswers()) return false;
    c.io.forgetLastAnswer();  // asked again: a replay of the run never sees it
  }
}

// Why a plot file name cannot be used ("" when it can).
std::string refusedPlotName(Ctx& c, const std::string& name) {
  if (name.empty()) return " Enter a name for the plot file";
  if (usedByKaldo(c, name)) return " That file is one kaldo is using; choose another name";
  return "";
}

// Answers of the graph come from the unit its caller names.
class InputUnitScope {
 public:
  // A unit that is neither the keyboard nor the command file leaves the dialogue reading from
  // where it already does.
  InputUnitScope(Dialogue& io, int unit) : io_(io), saved_(io.inputUnit) {
    if (unit == KEYBOARD || unit == COMMAND_FILE) io.inputUnit = unit;
  }
  // Restoring in the destructor covers every return of drawGraph, including those that make no
  // plot.
  ~InputUnitScope() { io_.inputUnit = saved_; }
  InputUnitScope(const InputUnitScope&) = delete;
  InputUnitScope& operator=(const InputUnitScope&) = delete;

 private:
  Dialogue& io_;
  int saved_;
};

}  // namespace

bool plotSpline(std::span<const float> X, std::span<const float> Y, int N, std::span<float> B, std::span<float> C,
            std::span<float> D) {
  return naturalSpline(X, Y, N, B, C, D);
}

void evaluatePlotSpline(std::span<const float> X, std::span<const float> Y, std::span<const float> B, std::span<const float> C,
           std::span<const float> D, int N, float U, float& S, float& DS) {
  evaluateSpline(X, Y, B, C, D, N, U, S, DS);
}

// Two splines are used: the first runs through the data and serves to thin a long trace to evenly
// spaced points, the second runs through the points kept and supplies the steps drawn between
// them. A single point gives a move without a line.
void drawTrace(PlotState& p, std::span<const float> X, std::span<const float> Y, int N, float xs, float ys, float xe,
           float ye, int steps, int pattern) {
  PageLayout& f = p.page;
  N = std::min({N, static_cast<int>(X.size()), static_cast<int>(Y.size())});
  // The page mapping is set before the early return, so the grid and labels can still be placed
  // when there is no trace to draw. The two ends of each axis must differ.
  f.scaleX = (f.endX - f.originX) / (xe - xs);
  f.scaleY = (f.endY - f.originY) / (ye - ys);
  f.startX = xs;
  f.startY = ys;
  if (N < 1 || pattern < 1) return;
  steps = std::clamp(steps, 0, MAX_STEPS);
  const int s1 = steps + 1;
  // Sizes are kept at 1 or more, because a single point would otherwise ask for N - 1 = 0
  // coefficients.
  auto un = [](int n) { return static_cast<size_t>(std::max(n, 1)); };

  std::vector<float> B(un(N)), C(un(N - 1)), D(un(N - 1));
  plotSpline(X, Y, N, B, C, D);

  std::vector<float> tx, ty;
  // The product is taken in 64 bits because a large N times 7001 overflows an int. Up to 7001
  // drawn steps, the data points are used as they are.
  if (static_cast<long long>(N) * s1 <= 7001) {
    tx.assign(X.begin(), X.begin() + N);
    ty.assign(Y.begin(), Y.begin() + N);
  } else {
    float lo = std::min(X[0], X[static_cast<size_t>(N - 1)]);
    float hi = std::max(X[0], X[static_cast<size_t>(N - 1)]);
    // The spacing is chosen so that the points times s1 steps come to about 7000. With 1000 points
    // and 9 steps, s1 is 10 and 10000 exceeds 7001, so 701 points are taken, range / 700 apart.
    // When s1 does not divide 7000, the last point falls short of the upper end by less than one
    // spacing.
    float h = (hi - lo) / 7000.0f * static_cast<float>(s1);
    int np = static_cast<int>(std::trunc(7000.0f / static_cast<float>(s1) + 1.0f));
    for (int i = 1; i <= np; ++i) {
      float u = lo + static_cast<float>(i - 1) * h, v = 0, dv = 0;
      evaluatePlotSpline(X, Y, B, C, D, N, u, v, dv);
      tx.push_back(u);
      ty.push_back(v);
    }
  }
  const int np = static_cast<int>(tx.size());
  std::vector<float> B2(un(np)), C2(un(np - 1)), D2(un(np - 1));
  plotSpline(tx, ty, np, B2, C2, D2);

  // Points beyond the axes are pulled to the nearest edge, so an overshooting trace runs along the
  // frame instead of leaving it. A pen of -1 moves without drawing and 1 draws.
  auto to = [&](int pen, float u, float v) {
    float x = pageX(f, clampToAxis(u, xs, xe, f.scaleX));
    float y = pageY(f, clampToAxis(v, ys, ye, f.scaleY));
    if (pattern > 1)
      drawDashedTo(p, pen, x, y, pattern);
    else
      moveTo(p, pen, x, y);
  };
  to(-1, X[0], Y[0]);
  for (int i = 2; i <= np; ++i) {
    float x0 = tx[static_cast<size_t>(i - 2)];
    // Each interval is cut into s1 equal pieces, the last ending on the next point: 3 steps
    // between 0 and 1 draw to 0.25, 0.5, 0.75 and 1. With 0 steps the points are joined by
    // straight lines.
    float hi = (tx[static_cast<size_t>(i - 1)] - x0) / static_cast<float>(s1);
    for (int j = 1; j <= s1; ++j) {
      float u = x0 + static_cast<float>(j) * hi, v = 0, dv = 0;
      evaluatePlotSpline(tx, ty, B2, C2, D2, np, u, v, dv);
      to(1, u, v);
    }
  }
}

void drawGrid(Ctx& c, float dx, float dy, float xs, float ys, float xe, float ye, int pattern) {
  PlotState& p = c.plot;
  const PageLayout& f = p.page;
  float x1 = pageX(f, xs), y1 = pageY(f, ys), x2 = pageX(f, xe), y2 = pageY(f, ye);
  moveTo(p, -1, x1, y1);
  moveTo(p, 1, x2, y1);
  moveTo(p, 1, x2, y2);
  moveTo(p, 1, x1, y2);
  moveTo(p, 1, x1, y1);
  // A line exactly on the end is still drawn, as the comparison is strict. An increment of the
  // wrong sign passes at once: from 0 to 10 by -1, the first value -1 is already below 10, so no
  // inner lines appear.
  auto passes = [](float v, float d, float end) { return d > 0.0f ? v > end : (d < 0.0f ? v < end : false); };
  for (int i = 1;; ++i) {
    float v = xs + static_cast<float>(i) * dx;
    if (passes(v, dx, xe)) break;
    // Too many vertical lines end the whole grid, so the horizontal ones are not drawn either. The
    // lines already made stay on the page.
    if (i > 100) {
      c.io.line(" Grid Error: more than 100 lines");
      return;
    }
    float x = pageX(f, v);
    drawDashedTo(p, -1, x, y2, pattern);
    drawDashedTo(p, 1, x, y1, pattern);
  }
  // Starting from the bottom edge gives the closing move a valid position when no horizontal line
  // is drawn.
  float last = y1;
  for (int i = 1;; ++i) {
    float v = ys + static_cast<float>(i) * dy;
    if (passes(v, dy, ye)) break;
    if (i > 100) {
      c.io.line(" Grid Error: more than 100 lines");
      return;
    }
    last = pageY(f, v);
    drawDashedTo(p, -1, x2, last, pattern);
    drawDashedTo(p, 1, x1, last, pattern);
  }
  moveTo(p, -1, x2, last);
}

namespace {

// Ticks of one axis; along X when alongX, else along Y.
void ticks(PlotState& p, float start, float inc, float stop, bool alongX) {
  const PageLayout& f = p.page;
  const float o = alongX ? f.originX : f.originY;  // along the axis
  const float base = alongX ? f.originY : f.originX;  // across it
  const float scale = alongX ? f.scaleX : f.scaleY;
  auto tick = [&](float at, float len) {
    if (alongX) {
      moveTo(p, -1, at, base);
      moveTo(p, 1, at, base + len);
    } else {
      moveTo(p, -1, base, at);
      moveTo(p, 1, base + len, at);
    }
  };
  moveTo(p, -1, f.originX, f.originY);
  if (alongX)
    moveTo(p, 1, f.endX, f.originY);
  else
    moveTo(p, 1, f.originX, f.endY);
  // One is added for the tick at the start and 0.1 against rounding, so the tick at the stop is
  // not lost: 0 to 1 by 0.1 gives about 11.1, hence 11 ticks.
  float nt = (stop - start) / inc + 1.1f;
  // Written as a negated test so that NaN also ends with no ticks. From 0 to 10 by -1 the count is
  // -8.9 and becomes 0 too.
  if (!(nt >= 1.0f)) nt = 0.0f;
  // The limit is applied before the conversion, because turning a float too large for an int into
  // one is undefined.
  const int NT = static_cast<int>(std::min(nt, 100001.0f));
  float last = o;
  for (int i = 1; i <= NT; ++i) {
    last = static_cast<float>(i - 1) * inc * scale + o;
    tick(last, 0.2f);
  }
  // Minor ticks divide each increment by its leading digits m. An increment of 1 gives 10 parts
  // and 5 gives 5. Below 4 the parts are doubled: 0.2 has m = 2 and gets 4 parts, and 2.5 gets 5.
  float lg = std::log10(std::fabs(inc));
  if (std::isfinite(lg) && NT > 1) {
    int e = static_cast<int>(std::trunc(lg));
    // Truncation rounds towards zero, so negative logarithms go one lower: 0.2 has a logarithm of
    // about -0.7 and needs the exponent -1. An exact 0.1 gets -2 and m = 10, which still gives 10
    // parts.
    if (lg < 0.0f) e = e - 1;
    float m = std::fabs(inc) / std::pow(10.0f, static_cast<float>(e));
    int ns = static_cast<int>(std::trunc(m + 0.01f));
    if (ns <= 1) ns = 10;
    if (ns < 4) ns = static_cast<int>(std::trunc(2.0f * m + 0.01f));
    // Like the major ticks, the minor ones stop at 100001: ticks that fine lie
    // closer than the plotter's step and draw a solid band either way.
    const int minor = std::min((NT - 1) * ns + 1, 100001);
    for (int i = 1; i <= minor; ++i) {
      // These positions already carry a long major tick.
      if ((i - 1) % ns == 0) continue;
      last = static_cast<float>(i - 1) * inc / static_cast<float>(ns) * scale + o;
      tick(last, 0.1f);
    }
  }
  if (alongX)
    moveTo(p, -1, last, base);
  else
    moveTo(p, -1, base, last);
}

}  // namespace

void drawXAxis(PlotState& p, float start, float inc, float stop) { ticks(p, start, inc, stop, true); }
void drawYAxis(PlotState& p, float start, float inc, float stop) { ticks(p, start, inc, stop, false); }

void numberLabel(float w, std::string& text, int ni, int nd, int& nc) {
  // The 12-character field has six columns before the point, the point in column 7 and five
  // decimals after it. The label is cut from these columns: 12.5 with ni = 2 and nd = 1 takes
  // columns 5 and 6 and one decimal, giving 12.5.
  std::string f = formatF(w, 12, 5);
  // Asterisks mean that the number did not fit the field, so it is written in exponent form
  // instead.
  if (f.find('*') != std::string::npos || ni > 6 || nd > 5) {
    text = exponentLabel(w);
    padToCells(text, nc);
    return;
  }
  ni = std::max(ni, 0);
  nd = std::max(nd, 0);
  std::string s;
  // The sign may stand to the left of the ni columns taken, so it is looked for in all six and
  // then skipped in the copy below.
  if (f.substr(0, 6).find('-') != std::string::npos) s += '-';
  if (ni == 0) {
    s += '0';
  } else {
    for (int col = 7 - ni; col <= 6; ++col)
      if (f[static_cast<size_t>(col - 1)] != '-') s += f[static_cast<size_t>(col - 1)];
  }
  std::string dec = f.substr(7, static_cast<size_t>(nd));
  while (!dec.empty() && dec.back() == '0') dec.pop_back();
  if (!dec.empty()) s += "." + dec;
  text = s;
  padToCells(text, nc);
}

// The factors fx and fy change the printed values alone; the labels are placed by the unscaled
// values. Nothing is written unless the page goes to a plot file.
void labelGrid(Ctx& c, float dx, float dy, float xs, float ys, float xe, float ye, float fx, float fy) {
  PlotState& p = c.plot;
  const PageLayout& f = p.page;
  if (f.plotStream != PLOT_FILE) return;
  struct Axis {
    float d, s, e, fac;
  };
  auto digits = [](const Axis& a, int& ni, int& nd) {
    // The larger end decides the places before the point: an axis of 0 to 250 has magnitude 2 and
    // gets 3.
    ni = std::max(std::max(magnitude(a.s * a.fac), magnitude(a.e * a.fac)) + 1, 0);
    // A finer increment gets more decimals: 10 gives 0, 0.5 gives 1 and 0.25 gives 2. A generous
    // count does no harm, as numberLabel drops trailing zeros.
    nd = std::max(static_cast<int>(std::trunc(1.4f - std::log10(std::fabs(a.d * a.fac)))), 0);
  };
  auto ended = [](const Axis& a, int i) {
    // The labels may overrun the stop by about 0.1 percent, which keeps the last one despite
    // rounding. For 0 to 1 by 0.1, i = 10 gives 9999 and is labelled, while i = 11 gives about
    // 10999 and ends. An increment of the wrong sign never gets there and runs into the limit of
    // labels instead.
    return std::trunc(static_cast<float>(i) * a.d / (a.e - a.s) * 9999.0f) >= 10010.0f;
  };
  std::string text;
  int ni = 0, nd = 0, nc = 0;

  const Axis ax{dx, xs, xe, fx};
  digits(ax, ni, nd);
  for (int i = 0; !ended(ax, i); ++i) {
    if (i == 101) {
      c.io.line(" Number of X-axis labels exceeds 100");
      return;
    }
    float v = xs + static_cast<float>(i) * dx;
    tickLabel(v * fx, ni, nd, text, nc);
    moveTo(p, -1, pageX(f, v) - static_cast<float>(nc) * f.charWidth, f.originY - 1.1f * f.charHeight);
    plotRecord(p, labelRecord("('LB',6A2)", text, 2));
    plotEtx(p);
  }
  // Turns the writing direction upwards for the Y labels; it is turned back to horizontal after
  // the last one.
  plotFree(p, "DI0.,1.");

  const Axis ay{dy, ys, ye, fy};
  digits(ay, ni, nd);
  // Counting from 1 leaves the start of the Y axis without a label, unlike the X axis.
  for (int i = 1; !ended(ay, i); ++i) {
    if (i == 101) {
      c.io.line(" Number of Y-axis labels exceeds 100");
      return;
    }
    float v = ys + static_cast<float>(i) * dy;
    tickLabel(v * fy, ni, nd, text, nc);
    // The text runs upwards here, so half its width is taken off the vertical position to centre
    // it on the tick.
    moveTo(p, -1, f.originX - 0.3f * f.charHeight,
           pageY(f, v) - static_cast<float>(nc) * f.charWidth + f.charWidth / 2.0f);
    plotRecord(p, labelRecord("('LB',6A2)", text, 2));
    plotEtx(p);
  }
  plotFree(p, "DI1.,0.");
  plotInstruction(p, 1, -1, 1, 0, 0);
}

void drawXTitle(PlotState& p, std::string_view title, int n) {
  const PageLayout& f = p.page;
  if (f.plotStream != PLOT_FILE) return;
  std::string s = titleChars(title, n);
  moveTo(p, -1, (f.endX + f.originX) / 2.0f - static_cast<float>(s.size()) * f.charWidth / 2.0f,
         f.originY - 2.5f * f.charHeight);
  plotRecord(p, labelRecord("('LB',76A1)", s, 1));
  plotEtx(p);
}

void drawYTitle(PlotState& p, std::string_view title, int n) {
  const PageLayout& f = p.page;
  if (f.plotStream != PLOT_FILE) return;
  std::string s = titleChars(title, n);
  moveTo(p, -1, f.originX - 1.7f * f.charHeight,
         (f.originY + f.endY - static_cast<float>(s.size()) * f.charWidth) / 2.0f);
  // The direction is set after the move and put back at the end, so that later labels run
  // horizontally again.
  plotFree(p, "DI0.,1.");
  plotRecord(p, labelRecord("('LB',76A1)", s, 1));
  plotEtx(p);
  plotFree(p, "DI1.,0.");
}

void drawTraceLegend(PlotState& p, int t, int pattern, std::string_view upper, std::string_view lower) {
  PageLayout& f = p.page;
  // The legend is written at two thirds of the page's character size; the size is kept here
  // because the titles and labels drawn later count on it.
  const float keptW = f.charWidth, keptH = f.charHeight;
  const float w = 2.0f * f.charWidth / 3.0f, h = 2.0f * f.charHeight / 3.0f;
  setCharacterSize(p, w, h);
  const float x = f.endX + 1.5f * w;
  // Each trace has a slot three small character heights tall, so trace 1 sits 1.5 heights below
  // the top of the frame and trace 2 sits 4.5 below.
  const float y = f.endY - 3.0f * h * static_cast<float>(t - 1) - 1.5f * h;
  drawDashedTo(p, -1, x, y, pattern);
  // The sample line is nine dash lengths long, so the dash length must not be 0 here, even for a
  // solid trace.
  drawDashedTo(p, 1, x + 9.0f * f.dashLength, y, pattern);
  const float lx = x + 9.0f * f.dashLength + w / 2.0f;
  auto line = [&](std::string_view label, size_t width, float at) {
    std::string s = labelChars(label.substr(0, std::min(width, label.size())));
    // Trailing blanks are dropped but at least one character stays, so an empty label is sent as a
    // single blank.
    s.resize(static_cast<size_t>(std::max(lastNonBlank(s, static_cast<int>(s.size())), 1)), ' ');
    moveTo(p, -1, lx, at);
    plotRecord(p, labelRecord("('DI1.,0.;LB',20A1)", s, 1));
    // Character 3 is the HP-GL label terminator; without it the instructions that follow would be
    // written as text.
    plotRecord(p, formatLayout("(A1)", {"\x03"}));
  };
  line(upper, 16, y - h / 2.0f);
  const float y2 = y - h / 2.0f - h;
  line(lower, 20, y2);
  moveTo(p, -1, lx, y2);
  setCharacterSize(p, keptW, keptH);
}

// All questions are put before anything is drawn, and an unusable answer does not stop the rest
// from being asked, so a command file stays in step with the questions. Returns false when no plot
// was made.
bool drawGraph(Ctx& c, std::span<const float> X, std::span<const float> Y, int N, int inputUnit) {
  InputUnitScope scope(c.io, inputUnit);
  const int unit = c.io.inputUnit;
  PlotState& p = c.plot;
  GraphState& g = p.graph;
  PageLayout& f = p.page;
  N = std::min({N, static_cast<int>(X.size()), static_cast<int>(Y.size())});
  if (N < 1) {
    c.io.line(" No points to plot");
    return false;
  }
  bool usable = true;  // false once an answer leaves nothing to draw

  enum class Path { NewLayout, SameLayout, SamePage } path = Path::NewLayout;
  // Counts the traces on the current page, this one included. It goes back to 1 below whenever a
  // new page is started.
  g.traces = g.traces + 1;
  g.samePage = 0;
  if (g.traces > 1) {
    c.io.prompt(" Plot on Same Page? ");
    readYesNo(c.io, g.samePage);
    if (g.samePage == 1) {
      path = Path::SamePage;
    } else {
      c.io.prompt(" Use same plot layout? ");
      readYesNo(c.io, g.sameLayout);
      if (g.sameLayout == 1) {
        g.traces = 1;
        path = Path::SameLayout;
      }
    }
  }

  if (path == Path::NewLayout) {
    g.traces = 1;
    auto [xlo, xhi] = std::minmax_element(X.begin(), X.begin() + N);
    auto [ylo, yhi] = std::minmax_element(Y.begin(), Y.begin() + N);
    // The &= still calls askAxis for the second axis after the first has failed, so its answers
    // are read as well.
    usable &= askAxis(c, "(' X axis limits: ',1P,E13.4,E13.4,/,' Enter X axis: start,stop,label increment ',$)",
                      *xlo, *xhi, g.xs, g.xe, g.xinc);
    usable &= askAxis(c, "(' Y axis limits: ',1P,E13.4,E13.4,/,' Enter Y axis: start,stop,label increment ',$)",
                      *ylo, *yhi, g.ys, g.ye, g.yinc);
  }

  if (path != Path::SamePage) {
    while (true) {
      c.io.prompt(" Enter Plot File Name ");
      g.fileName = c.io.readFileName(40);
      std::string why = refusedPlotName(c, trimRight(g.fileName));
      if (why.empty()) break;
      c.io.line(why);
      if (!c.io.personAnswers()) {
        usable = false;
        break;
      }
      c.io.forgetLastAnswer();
    }
    int ans = 0;
    if (path == Path::NewLayout) {
      c.io.put("(' Enter X axis title')");
      enterTitle(c, g.xTitle, unit);
      c.io.put("(' Enter Y axis title')");
      enterTitle(c, g.yTitle, unit);
      c.io.prompt(" Add Title? ");
      readYesNo(c.io, ans);
      // An answer of -1 switches the title off and 1 asks for new text; any other value leaves it
      // on with the text it already has.
      g.lowerOn = ans != -1;
      if (ans == 1) {
        c.io.put("(' Enter Lower Title')");
        enterTitle(c, g.lowerTitle, unit);
      }
      c.io.prompt(" Add Upper Title? ");
      readYesNo(c.io, ans);
      g.upperOn = ans != -1;
      if (ans == 1) {
        c.io.put("(' Enter Upper Title')");
        enterTitle(c, g.upperTitle, unit);
      }
      f.dashLength = 0.05f;
    } else {
      c.io.prompt(" Change lower title? ");
      if (readYesNo(c.io, ans) == 1) {
        c.io.put("(' Enter Lower Title')");
        enterTitle(c, g.lowerTitle, unit);
        g.lowerOn = true;
      }
      c.io.prompt(" Change or add upper title? ");
      if (readYesNo(c.io, ans) == 1) {
        c.io.put("(' Enter upper title ')");
        enterTitle(c, g.upperTitle, unit);
        g.upperOn = true;
      }
    }
  }

  c.io.prompt(" Enter # of steps between data, Plot Pattern ");
  c.io.readChecked(
      [&] {
        if (g.steps < 0) return std::string(" The steps between data must be 0 or more");
        if (g.pattern < 1) return std::string(" The plot pattern must be 1 (solid) or more (dashed): 0 draws nothing");
        return std::string();
      },
      g.steps, g.pattern);
  // The check above sets no upper limit, so the stored value is brought into the range that
  // drawTrace accepts.
  g.steps = std::clamp(g.steps, 0, MAX_STEPS);
  f.dashLength = g.pattern == 1 ? 0.0f : 0.05f;  // a pattern of 0 or less draws no trace
  while (true) {
    c.io.prompt(" Enter Pen Number ");
    c.io.read(g.pen);
    if (g.pen >= 1 && g.pen <= 9) break;  // SP0 would put the pen away: no trace drawn
    c.io.line(" The pen number must be 1 to 9");
    if (!c.io.personAnswers()) {
      usable = false;
      break;
    }
    c.io.forgetLastAnswer();
  }

  // The file is opened for the first trace of a page and not before the axes, name and pen are
  // known to be usable, so refused answers do not touch it.
  if (g.traces == 1 && usable) {
    openPlotFile(c, 2, g.fileName);
    // The page layout counts on characters of this size; a viewer's own default
    // differs from the plotter's, so the page states it.
    setCharacterSize(p, f.charWidth, f.charHeight);
  }

  // The first trace decides for the whole page whether there are labels, because the frame is made
  // narrower to leave room for them. Later traces are asked only when that room exists.
  if (g.traceLabelOn || g.traces == 1) {
    c.io.prompt(" Label trace? ");
    readYesNo(c.io, g.labelTrace);
    if (g.traces == 1) g.traceLabelOn = g.labelTrace == 1;
    if (g.labelTrace == 1) {
      c.io.put("(' Enter upper trace label')");
      enterTitle(c, g.upperLabel, unit);
      c.io.put("(' Enter lower trace label')");
      enterTitle(c, g.lowerLabel, unit);
      // The lengths match what drawTraceLegend writes: 16 characters above and 20 below.
      g.upperCut = g.upperLabel.text.substr(0, 16);
      g.lowerCut = g.lowerLabel.text.substr(0, 20);
    }
  }
  if (!usable) {
    // Every answer of the graph has been read; the page is left as it was, and
    // the next graph starts a layout of its own unless this one added to a page.
    c.io.line(" No plot made");
    g.traces = path == Path::SamePage ? g.traces - 1 : 0;
    return false;
  }

  f.originX = 1.5f;
  f.originY = 1.2f;
  // Trace labels take a strip to the right of the frame. As traceLabelOn stays fixed for a page,
  // its later traces fall in the same frame as the first.
  f.endX = g.traceLabelOn ? 8.7f : 9.0f;
  f.endY = g.traceLabelOn ? 6.0f : 6.2f;
  selectPen(p, g.pen);

  // This comes before the grid, axes and labels because it sets the scales they are placed by.
  drawTrace(p, X, Y, N, g.xs, g.ys, g.xe, g.ye, g.steps, g.pattern);

  if (g.labelTrace == 1) {
    // A solid trace has left the dash length at 0, which would shrink the legend's sample line to
    // nothing.
    f.dashLength = 0.05f;
    drawTraceLegend(p, g.traces, g.pattern, g.upperCut, g.lowerCut);
  }
  // The frame, grid, labels and titles were drawn with the first trace of this page.
  if (path == Path::SamePage) return true;

  selectPen(p, 1);
  drawGrid(c, g.xinc, g.yinc, g.xs, g.ys, g.xe, g.ye, 1);
  drawXAxis(p, g.xs, g.xinc, g.xe);
  drawYAxis(p, g.ys, g.yinc, g.ye);
  labelGrid(c, g.xinc, g.yinc, g.xs, g.ys, g.xe, g.ye, 1.0f, 1.0f);
  drawXTitle(p, g.xTitle.text, g.xTitle.n);
  drawYTitle(p, g.yTitle.text, g.yTitle.n);

  // Both titles start just inside the left edge, above the frame. The upper one stands one normal
  // character height higher and is written half as large again, with the normal size restored
  // afterwards.
  const float bx = f.originX + f.charWidth, by = f.endY + f.charHeight / 3.0f;
  if (g.lowerOn) {
    moveTo(p, -1, bx, by);
    plotRecord(p, labelRecord("('LB',76A1)", titleChars(g.lowerTitle.text, g.lowerTitle.n), 1));
    plotEtx(p);
  }
  if (g.upperOn) {
    const float keptW = f.charWidth, keptH = f.charHeight;
    setCharacterSize(p, 1.5f * keptW, 1.5f * keptH);
    moveTo(p, -1, bx, by + keptH);
    plotRecord(p, labelRecord("('LB',76A1)", titleChars(g.upperTitle.text, g.upperTitle.n), 1));
    plotEtx(p);
    setCharacterSize(p, keptW, keptH);
  }
  return true;
}

}  // namespace kaldo
