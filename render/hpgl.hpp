#pragma once
// HP-GL plots, as kaldo writes them, read the way a pen plotter reads them
// and drawn as SVG.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kaldo::render {

// A plot file far larger than any kaldo writes is refused unread.
constexpr std::uintmax_t MAX_PLOT_BYTES = 256u << 20;

// What the plotter has drawn, in plotter units (40 to the millimetre).
struct HpglDrawing {
  struct Point {
    double x = 0, y = 0;
  };
  struct Stroke {
    int pen = 1;
    std::vector<Point> points;  // one point: a dot
  };
  struct Label {
    int pen = 1;
    Point at;                      // the lower left corner of the first character cell
    double run = 1, rise = 0;      // direction of the text
    double width = 0, height = 0;  // character size, plotter units
    std::string text;              // printable characters; spaces kept
  };
  std::vector<Stroke> strokes;
  std::vector<Label> labels;
  std::map<std::string, int> ignored;  // instructions not drawn, with their counts
  long instructions = 0;               // instructions drawn or obeyed
};

// The drawing the instructions of an HP-GL plot make: IN, DF, SP, PU, PD, PA,
// PR, SI, DI, SC, IP, LB and DT are obeyed, others counted as ignored.
HpglDrawing readHpgl(const std::string& text);

// The drawing as SVG, one scale both ways, with title as its title.
std::string drawingSvg(const HpglDrawing& d, const std::string& title);

// The pen strokes of the drawing: its line segments, a dot counting one.
std::size_t penStrokes(const HpglDrawing& d);

}  // namespace kaldo::render
