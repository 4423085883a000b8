#pragma once
// Working values of the generators and distribution-sampling commands that
// persist from one call to the next within a run.
namespace kaldo {

struct GeneratorState {
  // Seed variable of the square grid's density thinning: the answer to its last
  // " Elements in array, OK? " (1 yes, -1 no, 0 neither), handed to uniformDeviate, so that
  // the first draw after a refusal restarts the random sequence.
  int squareGridSeed = 0;

  // Seed variable of the circular-distribution thinning ("ta"): 0 at first, then
  // the yes/no answer to its last OK question, so that a refused trial answered
  // no (-1) restarts the random sequence at the next draw.
  int circularThinningSeed = 0;
};

}  // namespace kaldo
