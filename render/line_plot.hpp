#pragma once
// Plots of curves against one variable, in panels one above another: the
// envelope of the tolerance trials, the scan curves.
#include <string>
#include <vector>

namespace kaldo::render {

struct PlotSeries {
  std::string label;
  std::vector<double> x, y;  // y not finite: no point there
  std::string dash;          // an SVG dash array, "" for a solid line
  double width = 1.4;
  std::size_t colour = 0;    // index into the series palette
  bool marks = false;        // a dot at every point
};

struct PlotPanel {
  std::string yLabel;
  double xFrom = 0, xTo = 1, yFrom = 0, yTo = 1;
  std::vector<PlotSeries> series;
};

// The panels one above another under the title and subtitle, with a shared x
// label and a legend of each panel's series beside it; values past a panel's
// range are drawn at its edge.
std::string plotPanels(const std::string& title, const std::string& subtitle, const std::string& xLabel,
                       const std::vector<PlotPanel>& panels);

}  // namespace kaldo::render
