#pragma once
// Seeded random draws that give the same numbers on every machine and with
// every standard library: the standard's 64-bit Mersenne Twister, seeded
// through std::seed_seq (both fully specified), one stream for each seed and
// stream number, turned into uniform and normal deviates here, since the
// standard library's distributions are not the same from one library to the
// next.
#include <cmath>
#include <cstdint>
#include <random>

namespace kaldo::pattern {

class RandomDraws {
 public:
  RandomDraws(std::uint64_t seed, std::uint64_t stream) {
    std::seed_seq s{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                    static_cast<std::uint32_t>(stream), static_cast<std::uint32_t>(stream >> 32)};
    engine_.seed(s);
  }
  // A uniform deviate in [0, 1), from the top 53 bits of one draw.
  double uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  // A normal deviate of mean 0 and variance 1 (Box and Muller's transform of two uniforms).
  double normal() {
    if (haveSpare_) {
      haveSpare_ = false;
      return spare_;
    }
    const double u = 1.0 - uniform(), v = uniform();
    const double r = std::sqrt(-2.0 * std::log(u)), a = 6.283185307179586 * v;
    spare_ = r * std::sin(a);
    haveSpare_ = true;
    return r * std::cos(a);
  }

 private:
  std::mt19937_64 engine_;
  bool haveSpare_ = false;
  double spare_ = 0;
};

}  // namespace kaldo::pattern
