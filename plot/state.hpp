#pragma once
// The plotting state of a run: plot file, plotter window, dash state, graph
// layout and titles.
namespace kaldo {

struct PlotState {};

}  // namespace kaldo
