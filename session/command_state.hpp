#pragma once
// Working values of the BSC export and the amplitude post-processing that
// persist from one call to the next within a run.
#include <vector>

namespace kaldo {

// Step, scan and contour values of the last source export.
struct BscState {
  float stepStart = 0, stepInc = 0;
  int stepCount = 0;
  float scanStart = 0, scanInc = 0;
  int scanCount = 0;
  int contour = 0;
};

// The quantisation levels of the last "qa" that set them up, in dB and in the
// order given, and the number of elements put on each since then.
struct AmplitudeState {
  std::vector<float> levels;
  std::vector<int> counts;
};

}  // namespace kaldo
