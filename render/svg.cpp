/*
 * Supplies the shared pieces of the SVG pictures: number and text formatting, tick positions,
 * colours and the document frame. The pieces are returned as strings and hold no state, so callers
 * decide the order: svgOpen first, svgClose last. Numbers go through num, which keeps coordinates
 * short.
 */
#include "render/svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace kaldo::render {

// One pass over the input, so the ampersands it writes are not escaped again. Apostrophes pass
// unchanged, which suits text and double-quoted attributes.
std::string xmlEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default: o += c;
    }
  }
  return o;
}

std::string num(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::max(0, decimals), v);
  std::string s = buf;
  // Zeros are cut only after a decimal point: 12.50 becomes 12.5, while 100 stays whole. -0.04 at
  // one decimal shrinks to -0 and then loses its sign.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::vector<double> niceTicks(double lo, double hi, int target, double& step) {
  std::vector<double> t;
  // An empty, reversed or NaN range gets a single tick at lo.
  if (!(hi > lo)) {
    step = 1;
    t.push_back(lo);
    return t;
  }
  const double raw = (hi - lo) / std::max(1, target);
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double m = raw / p;
  // Rounds the raw step to 1, 2, 5 or 10 times a power of ten. From -0.3 to 11 with target 6, raw
  // is 1.88, so step is 2 and the ticks are 0, 2, up to 10.
  step = (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
  // The small slack keeps a tick that rounding has pushed just past an end of the range.
  const double first = std::ceil(lo / step - 1e-9) * step;
  for (double v = first; v <= hi + step * 1e-9; v += step) t.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return t;
}

// The fewest decimals that write the step exactly: 0 for 5, 1 for 0.2, at most 9.
int tickDecimals(double step) {
  int d = 0;
  while (d < 9 && std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6) ++d;
  return d;
}

namespace {
// Nine stops of the viridis map, interpolated linearly.
constexpr std::array<std::array<double, 3>, 9> STOPS = {{{68, 1, 84},
                                                         {72, 40, 120},
                                                         {62, 74, 137},
                                                         {49, 104, 142},
                                                         {38, 130, 142},
                                                         {31, 158, 137},
                                                         {53, 183, 121},
                                                         {110, 206, 88},
                                                         {253, 231, 37}}};
constexpr const char* PALETTE[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                   "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
}  // namespace

std::string viridis(double t) {
  // Written as a negation so that NaN also goes to the lowest colour.
  if (!(t >= 0)) t = 0;
  if (t > 1) t = 1;
  const double x = t * 8;
  // Capped at 7 so that t = 1 blends fully into the last stop rather than reading past it. t = 0.5
  // falls on stop 4 and gives #26828e.
  const std::size_t i = std::min<std::size_t>(7, static_cast<std::size_t>(x));
  const double f = x - static_cast<double>(i);
  char buf[8];
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(std::lround(STOPS[i][static_cast<std::size_t>(k)] * (1 - f) + STOPS[i + 1][static_cast<std::size_t>(k)] * f));
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c[0], c[1], c[2]);
  return buf;
}

std::string colourBarSlices(double x, double y, double w, double h, bool oneLevel) {
  std::ostringstream s;
  const int slices = 64;
  for (int k = 0; k < slices; ++k) {
    const double t0 = static_cast<double>(k) / slices;
    // Slices go from the bottom up, coloured by their middle value. The extra 0.6 pixel of height
    // overlaps the slice below and hides seams.
    s << "<rect x=\"" << num(x, 1) << "\" y=\"" << num(y + h * (1 - t0 - 1.0 / slices), 2) << "\" width=\""
      << num(w, 1) << "\" height=\"" << num(h / slices + 0.6, 2) << "\" fill=\""
      << viridis(oneLevel ? 0.5 : t0 + 0.5 / slices) << "\"/>\n";
  }
  return s.str();
}

std::string seriesColour(std::size_t i) {
  // The divisor must match the palette's length; the ninth series reuses the first colour.
  return PALETTE[i % 8];
}

std::string svgOpen(int width, int height) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n<rect x=\"0\" y=\"0\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"#ffffff\"/>\n";
}

std::string svgClose() { return "</svg>\n"; }

// Only text is escaped. anchor, colour and extra go in as they are, so extra must be well-formed
// attributes.
std::string svgText(double x, double y, const std::string& text, double size, const std::string& anchor,
                    const std::string& colour, const std::string& extra) {
  return "<text x=\"" + num(x, 1) + "\" y=\"" + num(y, 1) + "\" font-size=\"" + num(size, 1) + "\" text-anchor=\"" +
         anchor + "\" fill=\"" + colour + "\"" + (extra.empty() ? "" : " " + extra) + ">" + xmlEscape(text) +
         "</text>\n";
}

}  // namespace kaldo::render
