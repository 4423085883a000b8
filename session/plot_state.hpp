#pragma once
// The plotting state of a run: the page layout, the plot file, the
// plotter window, the dash state, the graph's remembered layout and titles, and
// the title editor's prompt character.  It begins every run in its start state
// (a default-constructed PlotState) and closes the plot file when the run's
// context goes away.
#include <fstream>
#include <string>

#include "input/fatal.hpp"

namespace kaldo {

// Stream number of the plot file.
constexpr int PLOT_FILE = 13;

// The block shared by every plotting routine and by the callers that draw on a
// graph's page: page positions are inches.
struct PageLayout {
  float originX = 0;        // page x of the left end of the X axis
  float originY = 0;        // page y of the lower end of the Y axis
  float endX = 0;           // page x of the right end of the X axis
  float endY = 0;           // page y of the upper end of the Y axis
  float charWidth = 0.114f;
  float charHeight = 0.15f;
  float startX = 0;         // data value at originX
  float startY = 0;         // data value at originY
  float scaleX = 0;         // inches per data unit along X
  float scaleY = 0;         // inches per data unit along Y
  float dashLength = 0.05f; // dash step of drawDashedTo; 0 or less: one pattern step per call
  int plotStream = 0;       // PLOT_FILE once a plot file has been opened
};

// One title of the graph: 76 characters, blank-padded, its length (last
// non-blank position) and whether it has been entered before.
struct Title {
  std::string text = std::string(76, ' ');
  int n = 0;
  int entered = 0;
};

// What the graph keeps from one call to the next.
struct GraphState {
  int traces = 0;             // traces drawn on the current page
  int sameLayout = 0;         // last answer to " Use same plot layout? "
  int samePage = 0;           // answer to " Plot on Same Page? " in this call
  float xs = 0, xe = 0, xinc = 0;
  float ys = 0, ye = 0, yinc = 0;
  std::string fileName = std::string(40, ' ');
  Title xTitle, yTitle, lowerTitle, upperTitle, upperLabel, lowerLabel;
  bool lowerOn = false;       // lower page title drawn
  bool upperOn = false;       // upper page title drawn
  bool traceLabelOn = false;  // the page carries a legend
  int labelTrace = 0;         // last answer to " Label trace? "
  std::string upperCut = std::string(16, ' ');  // the legend lines as drawn
  std::string lowerCut = std::string(20, ' ');
  int steps = 0, pattern = 1, pen = 1;
};

struct PlotState {
  PlotState() = default;
  PlotState(const PlotState&) = delete;
  PlotState& operator=(const PlotState&) = delete;
  // The plot file of the last page is closed (and so flushed) with the state.
  ~PlotState() = default;

  PageLayout page;

  // The instruction writer: the stream in use (0 until the first plot file is
  // opened: nothing is written), the file and its name.
  int stream = 0;
  std::ofstream file;
  std::string fileName;
  // Hands what the plot file holds to the system; the file stays open.
  void flushFile() {
    if (!file.is_open()) return;
    file.flush();
    if (!file) fatal("cannot write it" + systemReason(), PLOT_FILE, fileName);
  }

  // Plotter window P1, P2 (plotter units) and the thousandths of an inch per
  // plotter unit.
  int p1x = 0, p1y = 0, p2x = 10160, p2y = 10160;
  float sx = 9999.0f / 10160.0f, sy = 9999.0f / 10160.0f;

  // Dash state of drawDashedTo: the last point (inches) and the step counter.
  float xl = 0, yl = 0;
  int k = -1;

  GraphState graph;

  // The title editor's prompt character, shared by every title.
  char promptChar = '/';
};

}  // namespace kaldo
