#include "numeric/random.hpp"

#include <cstddef>
#include <cstdint>

namespace kaldo {

namespace {

constexpr std::int32_t M1 = 259200;
constexpr std::int32_t IA1 = 7141;
constexpr std::int32_t IC1 = 54773;
constexpr std::int32_t M2 = 134456;
constexpr std::int32_t IA2 = 8121;
constexpr std::int32_t IC2 = 28411;
constexpr std::int32_t M3 = 243000;
constexpr std::int32_t IA3 = 4561;
constexpr std::int32_t IC3 = 51349;
constexpr float RM1 = 1.0f / 259200.0f;
constexpr float RM2 = 1.0f / 134456.0f;

// Every product below stays inside 32-bit signed range (largest: 7141 * 259199
// + 54773).  The C++ remainder takes the sign of the dividend.
std::int32_t step1(std::int32_t x) { return (IA1 * x + IC1) % M1; }
std::int32_t step2(std::int32_t x) { return (IA2 * x + IC2) % M2; }
std::int32_t step3(std::int32_t x) { return (IA3 * x + IC3) % M3; }

float combine(std::int32_t first, std::int32_t second) {
    return (static_cast<float>(first) + static_cast<float>(second) * RM2) * RM1;
}

}  // namespace

float uniformDeviate(RandomState& state, int& seed) {
    if (seed < 0 || state.first) {
        state.first = false;
        // IC1 - seed is formed in 64 bits so that no seed can overflow; the
        // remainder is below M1 in magnitude and fits again.
        state.lcg1 = static_cast<std::int32_t>((static_cast<std::int64_t>(IC1) - seed) % M1);
        state.lcg1 = step1(state.lcg1);
        state.lcg2 = state.lcg1 % M2;
        state.lcg1 = step1(state.lcg1);
        state.lcg3 = state.lcg1 % M3;
        for (float& r : state.shuffle) {
            state.lcg1 = step1(state.lcg1);
            state.lcg2 = step2(state.lcg2);
            r = combine(state.lcg1, state.lcg2);
        }
        seed = 1;
    }

    state.lcg1 = step1(state.lcg1);
    state.lcg2 = step2(state.lcg2);
    state.lcg3 = step3(state.lcg3);
    int j = 1 + (97 * state.lcg3) / M3;
    // A first call with a seed above IC1 leaves negative states, for which the
    // index would fall below the table; keep it inside the table.
    if (j < 1) j = 1;
    if (j > 97) j = 97;
    const auto jj = static_cast<std::size_t>(j - 1);
    const float value = state.shuffle[jj];
    state.shuffle[jj] = combine(state.lcg1, state.lcg2);
    return value;
}

}  // namespace kaldo
