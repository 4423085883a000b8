#pragma once
// False-position root finder and the geometric-spacing residual it solves.
#include "numeric/param_func.hpp"

namespace kaldo {

// Root of FUNC between X1 and X2 by false position.  The abscissa is written into
// P(K) (1-based index K, so P[K - 1]) before every evaluation.
// Fallbacks, not reported:
//   - FUNC(X1) * FUNC(X2) > 0 (root not bracketed): 1.5 * X2, after exactly two
//     evaluations;
//   - no convergence to XACC in 30 iterations: 0.66 * X1.
// Precondition: K >= 1 and P has at least K elements.
float falsePositionRoot(ParamFunc FUNC, float X1, float X2, float* P, int K, float XACC);

// Residual of the geometric axis spacing.  Block: P(1) = g (growth per step),
// P(2) = target, P(3) = count n (a real, truncated).  Result:
// ((1 + g)^n - 1) / g - P(2), the sum of n terms of ratio 1 + g less the target.
float geometricSpacingResidual(float* P);

}  // namespace kaldo
