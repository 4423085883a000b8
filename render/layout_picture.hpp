#pragma once
// The picture of an array's element positions.
#include <optional>
#include <string>

#include "interchange/interchange.hpp"
#include "pattern/pattern.hpp"

namespace kaldo::render {

// A view of the array: which coordinates are shown across and up, and which
// one looks towards the viewer.
struct LayoutView {
  const char* name;
  const char* axes;  // shown in the title
  int h, v, depth;   // coordinate index shown across, up, and towards the viewer
  double depthSign;  // +1 when a larger depth coordinate is nearer the viewer
};

// The view named "top" (X-Y), "front" (X-Z) or "side" (Y-Z); nullptr for any other name.
const LayoutView* layoutViewNamed(const std::string& name);

// The SVG of the elements of set seen in view, lengths in unit: a dot per
// element coloured by its amplitude (hollow for a zero excitation), those
// behind first, and a stroke along each one's pointing when strokes is true.
// Without a choice, strokes are drawn when the elements do not all point the
// same way.  Throws InputError when the file's frequency gives no wavelength
// for a length unit.
std::string layoutSvg(const interchange::ElementSet& set, interchange::Unit unit, const LayoutView& view,
                      std::optional<bool> strokes);

}  // namespace kaldo::render
