// The HP-GL layer: the plot file, the instruction writer, pens, moves, dashed
// lines and the character size.  Positions come in as page inches.
#include <algorithm>
#include <cmath>
#include <ios>

#include "input/fatal.hpp"
#include "input/layout.hpp"
#include "plot/plot.hpp"
#include "session/context.hpp"

namespace kaldo {

namespace {

// What the ('PU;PA',I6,',',I6,';') field can show.
constexpr long long FIELD_MIN = -99999;
// The limits are set by the width of I6: six characters hold 999999, but a minus sign takes one of
// them, so the lower limit is -99999.
constexpr long long FIELD_MAX = 999999;

// Plotter coordinate of t thousandths of an inch.
int plotterCoordinate(int origin, int t, float s) {
  // Clamping the float first keeps the conversion to an integer defined even when the quotient is
  // huge; the second clamp, after the origin is added, fits the field.
  float u = static_cast<float>(t) / s;
  u = std::clamp(u, -2.0e6f, 2.0e6f);
  long long v = origin + static_cast<long long>(std::trunc(u));
  return static_cast<int>(std::clamp(v, FIELD_MIN, FIELD_MAX));
}

// trunc(1000 x) for a finite x, held inside the range of an int.
int thousandths(float x) {
  // The bound of 1.0e9 fits an int, and an infinite product is clamped too. A NaN would pass
  // through, so moveTo rejects non-finite positions before calling this.
  float t = std::clamp(1000.0f * x, -1.0e9f, 1.0e9f);
  return static_cast<int>(std::trunc(t));
}

}  // namespace

void plotRecord(PlotState& p, std::string_view text) {
  if (p.stream != PLOT_FILE || !p.file.is_open()) return;
  p.file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!p.file) fatal("cannot write it" + systemReason(), PLOT_FILE, p.fileName);
}

void plotFree(PlotState& p, std::string_view text) {
  std::string s = " ";
  s += text;
  s += '\n';
  plotRecord(p, s);
}

void plotEtx(PlotState& p) { plotFree(p, "\x03"); }

std::string labelChars(std::string_view text) {
  std::string s(text);
  for (char& ch : s) {
    auto u = static_cast<unsigned char>(ch);
    // The unsigned value matters: where char is signed, characters above 127 would compare as
    // negative and be blanked as well.
    if (u < 32 || u == 127) ch = ' ';
  }
  return s;
}

void openPlotFile(Ctx& c, int /*device*/, std::string_view fileName) {
  PlotState& p = c.plot;
  p.page.plotStream = PLOT_FILE;
  if (p.file.is_open()) {
    p.file.close();  // the earlier plot file stays on disk
    // Buffered records may be written only on closing, so a failure can first show up here.
    if (!p.file) fatal("cannot close it" + systemReason(), PLOT_FILE, p.fileName);
  }
  p.fileName = trimRight(fileName);
  p.file.clear();
  p.file.open(c.files.resolve(p.fileName), std::ios::out | std::ios::trunc);
  if (!p.file) {
    p.stream = 0;
    fatal("cannot open it" + systemReason(), PLOT_FILE, p.fileName);
  }
  // Sets p.stream as well as the window and scale; until then plotRecord drops everything.
  plotInstruction(p, -3, 0, 0, 10160, 10160);
}

void plotInstruction(PlotState& p, int code, int a, int b, int c, int d) {
  if (code == -3) {
    p.stream = PLOT_FILE;
    plotRecord(p, formatLayout("('IN;')"));
    p.p1x = a;
    p.p1y = b;
    p.p2x = c;
    p.p2y = d;
    // With the window 0 to 10160 the scale is 9999/10160, about 0.984, so 1000 thousandths give
    // 1016 units. A window of zero width keeps the earlier scale rather than dividing by zero.
    if (c != a) p.sx = 9999.0f / static_cast<float>(c - a);
    if (d != b) p.sy = 9999.0f / static_cast<float>(d - b);
    return;
  }
  if (code != 1 || p.stream == 0) return;
  if (b == 0) {
    if (c >= 0 && c <= 9) plotRecord(p, formatLayout("('SP',I1,';')", {c}));
    return;
  }
  int X = plotterCoordinate(p.p1x, c, p.sx);
  int Y = plotterCoordinate(p.p1y, d, p.sy);
  if (a == -1)
    plotRecord(p, formatLayout("('PU;PA',I6,',',I6,';')", {X, Y}));
  else if (a == 1)
    plotRecord(p, formatLayout("('PD;PA',I6,',',I6,';')", {X, Y}));
}

// The zero in b is what selects the pen branch; moveTo passes 1 there.
void selectPen(PlotState& p, int n) { plotInstruction(p, 1, 0, 0, n, 0); }

void moveTo(PlotState& p, int pen, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  plotInstruction(p, 1, pen, 1, thousandths(x), thousandths(y));
}

int dashPen(int k, int pattern) {
  switch (pattern) {
    case 2:
      return k == 1 ? -1 : 1;
    case 3:
      return k == 2 ? -1 : 1;
    case 4:
      return k == 3 ? -1 : 1;
    case 5:
    case 6:
      return (k == 2 || k == 4) ? -1 : 1;
    case 7:
      return (k == 2 || k == 4 || k == 6) ? -1 : 1;
    default:
      if (pattern >= 8) return (k == 4 || k == 6) ? -1 : 1;
      return 1;  // 1, and a pattern of 0 or less: solid
  }
}

void drawDashedTo(PlotState& p, int pen, float x, float y, int pattern) {
  // Also keeps the modulo below from dividing by zero.
  if (pattern < 1) pattern = 1;
  if (pen == -1) {
    p.xl = x;
    p.yl = y;
    moveTo(p, -1, x, y);
    // The next step increments k before using it, so a new line starts at step 0, which is pen
    // down in every pattern.
    p.k = -1;
    return;
  }
  float dl = p.page.dashLength;
  if (dl > 0.0f) {
    float dx = x - p.xl, dy = y - p.yl;
    float d2 = dx * dx + dy * dy;
    float d = d2 > 0.0f ? std::sqrt(d2) : 0.0f;
    // Too short or not finite: the last point and the dash step stay as they were, so the next
    // call measures from the same place.
    if (!(d >= 1e-6f) || !std::isfinite(d)) return;
    if (d / dl > 1.0e6f) {  // far beyond any page: one pattern step, not millions
      p.xl = x;
      p.yl = y;
      p.k = (p.k + 1) % pattern;
      moveTo(p, dashPen(p.k, pattern), x, y);
      return;
    }
    float stepX = dx * dl / d, stepY = dy * dl / d;
    float r = d;
    // xl, yl end at the last whole step, not at (x, y). With dl = 0.1 and d = 0.25, two steps are
    // drawn and the next call starts from 0.2 along the line.
    while (r >= dl) {
      p.xl = p.xl + stepX;
      p.yl = p.yl + stepY;
      p.k = (p.k + 1) % pattern;
      moveTo(p, dashPen(p.k, pattern), p.xl, p.yl);
      r = r - dl;
    }
    return;
  }
  p.xl = x;
  p.yl = y;
  p.k = (p.k + 1) % pattern;
  moveTo(p, dashPen(p.k, pattern), x, y);
}

void setCharacterSize(PlotState& p, float w, float h) {
  p.page.charWidth = w;
  p.page.charHeight = h;
  // The page layout keeps the size in inches; only the record is scaled, so a width of 0.15 is
  // written as 0.250.
  plotRecord(p, formatLayout("('SI',F6.3,',',F6.3,';')", {w * 2.5f / 1.5f, h * 2.5f / 1.5f}));
}

}  // namespace kaldo
