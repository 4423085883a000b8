#pragma once
// The figures that describe an array at a glance: its extent, its aperture,
// the range of its excitations and how its elements point.
#include <vector>

#include "pattern/array_sum.hpp"
#include "store/record.hpp"

namespace kaldo::pattern {

// Pointing direction of an element: row 3 of its orientation matrix.
Vec3d pointingOf(const Record& r);

// Amplitude in dB (minus infinity for a zero excitation).
double amplitudeDb(const Record& r);

// The largest distance between two elements (phase radians).
double largestDistance(const std::vector<Record>& elements);

// Lengths are stored coordinates (phase radians); angles are degrees.
struct ArraySummary {
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // extent along x, y and z
  double largestDistance = 0;
  int zeroExcitations = 0;                 // elements with a zero excitation
  double lowestDb = 0, highestDb = 0;      // amplitude range of the others
  Vec3d pointing;                          // the pointing direction of element 1
  double pointingThetaDeg = 0, pointingPhiDeg = 0;
  double pointingSpreadDeg = 0;            // the largest angle between element 1's pointing and another's
};

// How much of the gain of a uniform excitation a taper keeps: over the N
// elements that radiate, eta = (sum of |a_n|)^2 / (N sum of |a_n|^2), the
// magnitudes only (a steered file's phases do not count), and its loss
// -10 log10 eta in dB.  An array with nothing radiating has efficiency 0.
struct TaperFigures {
  double efficiency = 0;
  double lossDb = 0;
  int radiating = 0;
};
TaperFigures taperOf(const std::vector<Record>& elements);

// The summary of a non-empty list of elements.
ArraySummary summariseArray(const std::vector<Record>& elements);

}  // namespace kaldo::pattern
