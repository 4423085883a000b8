#pragma once
// The plotting subsystem, in three parts that share the plot state of the run
// (session/plot_state.hpp): the HP-GL layer (plot/hpgl.cpp: the plot file on
// stream 13 and the drawing primitives), the rectangular graph
// (plot/graph.cpp), and title entry with its small line editor (plot/title.cpp).
//
// Every position handed to the drawing routines is a page position in inches;
// the instruction writer turns it into plotter units (about 1016 to the inch).
// Each instruction is one text record of the plot file.
#include <span>
#include <string>
#include <string_view>

#include "input/dialogue.hpp"
#include "session/plot_state.hpp"

namespace kaldo {

struct Ctx;

// ---- HP-GL output (plot/hpgl.cpp)
// Opens the plot file fileName (trailing blanks ignored, relative to the run's
// directory) on stream 13 and initialises the plotter: "IN;", window
// (0, 0)-(10160, 10160).  A plot file opened before in the run is closed and
// kept.  A failed open is fatal.  The device code is not used.
void openPlotFile(Ctx& c, int device, std::string_view fileName);

// The instruction writer.
//   code -3: initialise with the window P1 = (a, b), P2 = (c, d): "IN;".
//   code 1:  nothing while no plot file is in use; otherwise, with b = 0,
//            select pen c ("SPn;"), else move to the position of (c, d)
//            thousandths of an inch, pen up for a = -1 ("PU;PA x,y;"), down for
//            a = 1 ("PD;PA x,y;"), nothing for any other a.
//   other codes do nothing.
// A pen outside 0..9 does not fit the one-digit field and is not written; a
// plotter position is held inside what the six-digit field can show.
void plotInstruction(PlotState& p, int code, int a, int b, int c, int d);

// Selects pen n.
void selectPen(PlotState& p, int n);

// Absolute move to (x, y) inches, pen up (pen = -1) or down (pen = 1).  A
// position that is not a finite number is not written.
void moveTo(PlotState& p, int pen, float x, float y);

// Pen up (pen = -1): move to (x, y) and restart the dash pattern.  Otherwise
// draw towards (x, y) in the dash pattern (1 solid .. 7), in steps of the page
// layout's dashLength (the part shorter than a step is left for the next
// call), or, with a dash length of 0 or less, as one pattern step.  A pattern
// of 0 or less is drawn solid; 8 and more lift the pen on steps 4 and 6 of a
// cycle of that many steps.
void drawDashedTo(PlotState& p, int pen, float x, float y, int pattern);

// Pen of step k of a dash pattern: 1 down, -1 up.
int dashPen(int k, int pattern);

// Sets the character size (inches): "SIw,h;" in the plotter's own measure.
void setCharacterSize(PlotState& p, float w, float h);


// ---- helpers of the plotting module (plot/hpgl.cpp)

// Writes text (one or more records, each ending in '\n') to the plot file, if
// one is open.
void plotRecord(PlotState& p, std::string_view text);
// A record written in free format: a blank, the text, the record end.
void plotFree(PlotState& p, std::string_view text);
// The closing record of a label written in free format: a blank and ETX.
void plotEtx(PlotState& p);
// Characters of a label: control characters (which would end the label or
// start an instruction) become blanks.
std::string labelChars(std::string_view text);


// ---- the rectangular graph (plot/graph.cpp)
// Page position (inches) of a data value along X and Y, from the page layout.
float pageX(const PageLayout& f, float v);
float pageY(const PageLayout& f, float v);

// v held between a and b: for s > 0 a <= result <= b, for s <= 0 (a reversed
// axis) b <= result <= a.
float clampToAxis(float v, float a, float b, float s);

// Draws the N points (X increasing) as a graph, asking for the axes, the plot
// file, the titles and the trace style; answers come from inputUnit.  A later
// call can add a trace to the same page, or start a new page with the same
// layout.  The plot file stays open afterwards and the page layout keeps the
// axis mapping, so the caller can draw on the page.  Returns false when no graph
// was drawn: an axis without a scale or ticks (stop equal to start, a zero
// increment), a plot file name that cannot be used or a pen that does not
// exist.  A person at a terminal is asked such an answer again; a replay reads
// the rest of the graph's questions and then draws nothing.
bool drawGraph(Ctx& c, std::span<const float> X, std::span<const float> Y, int N, int inputUnit);

// Draws the trace through the data with `steps` interpolated points between
// neighbours, held inside the axes, and sets the axis mapping in the page layout.  A
// pattern of 0 or less draws nothing.
void drawTrace(PlotState& p, std::span<const float> X, std::span<const float> Y, int N, float xs, float ys, float xe,
           float ye, int steps, int pattern);

// The plotting module's natural cubic spline and its evaluator.
bool plotSpline(std::span<const float> X, std::span<const float> Y, int N, std::span<float> B, std::span<float> C,
            std::span<float> D);
void evaluatePlotSpline(std::span<const float> X, std::span<const float> Y, std::span<const float> B, std::span<const float> C,
           std::span<const float> D, int N, float U, float& S, float& DS);

// Frame, and grid lines every dx and dy in dash pattern pattern (at most 100
// in each direction).
void drawGrid(Ctx& c, float dx, float dy, float xs, float ys, float xe, float ye, int pattern);
// Axis lines with major ticks every increment and minor ticks between.
void drawXAxis(PlotState& p, float start, float inc, float stop);
void drawYAxis(PlotState& p, float start, float inc, float stop);
// Numeric labels at every increment (values shown times fx, fy).
void labelGrid(Ctx& c, float dx, float dy, float xs, float ys, float xe, float ye, float fx, float fy);
// The label of the value w with ni integer positions and at most nd decimals,
// in nc cells of two characters (text holds the 2 nc characters).  A value
// that the (F12.5) field cannot hold is written in exponent form.
void numberLabel(float w, std::string& text, int ni, int nd, int& nc);
// Axis titles.
void drawXTitle(PlotState& p, std::string_view title, int n);
void drawYTitle(PlotState& p, std::string_view title, int n);
// Legend of trace t: a sample of its pattern and two label lines.
void drawTraceLegend(PlotState& p, int t, int pattern, std::string_view upper, std::string_view lower);

// ---- titles (plot/title.cpp)
// Reads one title of 76 characters.  A title entered before is, at the
// keyboard, shown and edited with editTitle until the edit line E; otherwise (the
// first entry, or answers from the command file) the line is read from
// inputUnit, and echoed with (A76) when that is the command file.  Then n =
// the position of the last non-blank character (0 for a blank title) and
// entered = 1.  The edit lines always come from the keyboard.
void enterTitle(Ctx& c, std::string& title, int& n, int inputUnit, int& entered);
inline void enterTitle(Ctx& c, Title& t, int inputUnit) { enterTitle(c, t.text, t.n, inputUnit, t.entered); }

// Edit commands (command = 0 carry on, 5 end of editing, -1 not a command):
//   ?      list the commands
//   E      end of editing
//   Xc     c becomes the prompt character
//   Rtext  the title becomes text
//   Ptext  edit the title in place: column 2 of the line lies under column 1
//          of the title; the prompt character keeps the character above,
//          CTRL S inserts the rest of the line, CTRL T deletes the rest of the
//          title, CTRL D deletes one character, anything else overtypes.  The
//          new title is shown.
void editTitle(Dialogue& io, std::string_view line, std::string& title, int& command, char& promptChar);

// Position of the last non-blank character among the first w (0 when none).
int lastNonBlank(std::string_view s, int w);

}  // namespace kaldo
