#pragma once
// The 68-byte record of element files and scratch element files.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/types.hpp"

namespace kaldo {

static_assert(std::endian::native == std::endian::little, "element files are little-endian binary32");

// Seventeen binary32 words.  In the element file positions are phase radians
// (inches times the wavenumber); in scratch element files they are inches.
struct Record {
  float X = 0, Y = 0, Z = 0;  // position
  float Are = 0, Aim = 0;     // complex excitation, linear
  float e1 = 0, e2 = 0, e3 = 0;  // Euler angles (Z, new Y, new Z), radians
  Mat3 M{};                   // orientation matrix, column by column
};
static_assert(sizeof(Record) == 68, "a record is 68 bytes");

constexpr int RECORD_BYTES = 68;

// The largest element count the 16-bit header field can hold.  It bounds every
// batch too: no generator may lay out more elements than this.
constexpr int MAX_ELEMENTS = 32767;

// True when every one of the seventeen words of r is a finite number: the only
// records kaldo stores.
inline bool isFiniteRecord(const Record& r) {
  // A binary32 word is a NaN or an infinity exactly when its exponent bits are
  // all ones, that is when adding one to the exponent carries into the sign
  // bit.  Two words are tested in each 64-bit step, without a branch per word.
  uint64_t w[9] = {};
  std::memcpy(w, &r, sizeof(Record));
  constexpr uint64_t EXPONENTS = 0x7f8000007f800000ull;
  constexpr uint64_t ONE_MORE = 0x0080000000800000ull;
  uint64_t carried = 0;
  for (uint64_t v : w) carried |= (v & EXPONENTS) + ONE_MORE;
  return (carried & 0x8000000080000000ull) == 0;
}

// The header record of an element file: NEL (16-bit) in bytes 0-1, FREQ in 4-7.
inline void decodeHeader(const Record& r, int& nel, float& freq) {
  unsigned char b[RECORD_BYTES];
  std::memcpy(b, &r, RECORD_BYTES);
  int16_t n;
  std::memcpy(&n, b, 2);
  nel = n;
  std::memcpy(&freq, b + 4, 4);
}

inline Record encodeHeader(int nel, float freq) {
  unsigned char b[RECORD_BYTES] = {};
  auto n = static_cast<int16_t>(static_cast<uint16_t>(nel & 0xFFFF));
  std::memcpy(b, &n, 2);
  std::memcpy(b + 4, &freq, 4);
  Record r;
  std::memcpy(&r, b, RECORD_BYTES);
  return r;
}

}  // namespace kaldo
