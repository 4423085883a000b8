#pragma once
// The excitations that point the beam of an array in a direction.
#include <vector>

#include "pattern/array_sum.hpp"
#include "store/record.hpp"

namespace kaldo::pattern {

// Adds to each excitation the phase -(r . u) that points the beam at the unit
// vector u (positions being phase radians); with replacePhase the phase
// replaces the excitation's own, its magnitude kept.  With sectorDeg at 0 or
// above, an element pointing more than sectorDeg degrees from u is switched
// off (a zero excitation).  Returns how many elements that were lit it
// switched off.
int steerExcitations(std::vector<Record>& elements, const Vec3d& u, bool replacePhase, double sectorDeg);

}  // namespace kaldo::pattern
