#pragma once
// Uniform pseudo-random numbers: a shuffled combination of three linear
// congruential generators (the portable RAN1 of the first edition of Numerical
// Recipes).
#include <array>
#include <cstdint>

namespace kaldo {

// The generator's state; owned by the run context and passed to every draw.
// A default-constructed state is "never called": the first draw initialises it.
struct Ran1State {
    bool first = true;             // no draw made yet
    std::int32_t IX1 = 0;
    std::int32_t IX2 = 0;
    std::int32_t IX3 = 0;
    std::array<float, 97> R{};     // shuffle table R(1..97)
};

// Next uniform deviate.  The state is (re)initialised from IDUM on the first call
// and on every call with IDUM < 0; IDUM is then set to 1.  After a start with a
// negative IDUM every value lies in [0, 1), and a new start with the same IDUM
// repeats the same sequence.
float RAN1(Ran1State& state, int& IDUM);

}  // namespace kaldo
