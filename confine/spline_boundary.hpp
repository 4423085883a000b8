#pragma once
// Sorting of a table of points, for the spline boundary.
#include <span>

namespace kaldo {

// Sorts the n values of a into ascending order by heap sort and applies the
// same rearrangement to b.  Equal values of a may end in any relative order.
// With n below 2, or arrays shorter than n, nothing is done.
void sortPairs(int n, std::span<float> a, std::span<float> b);

}  // namespace kaldo
