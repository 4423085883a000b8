/*
 * Draws pattern cuts as one SVG picture: a dB frame with a grid, a curve and marks for each cut,
 * and a legend of figures. plotCuts appends to one text stream from back to front, so the grid
 * comes first, then the curves with their marks, then the legend. Two mappings, angle to x and dB
 * to y, place what lies in the frame. A cut's index picks its colour, dash and legend row, which
 * ties the curve to its text. cutPlotFloor works out a value that can be passed as floorDb.
 */
#include "render/cut_plot.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "render/number_text.hpp"
#include "render/svg.hpp"

namespace kaldo::render {

using pattern::CutFigures;
using pattern::CutReport;
using pattern::dbOf;

namespace {

// Dash patterns of the cuts, so that identical cuts drawn over each other all show.
const char* const DASHES[] = {"", "10 4", "3 3", "12 3 3 3", "6 6", "1.5 4", "16 4 4 4 4 4", "8 3 1.5 3"};
// The c / 8 term shifts the sequence by one after every eight cuts: cut 8 gets pattern 1, not
// pattern 0 again, and cut 16 gets pattern 2. The empty pattern yields no attribute at all, hence
// a solid line.
std::string dashOf(std::size_t c) {
  const char* d = DASHES[(c + c / 8) % 8];
  return *d ? std::string(" stroke-dasharray=\"") + d + "\"" : std::string();
}

// The width a line of bold text of this size needs, with some room to spare.
double textWidth(const std::string& text, double size) { return 0.7 * size * static_cast<double>(text.size()); }

}  // namespace

std::string cutLabel(const pattern::CutPath& path) {
  return path.conical ? "theta " + fmt("%.2f", path.fixedDeg) : "phi " + fmt("%.2f", path.fixedDeg);
}

// Cuts without a finite sidelobe are passed over. A lowest sidelobe of -33.4 dB gives -53.4,
// rounded down to -60; with no sidelobe at all, low stays 0 and the clamp turns -20 into -40.
double cutPlotFloor(const std::vector<CutReport>& cuts) {
  double low = 0;
  for (const auto& r : cuts)
    if (std::isfinite(r.sidelobeDb)) low = std::min(low, r.sidelobeDb);
  return std::clamp(std::floor((low - 20) / 10) * 10, -100.0, -40.0);
}

// The mappings divide by to - from and by floorDb, so the range must not be empty and the floor
// must lie below 0 dB. Each report's f must point to figures that outlive the call.
std::string plotCuts(const std::string& title, const std::string& subtitle, const std::vector<CutReport>& cuts,
                     double ref, double from, double to, double floorDb) {
  const double left = 80, top = 66, pw = 760, ph = 400;
  const double legendTop = top + ph + 76;
  // One legend row takes 22 units, the same pitch as in the legend loop below; three cuts give 542
  // + 66 + 16 = 624.
  const int height = static_cast<int>(legendTop + 22.0 * static_cast<double>(cuts.size()) + 16);
  // The 100 units right of the frame hold the sidelobe labels. A title of more than 75 characters,
  // at 11.2 units each, widens the picture past its usual 940.
  const int width = static_cast<int>(
      std::max({left + pw + 100, left + textWidth(title, 16) + 20, left + textWidth(subtitle, 13) + 20}));
  auto X = [&](double t) { return left + (t - from) / (to - from) * pw; };
  // 0 dB lies a little below the frame's top edge, so that a cut at the main
  // beam's level all along is drawn inside the frame, not under its edge.
  const double headroom = 12;
  // Levels under the floor are drawn on the floor, which also catches the minus infinity of a zero
  // power. With a floor of -40 dB, 0 dB lies at y = 78, -20 dB at 272 and -40 dB at 466, the
  // frame's bottom edge.
  auto Y = [&](double db) { return top + headroom + (0 - std::max(db, floorDb)) / (0 - floorDb) * (ph - headroom); };
  std::ostringstream s;
  s << svgOpen(width, height);
  s << svgText(left, 26, title, 16, "start", "#000", "font-weight=\"bold\"");
  s << svgText(left, 46, subtitle, 13, "start", "#333");
  s << "<rect x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(pw, 1) << "\" height=\""
    << num(ph, 1) << "\" fill=\"#fafafa\" stroke=\"#000\" stroke-width=\"1\"/>\n";
  double step;
  const auto xt = niceTicks(from, to, 12, step);
  // The decimals must be taken here, because the dB axis below reuses step for its own spacing.
  const int xd = tickDecimals(step);
  for (double t : xt) {
    s << "<line x1=\"" << num(X(t), 1) << "\" y1=\"" << num(top, 1) << "\" x2=\"" << num(X(t), 1) << "\" y2=\""
      << num(top + ph, 1) << "\" stroke=\"#e0e0e0\"/>\n";
    s << "<line x1=\"" << num(X(t), 1) << "\" y1=\"" << num(top + ph, 1) << "\" x2=\"" << num(X(t), 1) << "\" y2=\""
      << num(top + ph + 6, 1) << "\" stroke=\"#000\"/>\n";
    s << svgText(X(t), top + ph + 21, num(t, xd), 13, "middle");
  }
  const auto yt = niceTicks(floorDb, 0, 8, step);
  const int yd = tickDecimals(step);
  for (double t : yt) {
    s << "<line x1=\"" << num(left, 1) << "\" y1=\"" << num(Y(t), 1) << "\" x2=\"" << num(left + pw, 1) << "\" y2=\""
      << num(Y(t), 1) << "\" stroke=\"#e0e0e0\"/>\n";
    s << "<line x1=\"" << num(left - 6, 1) << "\" y1=\"" << num(Y(t), 1) << "\" x2=\"" << num(left, 1) << "\" y2=\""
      << num(Y(t), 1) << "\" stroke=\"#000\"/>\n";
    s << svgText(left - 9, Y(t) + 4.5, num(t, yd), 13, "end", "#000", "class=\"db-tick\"");
  }
  bool anyPhi = false, anyConical = false;
  // The conditional picks which of the two flags is set, so a mixed set of cuts ends with both
  // true and gets the long axis title.
  for (const auto& c : cuts) (c.f->path.conical ? anyConical : anyPhi) = true;
  const std::string xlabel = anyPhi && anyConical ? "angle along the cut (deg): theta in phi cuts, phi in conical cuts"
                             : anyConical          ? "phi (deg)"
                                                   : "theta (deg)";
  s << svgText(left + pw / 2, top + ph + 44, xlabel, 14, "middle");
  s << svgText(left - 52, top + ph / 2, "dB relative to the main beam", 14, "middle", "#000",
               "transform=\"rotate(-90 " + num(left - 52, 1) + " " + num(top + ph / 2, 1) + ")\"");
  // The curves refer to this clip path by its id. The marks are not clipped, which is why they
  // test or clamp their angles themselves.
  s << "<clipPath id=\"plot\"><rect x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(pw, 1)
    << "\" height=\"" << num(ph, 1) << "\"/></clipPath>\n";

  std::vector<double> labelsAt;  // the heights of the sidelobe labels, kept apart
  for (std::size_t c = 0; c < cuts.size(); ++c) {
    const CutReport& rep = cuts[c];
    const CutFigures& f = *rep.f;
    const std::string col = seriesColour(c);
    // The curve: every sample in the range, or the lowest and highest sample of
    // each pixel column when there are many more samples than pixels.
    std::vector<std::pair<double, double>> pts;
    const std::size_t n = f.power.size();
    // Sample k lies at -180 + k * stepDeg. From -90 to 90 degrees in steps of 0.5, k runs from 180
    // to 540. The 1e-9 keeps a sample exactly on an end of the range when the division comes out a
    // hair off.
    const long first = static_cast<long>(std::ceil((from + 180) / f.stepDeg - 1e-9));
    const long last = static_cast<long>(std::floor((to + 180) / f.stepDeg + 1e-9));
    const long count = last - first + 1;
    auto sample = [&](long k) {
      // The cut is a closed circle: with 720 samples of 0.5 degrees, k = 720 wraps to sample 0 and
      // is drawn at +180 as well as at -180. k must not be negative here, so from must be at least
      // -180.
      const std::size_t i = static_cast<std::size_t>(k) % n;
      return std::make_pair(-180 + static_cast<double>(k) * f.stepDeg, dbOf(f.power[i], ref));
    };
    // The limit is 2280 samples. A full circle in steps of 0.5 degrees has 721 and is drawn whole;
    // in steps of 0.1 it has 3601 and is reduced to at most two points per column.
    if (count <= 3 * static_cast<long>(pw)) {
      for (long k = first; k <= last; ++k) pts.push_back(sample(k));
    } else {
      long k = first;
      for (int px = 0; px < static_cast<int>(pw) && k <= last; ++px) {
        // The right-hand edge of this pixel column, in degrees. k carries over from one column to
        // the next, so the samples are walked through once from left to right.
        const double edge = from + (to - from) * (px + 1) / pw;
        auto lo = sample(k), hi = lo;
        long klo = k, khi = k;
        for (; k <= last && sample(k).first <= edge; ++k) {
          const auto p = sample(k);
          if (p.second < lo.second) { lo = p; klo = k; }
          if (p.second > hi.second) { hi = p; khi = k; }
        }
        // The two extremes go in by sample order, so that the line never runs backwards. Keeping
        // both preserves narrow nulls and peaks that taking every tenth sample could miss.
        if (klo <= khi) { pts.push_back(lo); pts.push_back(hi); }
        else { pts.push_back(hi); pts.push_back(lo); }
      }
    }
    s << "<polyline clip-path=\"url(#plot)\" fill=\"none\" stroke=\"" << col << "\" stroke-width=\"1.4\"" << dashOf(c)
      << " points=\"";
    for (const auto& p : pts) s << num(X(p.first), 2) << "," << num(Y(p.second), 2) << " ";
    s << "\"/>\n";
    // Without lobes there is nothing to mark; the cut still gets its curve above and its row in
    // the legend.
    if (!rep.lobed) continue;
    auto inRange = [&](double t) { return t >= from && t <= to; };
    // The path starts at the tip, 3 units above the peak, and opens upwards, so the triangle
    // points down at the curve without covering it.
    if (inRange(f.peakAngleDeg))
      s << "<path d=\"M " << num(X(f.peakAngleDeg), 1) << " " << num(Y(rep.peakDb) - 3, 1) << " l -5 -9 l 10 0 z\" fill=\""
        << (rep.throughBeam ? col : "none") << "\" stroke=\"" << col << "\"/>\n";
    if (!rep.throughBeam) continue;
    if (std::isfinite(f.beamwidth3dbDeg)) {
      // 3.0103 dB is a factor of two in power, counted from this cut's own peak and not from 0 dB.
      const double y = Y(rep.peakDb - 3.0103);
      // Clamping cuts the bar off at the frame: half-power angles of -2 and 2 in a plot from 0 to
      // 90 leave a bar from 0 to 2. If both lie beyond the same end, a equals b and no bar is
      // drawn.
      const double a = std::clamp(f.halfPowerLeftDeg, from, to), b = std::clamp(f.halfPowerRightDeg, from, to);
      if (f.halfPowerLeftDeg <= f.halfPowerRightDeg && b > a)
        s << "<path d=\"M " << num(X(a), 1) << " " << num(y - 5, 1) << " v 10 M " << num(X(a), 1) << " " << num(y, 1)
          << " H " << num(X(b), 1) << " M " << num(X(b), 1) << " " << num(y - 5, 1) << " v 10\" stroke=\"" << col
          << "\" stroke-width=\"2\" fill=\"none\"/>\n";
    }
    if (std::isfinite(f.beamwidthNullDeg))
      for (double t : {f.nullLeftDeg, f.nullRightDeg})
        if (inRange(t))
          s << "<path d=\"M " << num(X(t), 1) << " " << num(top + ph - 1, 1) << " l -5 -10 l 10 0 z\" fill=\"" << col
            << "\"/>\n";
    if (std::isfinite(rep.sidelobeDb)) {
      // The level of the highest sidelobe, relative to the main beam as in the table.
      const double y = Y(rep.sidelobeDb);
      // The short bar at the right edge and its label appear even when the sidelobe's angle is out
      // of range; only the circle depends on the angle.
      s << "<line class=\"sidelobe\" x1=\"" << num(left + pw - 30, 1) << "\" y1=\"" << num(y, 2) << "\" x2=\""
        << num(left + pw, 1) << "\" y2=\"" << num(y, 2) << "\" stroke=\"" << col << "\" stroke-width=\"2\"/>\n";
      if (inRange(f.sidelobeAngleDeg))
        s << "<circle cx=\"" << num(X(f.sidelobeAngleDeg), 1) << "\" cy=\"" << num(y, 2)
          << "\" r=\"4\" fill=\"none\" stroke=\"" << col << "\" stroke-width=\"1.5\"/>\n";
      // Labels less than 12 units apart would overlap, so the new one moves to 12 below the one it
      // hits. The scan repeats because the new place may hit a label already passed. With labels
      // at 200 and 212, one wanted at 205 goes to 212, then to 224.
      double ly = y + 4;
      for (bool moved = true; moved;) {
        moved = false;
        for (double u : labelsAt)
          if (std::fabs(u - ly) < 12) {
            ly = u + 12;
            moved = true;
          }
      }
      // The shifted height is stored, not the wanted one, so that later cuts keep clear of where
      // the text really stands.
      labelsAt.push_back(ly);
      s << svgText(left + pw + 4, ly, fmt("%.2f", rep.sidelobeDb) + " dB", 12, "start", col);
    }
  }
  // Legend: the figures of each cut.
  s << svgText(left, legendTop - 8,
               "marks: triangle = peak (hollow: misses the main beam), bar = -3 dB width, triangles on the floor = "
               "first nulls, circle and bar = highest sidelobe",
               12, "start", "#444");
  for (std::size_t c = 0; c < cuts.size(); ++c) {
    const CutReport& rep = cuts[c];
    const CutFigures& f = *rep.f;
    const std::string a = rep.along();
    std::string line = cutLabel(f.path) + ": ";
    // The order of the tests matters: a cut without radiation has no level to quote, and a flat
    // one has a level but no peak angle worth naming.
    if (!f.radiates) line += "no radiation in this cut";
    else if (f.flat) line += "the same level all round, " + paddedNumber(rep.peakDb, "%.2f", 0) + " dB";
    else {
      line += "peak " + paddedNumber(rep.peakDb, "%.2f", 0) + " dB at " + a + " " + fmt("%.2f", f.peakAngleDeg) + ", ";
      if (!rep.throughBeam) line += "does not pass through the main beam";
      else {
        // A figure that is not finite means it was not found, and it is put into words or a dash
        // here instead of being printed as a number.
        line += std::isfinite(rep.sidelobeDb) ? "sidelobe " + fmt("%.2f", rep.sidelobeDb) + " dB" : "no sidelobe";
        line += ", 3 dB width " + (std::isfinite(f.beamwidth3dbDeg) ? fmt("%.3f", f.beamwidth3dbDeg) : std::string("-"));
        line += ", null width " + (std::isfinite(f.beamwidthNullDeg) ? fmt("%.3f", f.beamwidthNullDeg) : std::string("-"));
        line += " (deg)";
      }
    }
    const double y = legendTop + 14 + 22.0 * static_cast<double>(c);
    // The sample line runs 4 units above the text's baseline, about mid-height of the letters, and
    // takes colour and dash from the same index as the curve.
    s << "<line x1=\"" << num(left, 1) << "\" y1=\"" << num(y - 4, 1) << "\" x2=\"" << num(left + 40, 1) << "\" y2=\""
      << num(y - 4, 1) << "\" stroke=\"" << seriesColour(c) << "\" stroke-width=\"3\"" << dashOf(c) << "/>\n";
    s << svgText(left + 48, y, line, 13, "start");
  }
  s << svgClose();
  return s.str();
}

}  // namespace kaldo::render
