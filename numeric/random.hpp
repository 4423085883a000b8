#pragma once
// Uniform pseudo-random numbers: a shuffled combination of three linear
// congruential generators with a 97-entry shuffle table; one sequence for a given
// negative seed on every platform.
#include <array>
#include <cstdint>

namespace kaldo {

// The generator's state; owned by the run context and passed to every draw.
// A default-constructed state is "never called": the first draw initialises it.
struct RandomState {
    bool first = true;             // no draw made yet
    std::int32_t lcg1 = 0;
    std::int32_t lcg2 = 0;
    std::int32_t lcg3 = 0;
    std::array<float, 97> shuffle{};  // the shuffle table, entries 1..97
};

// Next uniform deviate.  The state is (re)initialised from seed on the first call
// and on every call with seed < 0; seed is then set to 1.  After a start with a
// negative seed every value lies in [0, 1), and a new start with the same seed
// repeats the same sequence.
float uniformDeviate(RandomState& state, int& seed);

}  // namespace kaldo
