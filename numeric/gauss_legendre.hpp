#pragma once
// Gauss-Legendre quadrature from a fixed table of orders.
#include <span>

#include "numeric/param_func.hpp"

namespace kaldo {

// result = integral of f over from..to by the Gauss-Legendre rule of the given order.
// The abscissa goes into params[0] before each evaluation.  Supported orders:
// 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 32; any other order gives result = 0 without
// evaluating f.  An order-n rule integrates polynomials of degree <= 2n - 1
// exactly (to single precision).
void gaussLegendreIntegral(float from, float to, float* params, ParamFunc f, int order, float& result);

// The positive nodes (ascending) and their weights of a supported order; for an odd
// order, centre is the weight of the node 0, otherwise 0.  Returns false for an
// order that is not in the table.
struct GaussRule {
    std::span<const float> nodes;
    std::span<const float> weights;
    float centre = 0.0f;
};
bool gaussRule(int order, GaussRule& rule);

}  // namespace kaldo
