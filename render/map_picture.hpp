#pragma once
// The picture of a u-v map.
#include <string>

#include "pattern/pattern.hpp"

namespace kaldo::render {

// The SVG of the map m: its pixels in dB relative to the main beam, rangeDb
// deep, on the viridis scale (an embedded PNG), the unit circle, the main beam
// marked with a cross, each grating lobe circled and listed, and the colour bar.
std::string mapSvg(const std::string& title, const std::string& subtitle, const pattern::SkyMap& m, double rangeDb);

}  // namespace kaldo::render
