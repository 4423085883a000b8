#pragma once
// Working values of the main program's own commands (export, amplitude
// post-processing) that persist from one call to the next within a run.
namespace kaldo {

// Step, scan and contour values of the last source export.
struct BscState {
  float stepStart = 0, stepInc = 0;
  int stepCount = 0;
  float scanStart = 0, scanInc = 0;
  int scanCount = 0;
  int contour = 0;
};

struct AmplitudeState {};

}  // namespace kaldo
