#pragma once
// False-position root finder and the geometric-spacing residual it solves.
#include "numeric/param_func.hpp"

namespace kaldo {

// Root of func between from and to by false position.  The abscissa is written into
// params[slot - 1] (slot counts from 1) before every evaluation.
// Fallbacks, not reported:
//   - func(from) * func(to) > 0 (root not bracketed): 1.5 * to, after exactly two
//     evaluations;
//   - no convergence to tolerance in 30 iterations: 0.66 * from.
// Precondition: slot >= 1 and params has at least slot elements.
float falsePositionRoot(ParamFunc func, float from, float to, float* params, int slot, float tolerance);

// Residual of the geometric axis spacing.  Block: P(1) = g (growth per step),
// P(2) = target, P(3) = count n (a real, truncated).  Result:
// ((1 + g)^n - 1) / g - P(2), the sum of n terms of ratio 1 + g less the target.
float geometricSpacingResidual(float* P);

}  // namespace kaldo
