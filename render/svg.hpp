#pragma once
// Small helpers for writing SVG pictures by hand.
#include <string>
#include <vector>

namespace kaldo::render {

// Text with the XML special characters escaped.
std::string xmlEscape(const std::string& s);

// A number in the shortest plain form with at most the given decimals.
std::string num(double v, int decimals = 2);

// Tick positions at a 1, 2 or 5 times a power of ten step covering lo..hi with
// about `target` intervals; step receives the spacing.
std::vector<double> niceTicks(double lo, double hi, int target, double& step);

// Decimals needed to print ticks of the given spacing.
int tickDecimals(double step);

// The viridis colour map at t in 0..1, as "#rrggbb".
std::string viridis(double t);

// The 64 coloured slices of a colour bar w by h with its top left corner at
// (x, y): viridis from 0 at the foot to 1 at the top, or all mid-scale when
// the bar shows one level only.
std::string colourBarSlices(double x, double y, double w, double h, bool oneLevel = false);

// A colour of a fixed palette for series i.
std::string seriesColour(std::size_t i);

// The opening svg element of a picture of the given size (with a white
// background) and its closing text.
std::string svgOpen(int width, int height);
std::string svgClose();

// A text element; anchor is "start", "middle" or "end".
std::string svgText(double x, double y, const std::string& text, double size, const std::string& anchor = "start",
                    const std::string& colour = "#000", const std::string& extra = "");

}  // namespace kaldo::render
