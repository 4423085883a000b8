#pragma once
// HP-GL plot output: the plot file (stream 13) and the drawing primitives.
// Every position handed to these routines is a page position in inches; the
// instruction writer turns it into plotter units (about 1016 to the inch).
// Each instruction is one text record of the plot file.
#include <string>
#include <string_view>

#include "plot/state.hpp"

namespace kaldo {

struct Ctx;

// Opens the plot file fileName (trailing blanks ignored, relative to the run's
// directory) on stream 13 and initialises the plotter: "IN;", window
// (0, 0)-(10160, 10160).  A plot file opened before in the run is closed and
// kept.  A failed open is fatal.  The device code is not used.
void PINITF(Ctx& c, int device, std::string_view fileName);

// The instruction writer.
//   code -3: initialise with the window P1 = (a, b), P2 = (c, d): "IN;".
//   code 1:  nothing while no plot file is in use; otherwise, with b = 0,
//            select pen c ("SPn;"), else move to the position of (c, d)
//            thousandths of an inch, pen up for a = -1 ("PU;PA x,y;"), down for
//            a = 1 ("PD;PA x,y;"), nothing for any other a.
//   other codes do nothing.
// A pen outside 0..9 does not fit the one-digit field and is not written; a
// plotter position is held inside what the six-digit field can show.
void SPLOT(PlotState& p, int code, int a, int b, int c, int d);

// Selects pen n.
void PPEN(PlotState& p, int n);

// Absolute move to (x, y) inches, pen up (pen = -1) or down (pen = 1).  A
// position that is not a finite number is not written.
void MOVEAP(PlotState& p, int pen, float x, float y);

// Pen up (pen = -1): move to (x, y) and restart the dash pattern.  Otherwise
// draw towards (x, y) in dash pattern L (1 solid .. 7), in steps of
// PLOTIF.dashLength (the part shorter than a step is left for the next call),
// or, with a dash length of 0 or less, as one pattern step.  A pattern of 0 or
// less is drawn solid; 8 and more lift the pen on steps 4 and 6 of a cycle of L.
void MOVEPP(PlotState& p, int pen, float x, float y, int L);

// Pen of step k of dash pattern L: 1 down, -1 up.
int dashPen(int k, int L);

// Sets the character size (inches): "SIw,h;" in the plotter's own measure.
void LTSIZE(PlotState& p, float w, float h);

// v held between a and b: for s > 0 a <= result <= b, for s <= 0 (a reversed
// axis) b <= result <= a.
float PLIMIT(float v, float a, float b, float s);

// ---- helpers of the plotting module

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

// Page position (inches) of a data value along X and Y, from PLOTIF.
float pageX(const Plotif& f, float v);
float pageY(const Plotif& f, float v);

}  // namespace kaldo
