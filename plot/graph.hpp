#pragma once
// The rectangular graph: a curve y(x) on an HP-GL page with frame, grid, ticks,
// numeric labels, axis titles, page titles and a legend per trace.
#include <span>
#include <string>
#include <string_view>

#include "plot/state.hpp"

namespace kaldo {

struct Ctx;

// Draws the N points (X increasing) as a graph, asking for the axes, the plot
// file, the titles and the trace style; answers come from inputUnit.  A later
// call can add a trace to the same page, or start a new page with the same
// layout.  The plot file stays open afterwards and PLOTIF keeps the axis
// mapping, so the caller can draw on the page.
void RCPLT(Ctx& c, std::span<const float> X, std::span<const float> Y, int N, int inputUnit);

// Draws the trace through the data with `steps` interpolated points between
// neighbours, held inside the axes, and sets the axis mapping in PLOTIF.  A
// pattern of 0 or less draws nothing.
void RAPLC(PlotState& p, std::span<const float> X, std::span<const float> Y, int N, float xs, float ys, float xe,
           float ye, int steps, int pattern);

// The plotting module's natural cubic spline and its evaluator.
bool SPLINP(std::span<const float> X, std::span<const float> Y, int N, std::span<float> B, std::span<float> C,
            std::span<float> D);
void SPEVP(std::span<const float> X, std::span<const float> Y, std::span<const float> B, std::span<const float> C,
           std::span<const float> D, int N, float U, float& S, float& DS);

// Frame, and grid lines every dx and dy in dash pattern pattern (at most 100
// in each direction).
void GRIDL(Ctx& c, float dx, float dy, float xs, float ys, float xe, float ye, int pattern);
// Axis lines with major ticks every increment and minor ticks between.
void XSCALE(PlotState& p, float start, float inc, float stop);
void YSCALE(PlotState& p, float start, float inc, float stop);
// Numeric labels at every increment (values shown times fx, fy).
void GRDLB(Ctx& c, float dx, float dy, float xs, float ys, float xe, float ye, float fx, float fy);
// The label of the value w with ni integer positions and at most nd decimals,
// in nc cells of two characters (text holds the 2 nc characters).  A value
// that the (F12.5) field cannot hold is written in exponent form.
void NUMBH(float w, std::string& text, int ni, int nd, int& nc);
// Axis titles.
void XNAME(PlotState& p, std::string_view title, int n);
void YNAME(PlotState& p, std::string_view title, int n);
// Legend of trace t: a sample of its pattern and two label lines.
void TRACEL(PlotState& p, int t, int pattern, std::string_view upper, std::string_view lower);

}  // namespace kaldo
