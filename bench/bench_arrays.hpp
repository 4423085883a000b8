#pragma once
// The arrays the benchmarks time: element files written once into a
// benchmark's directory.
#include <cmath>
#include <filesystem>
#include <vector>

#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace kaldo::bench {

// The 181 x 181 flat grid in the X-Y plane at half-wavelength spacing, with a
// cosine-on-a-pedestal taper both ways, every element pointing along +z.
inline std::vector<Record> planarGrid181Elements() {
  constexpr double PI = 3.141592653589793;
  std::vector<Record> el;
  for (int j = 0; j < 181; ++j)
    for (int i = 0; i < 181; ++i) {
      Record r;
      const double u = (i - 90) / 90.0, v = (j - 90) / 90.0;
      r.X = static_cast<float>((i - 90) * PI);
      r.Y = static_cast<float>((j - 90) * PI);
      r.Are = static_cast<float>((0.3 + 0.7 * std::cos(0.5 * PI * u)) * (0.3 + 0.7 * std::cos(0.5 * PI * v)));
      r.M = identity3();
      el.push_back(r);
    }
  return el;
}

// That grid as planar.kel in dir.
inline std::filesystem::path planarGrid181(const std::filesystem::path& dir) {
  const std::filesystem::path p = dir / "planar.kel";
  if (!std::filesystem::exists(p)) testing::writeElements(p, planarGrid181Elements());
  return p;
}

}  // namespace kaldo::bench
