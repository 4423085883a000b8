/*
 * Lays out panels of curves in one SVG, each with its own ranges, grid and legend at a fixed size
 * and spacing. Data goes through the panel's clamping X and Y mappings into pixel points, is split
 * into runs at gaps and thinned if dense, and leaves as one polyline a run. Thinning works on
 * pixels, so it has to follow the mapping.
 */
#include "render/line_plot.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "render/svg.hpp"

namespace kaldo::render {

std::string plotPanels(const std::string& title, const std::string& subtitle, const std::string& xLabel,
                       const std::vector<PlotPanel>& panels) {
  const double left = 80, pw = 680, ph = 240, gap = 56, legendWidth = 330;
  const double top0 = 66;
  const int width = static_cast<int>(left + pw + 20 + legendWidth);
  // Each panel takes 240 + 56 pixels, so two panels make a height of 66 + 592 + 20 = 678.
  const int height = static_cast<int>(top0 + static_cast<double>(panels.size()) * (ph + gap) + 20);
  std::ostringstream s;
  s << svgOpen(width, height);
  s << svgText(left, 26, title, 16, "start", "#000", "font-weight=\"bold\"");
  s << svgText(left, 46, subtitle, 13, "start", "#333");
  for (std::size_t k = 0; k < panels.size(); ++k) {
    const PlotPanel& p = panels[k];
    const double top = top0 + static_cast<double>(k) * (ph + gap);
    // An empty or reversed range gets a span of 1 from its lower bound, which keeps the divisions
    // below defined.
    const double xspan = p.xTo > p.xFrom ? p.xTo - p.xFrom : 1, yspan = p.yTo > p.yFrom ? p.yTo - p.yFrom : 1;
    auto X = [&](double x) { return left + (std::clamp(x, p.xFrom, p.xFrom + xspan) - p.xFrom) / xspan * pw; };
    auto Y = [&](double y) { return top + ph - (std::clamp(y, p.yFrom, p.yFrom + yspan) - p.yFrom) / yspan * ph; };
    // The clip id carries the panel index because ids must be unique within the document.
    const std::string clip = "panel" + std::to_string(k);
    s << "<rect x=\"" << num(left, 1) << "\" y=\"" << num(top, 1) << "\" width=\"" << num(pw, 1) << "\" height=\""
      << num(ph, 1) << "\" fill=\"#fafafa\" stroke=\"#000\" stroke-width=\"1\"/>\n";
    // The clip is 2 pixels larger than the frame on every side, so a curve held at the edge keeps
    // its full line width.
    s << "<clipPath id=\"" << clip << "\"><rect x=\"" << num(left - 2, 1) << "\" y=\"" << num(top - 2, 1) << "\" width=\""
      << num(pw + 4, 1) << "\" height=\"" << num(ph + 4, 1) << "\"/></clipPath>\n";
    double step;
    const auto xt = niceTicks(p.xFrom, p.xFrom + xspan, 10, step);
    const int xd = tickDecimals(step);
    for (double t : xt) {
      s << "<line x1=\"" << num(X(t), 1) << "\" y1=\"" << num(top, 1) << "\" x2=\"" << num(X(t), 1) << "\" y2=\""
        << num(top + ph, 1) << "\" stroke=\"#e0e0e0\"/>\n";
      s << svgText(X(t), top + ph + 18, num(t, xd), 12, "middle");
    }
    const auto yt = niceTicks(p.yFrom, p.yFrom + yspan, 6, step);
    const int yd = tickDecimals(step);
    for (double t : yt) {
      s << "<line x1=\"" << num(left, 1) << "\" y1=\"" << num(Y(t), 1) << "\" x2=\"" << num(left + pw, 1) << "\" y2=\""
        << num(Y(t), 1) << "\" stroke=\"#e0e0e0\"/>\n";
      s << svgText(left - 8, Y(t) + 4.5, num(t, yd), 12, "end");
    }
    s << svgText(left - 50, top + ph / 2, p.yLabel, 13, "middle", "#000",
                 "transform=\"rotate(-90 " + num(left - 50, 1) + " " + num(top + ph / 2, 1) + ")\"");
    s << svgText(left + pw / 2, top + ph + 38, xLabel, 13, "middle");
    for (std::size_t i = 0; i < p.series.size(); ++i) {
      const PlotSeries& c = p.series[i];
      const std::string colour = seriesColour(c.colour);
      const std::string dash = c.dash.empty() ? "" : " stroke-dasharray=\"" + c.dash + "\"";
      // The points, thinned to the lowest and highest of each pixel column when
      // there are many more points than columns; a gap where y is not finite.
      std::vector<std::vector<std::pair<double, double>>> runs(1);
      // With pw at 680, thinning starts above 2040 points.
      const bool thin = c.x.size() > 3 * static_cast<std::size_t>(pw);
      // -1 means that no column is held. Real columns start at the left margin of 80, so they
      // cannot be mistaken for it.
      int column = -1;
      std::pair<double, double> lo{0, 0}, hi{0, 0};
      // Writes out the held column as at most two points, lowest first, and one if both are the
      // same. A spike one sample wide therefore survives thinning.
      auto flush = [&] {
        if (column < 0) return;
        runs.back().push_back(lo);
        if (hi != lo) runs.back().push_back(hi);
        column = -1;
      };
      for (std::size_t j = 0; j < c.x.size() && j < c.y.size(); ++j) {
        // NaN and plus infinity break the curve. Minus infinity passes and is drawn at the bottom
        // of the panel, as the dB level of zero power.
        if (!std::isfinite(c.y[j]) && !(c.y[j] < 0)) {
          // The held column belongs to the run before the gap, so it is written before a new run
          // starts. Neighbouring gaps share one break, since a new run is opened only after a run
          // with points.
          flush();
          if (!runs.back().empty()) runs.emplace_back();
          continue;
        }
        const std::pair<double, double> pt{X(c.x[j]), Y(std::isfinite(c.y[j]) ? c.y[j] : p.yFrom)};
        if (!thin) {
          runs.back().push_back(pt);
          continue;
        }
        const int col = static_cast<int>(pt.first);
        if (col != column) {
          flush();
          column = col;
          lo = hi = pt;
        } else {
          // These are pixel heights: the larger y is the lower point on the page.
          if (pt.second > lo.second) lo = pt;
          if (pt.second < hi.second) hi = pt;
        }
      }
      // The last column has no successor to push it out.
      flush();
      for (const auto& run : runs) {
        // A series without drawable points still has its initial empty run.
        if (run.empty()) continue;
        s << "<polyline clip-path=\"url(#" << clip << ")\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\""
          << num(c.width, 1) << "\"" << dash << " points=\"";
        for (const auto& q : run) s << num(q.first, 2) << "," << num(q.second, 2) << " ";
        s << "\"/>\n";
        // Marks follow the points kept in the run, so a thinned series shows at most two a column.
        if (c.marks)
          for (const auto& q : run)
            s << "<circle cx=\"" << num(q.first, 2) << "\" cy=\"" << num(q.second, 2) << "\" r=\"2.5\" fill=\"" << colour
              << "\"/>\n";
      }
      // The legend row depends on the series index alone, so a series with no points is still
      // listed.
      const double ly = top + 14 + 20.0 * static_cast<double>(i);
      s << "<line x1=\"" << num(left + pw + 16, 1) << "\" y1=\"" << num(ly - 4, 1) << "\" x2=\"" << num(left + pw + 50, 1)
        << "\" y2=\"" << num(ly - 4, 1) << "\" stroke=\"" << colour << "\" stroke-width=\"" << num(std::max(2.0, c.width), 1)
        << "\"" << dash << "/>\n";
      s << svgText(left + pw + 56, ly, c.label, 12, "start");
    }
  }
  s << svgClose();
  return s.str();
}

}  // namespace kaldo::render
