#pragma once
// Natural cubic spline through a table of points, and its evaluator.
//
// On interval i (X(i) <= u <= X(i+1)), with t = u - X(i), the spline is
//   s(u) = Y(i) + B(i) t + C(i) t^2 + D(i) t^3.
// Arrays are 0-based spans; element (i) of the 1-based description is [i - 1].
#include <span>

namespace kaldo {

// Coefficients of the natural cubic spline (zero second derivative at both ends)
// through the N points (X(i), Y(i)); the abscissas must be strictly increasing.
// Sizes needed: X, Y, B at least N; C, D at least N - 1.  With N = 2 the result is
// the straight line; with N = 1 it is the constant Y(1) (B(1) = 0).
// Returns false, writing nothing, when N < 1 or an array is too short.
bool naturalSpline(std::span<const float> X, std::span<const float> Y, int N, std::span<float> B,
           std::span<float> C, std::span<float> D);

// S = s(U) and DS = s'(U) for the spline produced by naturalSpline.  The interval is found
// by bisection; U outside [X(1), X(N)] extrapolates the first or last cubic.
// N = 1 gives S = Y(1), DS = 0.  N < 1 or arrays shorter than naturalSpline needs give
// S = DS = 0.
void evaluateSpline(std::span<const float> X, std::span<const float> Y, std::span<const float> B,
           std::span<const float> C, std::span<const float> D, int N, float U, float& S,
           float& DS);

}  // namespace kaldo
