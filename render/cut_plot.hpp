#pragma once
// The plot of pattern cuts in dB, and the texts by which cuts are shown.
#include <string>
#include <vector>

#include "pattern/pattern.hpp"

namespace kaldo::render {

// "phi 45.00" for a phi cut, "theta 30.00" for a conical cut.
std::string cutLabel(const pattern::CutPath& path);

// The SVG plot of the cuts from `from` to `to` degrees along them, levels in dB
// relative to ref (the main beam's |F|^2) down to floorDb, with each cut's
// marks (peak, -3 dB width, first nulls, highest sidelobe) and a legend of its
// figures.
// The floor of a cut plot when none is asked for: 20 dB below the lowest
// sidelobe, on a 10 dB step, between -100 and -40 dB.
double cutPlotFloor(const std::vector<pattern::CutReport>& cuts);

std::string plotCuts(const std::string& title, const std::string& subtitle,
                     const std::vector<pattern::CutReport>& cuts, double ref, double from, double to,
                     double floorDb);

}  // namespace kaldo::render
