/*
 * Draws an element set as one self-contained SVG, seen along a coordinate axis. Positions are
 * measured in the wanted unit first, since they settle the single scale, the colour range and the
 * dot size that the drawing needs. Frame, ticks, elements and colour bar are then appended to one
 * stream. Later pieces paint over earlier ones, so the order of the appends is also the stacking
 * order.
 */
#include "render/layout_picture.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "render/svg.hpp"

namespace kaldo::render {

using interchange::ElementSet;
using interchange::Unit;

namespace {

// Indices 0, 1 and 2 stand for X, Y and Z, as in coord. The front view looks from the side of
// negative Y, so its depth sign is -1 and a smaller Y counts as nearer.
const LayoutView VIEWS[3] = {{"top", "X-Y", 0, 1, 2, +1}, {"front", "X-Z", 0, 2, 1, -1}, {"side", "Y-Z", 1, 2, 0, +1}};
const char* const AXIS_NAMES[3] = {"X", "Y", "Z"};

// The value is in the set's own length unit; drawing code multiplies it by the scale before
// mapping it to pixels.
double coord(const Record& r, int i) { return i == 0 ? r.X : i == 1 ? r.Y : r.Z; }
double pointing(const Record& r, int i) { return r.M[mix(3, i + 1)]; }

}  // namespace

// The match is exact and case-sensitive. The pointer leads into the static table, so it stays
// valid and must not be freed.
const LayoutView* layoutViewNamed(const std::string& name) {
  for (const auto& v : VIEWS)
    if (name == v.name) return &v;
  return nullptr;
}

std::string layoutSvg(const ElementSet& set, Unit unit, const LayoutView& view, std::optional<bool> strokesWanted) {
  const double scale = interchange::coordinateScale(set, unit);
  const auto& el = set.elements;
  const std::size_t n = el.size();

  // Extent of the picture in the unit, with a margin; a degenerate extent gets a
  // span of its own.
  double hlo = 0, hhi = 0, vlo = 0, vhi = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double h = coord(el[i], view.h) * scale, v = coord(el[i], view.v) * scale;
    // The first element seeds the bounds, so an array far from the origin does not stretch the
    // picture back to 0. An empty set keeps all four at 0.
    if (i == 0) {
      hlo = hhi = h;
      vlo = vhi = v;
    }
    hlo = std::min(hlo, h);
    hhi = std::max(hhi, h);
    vlo = std::min(vlo, v);
    vhi = std::max(vhi, v);
  }
  double span = std::max(hhi - hlo, vhi - vlo);
  // Coinciding elements, a lone one or none have no extent. One element at (3, 0) gets span 3,
  // which widen turns into a frame from 2.7 to 3.3 across.
  if (!(span > 0)) span = std::max({std::fabs(hlo), std::fabs(vlo), 1.0});
  const double pad = 0.06 * span;
  // The floor of 0.04 span gives a line of elements a frame with some height. For 10 across and 0
  // up, the half widths are 5 + 0.6 and 0.4 + 0.6, so the frame is 11.2 by 2.
  auto widen = [&](double& lo, double& hi) {
    const double mid = 0.5 * (lo + hi);
    const double half = std::max(0.5 * (hi - lo), 0.04 * span) + pad;
    lo = mid - half;
    hi = mid + half;
  };
  widen(hlo, hhi);
  widen(vlo, vhi);

  // Equal scales across and up, the plot at most 620 pixels either way.
  const double maxSide = 620;
  const double ppu = maxSide / std::max(hhi - hlo, vhi - vlo);
  const double pw = (hhi - hlo) * ppu, ph = (vhi - vlo) * ppu;
  const double left = 90, top = 60;
  const std::string title =
      set.name + ": " + std::to_string(n) + " elements, " + view.name + " view (" + view.axes + ")";
  // Wide enough for the title, however narrow the array (bold, about 0.7 em a character).
  const int width = static_cast<int>(std::max(left + pw + 170, left + 0.7 * 16 * static_cast<double>(title.size()) + 20));
  // A flat array has a low frame, yet the colour bar beside it needs its height, hence the minimum
  // of 320.
  const int height = static_cast<int>(top + std::max(ph, 320.0) + 70);
  auto X = [&](double h) { return left + (h - hlo) * ppu; };
  // SVG y grows downwards, so the largest v maps to the top of the frame.
  auto Y = [&](double v) { return top + (vhi - v) * ppu; };

  // Amplitude range of the colour bar.
  double alo = 0, ahi = 0;
  bool anyAmp = false;
  std::vector<double> db(n);
  for (std::size_t i = 0; i < n; ++i) {
    db[i] = pattern::amplitudeDb(el[i]);
    // An infinite level stands for zero excitation and has no place on the scale; letting it in
    // would make the range infinite.
    if (std::isinf(db[i])) continue;
    if (!anyAmp) alo = ahi = db[i];
    alo = std::min(alo, db[i]);
    ahi = std::max(ahi, db[i]);
    anyAmp = true;
  }
  // Levels within 1e-6 dB count as equal, as does a set without finite levels. colourOf then takes
  // the middle colour instead of dividing by a vanishing range.
  const bool oneLevel = !(ahi - alo > 1e-6);
  double barLo = alo, barHi = ahi;
  if (oneLevel) {
    barLo = alo - 1;
    barHi = alo + 1;
  }
  auto colourOf = [&](double v) { return viridis(oneLevel ? 0.5 : (v - barLo) / (barHi - barLo)); };

  // Dot size from the spacing the elements would have if spread evenly.
  double extentH = 0, extentV = 0;
  {
    // The extent is measured again because the earlier bounds already include the margin.
    double a = 1e300, b = -1e300, c = 1e300, d = -1e300;
    for (const auto& r : el) {
      a = std::min(a, coord(r, view.h));
      b = std::max(b, coord(r, view.h));
      c = std::min(c, coord(r, view.v));
      d = std::max(d, coord(r, view.v));
    }
    // Without elements the starting values of 1e300 are still in place and must not reach the
    // extents.
    if (n > 0) {
      extentH = (b - a) * scale * ppu;
      extentV = (d - c) * scale * ppu;
    }
  }
  double spacing = 40;
  if (n > 1) {
    const double big = std::max(extentH, extentV), small = std::min(extentH, extentV);
    // A filled area shares its surface out: 2500 elements on 500 by 500 pixels give sqrt(100) = 10
    // and a radius of 4. When one side is at most a twentieth of the other, the area would give
    // far too small a spacing, so the length is divided by the gaps: 101 elements along 500 pixels
    // give 5.
    spacing = small > 0.05 * big ? std::sqrt(extentH * extentV / static_cast<double>(n)) : big / static_cast<double>(n - 1);
  }
  const double radius = std::clamp(0.4 * spacing, 0.7, 7.0);

  // Strokes when the elements do not all point the same way.
  bool same = true;
  // el[0] is read only inside the loop, so an empty set is fine and counts as pointing one way.
  for (const auto& r : el)
    for (int i = 0; i < 3; ++i) same = same && std::fabs(pointing(r, i) - pointing(el[0], i)) < 1e-4;
  // An explicit choice wins over the comparison, whether it is true or false.
  const bool strokes = strokesWanted.value_or(!same);
  const double strokeLen = std::max(7.0, 3.0 * radius);

  std::ostringstream s;
  s << svgOpen(width, height);
  const std::string u = interchange::unitLabel(unit);
  s << svgText(left, 28, title, 16, "start", "#000", "font-weight=\"bold\"");
  // Frame, grid and ticks.
  s << "<rect x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(pw, 1) << "\" height=\""
    << num(ph, 1) << "\" fill=\"#fafafa\" stroke=\"#000\" stroke-width=\"1\"/>\n";
  double step;
  const auto ht = niceTicks(hlo, hhi, std::max(3, static_cast<int>(pw / 90)), step);
  // step is overwritten by the next niceTicks call, so the decimals are taken from it straight
  // away.
  const int hd = tickDecimals(step);
  for (double t : ht) {
    const double x = X(t);
    s << "<line x1=\"" << num(x, 1) << "\" y1=\"" << num(top, 1) << "\" x2=\"" << num(x, 1) << "\" y2=\""
      << num(top + ph, 1) << "\" stroke=\"#e0e0e0\" stroke-width=\"1\"/>\n";
    s << "<line x1=\"" << num(x, 1) << "\" y1=\"" << num(top + ph, 1) << "\" x2=\"" << num(x, 1) << "\" y2=\""
      << num(top + ph + 6, 1) << "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
    s << svgText(x, top + ph + 21, num(t, hd), 13, "middle");
  }
  const auto vt = niceTicks(vlo, vhi, std::max(3, static_cast<int>(ph / 70)), step);
  const int vd = tickDecimals(step);
  for (double t : vt) {
    const double y = Y(t);
    s << "<line x1=\"" << num(left, 1) << "\" y1=\"" << num(y, 1) << "\" x2=\"" << num(left + pw, 1) << "\" y2=\""
      << num(y, 1) << "\" stroke=\"#e0e0e0\" stroke-width=\"1\"/>\n";
    s << "<line x1=\"" << num(left - 6, 1) << "\" y1=\"" << num(y, 1) << "\" x2=\"" << num(left, 1) << "\" y2=\""
      << num(y, 1) << "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
    s << svgText(left - 9, y + 4.5, num(t, vd), 13, "end");
  }
  s << svgText(left + pw / 2, top + ph + 44, std::string(AXIS_NAMES[view.h]) + " (" + u + ")", 14, "middle");
  s << svgText(left - 62, top + ph / 2, std::string(AXIS_NAMES[view.v]) + " (" + u + ")", 14, "middle", "#000",
               "transform=\"rotate(-90 " + num(left - 62, 1) + " " + num(top + ph / 2, 1) + ")\"");
  if (n == 0) s << svgText(left + pw / 2, top + ph / 2, "no elements", 16, "middle", "#666");

  // Elements, those behind first.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Ascending signed depth puts the farthest first, so nearer dots cover it. The stable sort keeps
  // elements of equal depth in set order, as in a flat array seen from the top.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return view.depthSign * coord(el[a], view.depth) < view.depthSign * coord(el[b], view.depth);
  });
  for (std::size_t i : order) {
    const Record& r = el[i];
    const double x = X(coord(r, view.h) * scale), y = Y(coord(r, view.v) * scale);
    if (strokes) {
      const double dx = pointing(r, view.h), dy = pointing(r, view.v);
      // A stroke shows only the part of the pointing that lies in the picture plane. Below a
      // length of 0.001 the element points along the line of sight and gets none. Drawn before its
      // dot, the stroke appears to start from under it.
      if (dx * dx + dy * dy > 1e-6)
        s << "<line x1=\"" << num(x, 2) << "\" y1=\"" << num(y, 2) << "\" x2=\"" << num(x + strokeLen * dx, 2)
          << "\" y2=\"" << num(y - strokeLen * dy, 2) << "\" stroke=\"#444\" stroke-width=\""
          << num(std::max(0.5, radius * 0.35), 2) << "\"/>\n";
    }
    if (std::isinf(db[i]))
      s << "<circle cx=\"" << num(x, 2) << "\" cy=\"" << num(y, 2) << "\" r=\"" << num(radius, 2)
        << "\" fill=\"none\" stroke=\"#888\" stroke-width=\"0.6\"/>\n";
    else
      s << "<circle cx=\"" << num(x, 2) << "\" cy=\"" << num(y, 2) << "\" r=\"" << num(radius, 2) << "\" fill=\""
        << colourOf(db[i]) << "\"/>\n";
  }

  // Colour bar.
  const double bx = left + pw + 40, bw = 22, bh = std::min(300.0, std::max(ph, 320.0) - 20), by = top + 10;
  s << svgText(bx - 4, by - 14, "Amplitude (dB)", 13, "start");
  s << colourBarSlices(bx, by, bw, bh, oneLevel);
  s << "<rect x=\"" << num(bx, 1) << "\" y=\"" << num(by, 1) << "\" width=\"" << num(bw, 1) << "\" height=\""
    << num(bh, 1) << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>\n";
  if (anyAmp) {
    std::vector<double> bt;
    int bd = 1;
    // A single level gets one tick at mid-height, where the uniform bar has no scale to place it
    // on.
    if (oneLevel) bt = {alo};
    else {
      bt = niceTicks(barLo, barHi, 5, step);
      bd = tickDecimals(step);
    }
    for (double t : bt) {
      const double y = oneLevel ? by + bh / 2 : by + bh * (1 - (t - barLo) / (barHi - barLo));
      s << "<line x1=\"" << num(bx + bw, 1) << "\" y1=\"" << num(y, 1) << "\" x2=\"" << num(bx + bw + 6, 1)
        << "\" y2=\"" << num(y, 1) << "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
      s << svgText(bx + bw + 9, y + 4.5, num(t, oneLevel ? 2 : bd), 13, "start");
    }
  }
  // The two notes have fixed rows under the bar, so either can appear without the other.
  if (std::any_of(db.begin(), db.end(), [](double v) { return std::isinf(v); }))
    s << svgText(bx - 4, by + bh + 24, "hollow: zero excitation", 12, "start", "#444");
  if (strokes) s << svgText(bx - 4, by + bh + 42, "strokes: pointing", 12, "start", "#444");
  s << svgClose();
  return s.str();
}

}  // namespace kaldo::render
