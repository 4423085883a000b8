#pragma once
// A user function evaluated through a parameter block: an array of reals that
// carries the function's parameters.  The routine that calls the function writes
// the current abscissa into one element of the block and passes the whole block.
// Element (1) of the block is P[0].

namespace kaldo {

using ParamFunc = float (*)(float* P);

}  // namespace kaldo
