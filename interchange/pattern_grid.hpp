#pragma once
// The samples of an element pattern file laid out on the table the engine
// interpolates, with the checks that make a file consistent.
#include <string>
#include <vector>

#include "pattern/pattern.hpp"

namespace kaldo::interchange {

// One sample as a file gives it: the direction in degrees of the file's own
// grid frame, the field's theta and phi parts, and the line it stands on.
struct PatternSample {
  double thetaDeg = 0, phiDeg = 0;
  pattern::Complex eTheta, ePhi;
  long line = 0;
};

// The most samples one frequency of a pattern may hold: a grid of 0.1 by 0.1
// degrees over the front hemisphere, or 0.125 by 0.125 degrees over the sphere.
constexpr std::size_t kMaxPatternSamples = std::size_t{1} << 22;

// Where a file places its grid: the axes of the grid's frame in the element
// frame (x, y, z), and the origin the phases are referred to, in phase radians
// of the element frame (zero when the file gives none).
struct PatternFrame {
  pattern::Vec3d axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  pattern::Vec3d origin;
};

// The table of the samples.  Negative thetas are folded onto the meridian phi
// + 180 (with both parts of the field changing sign), phis are taken round the
// turn, and the samples must then form a regular grid from the pole theta 0,
// all round in phi, with every node given once (or given again with the same
// field) and the samples at a pole describing one vector.  Throws InputError
// naming the file, the line and the fault.
pattern::FieldTable buildFieldTable(const std::vector<PatternSample>& samples, const std::string& file,
                                    const PatternFrame& frame);

}  // namespace kaldo::interchange
