#pragma once
// The all-or-nothing pass of the commands that reshape or re-weight a whole
// batch: every element is checked before any record is written, so that a
// command that has to refuse leaves the batch exactly as it was.
#include <cmath>

#include "session/context.hpp"
#include "store/record.hpp"

namespace kaldo {

// True when every word of the record is a finite number.
inline bool finiteRecord(const Record& r) {
  const float head[] = {r.X, r.Y, r.Z, r.Are, r.Aim, r.e1, r.e2, r.e3};
  for (float v : head)
    if (!std::isfinite(v)) return false;
  for (float v : r.M)
    if (!std::isfinite(v)) return false;
  return true;
}

// Layout of the refusal of an element whose result would not be a finite number.
inline constexpr const char* NOT_FINITE =
    "(' Element',I6,' would get a position, orientation or excitation that is not a number: nothing changed')";

// Applies change(record) to elements 1..count of the batch (records base + 2 ..
// base + count + 1 of the working file).  change returns nullptr when it has
// changed the element, or the layout of the refusal (one I6 item: the element
// number).  The first pass only checks; the first element refused, or the first
// whose result is not finite, is named on the console and nothing is written.
// Otherwise the second pass changes and writes every element.  Returns true
// when the batch was changed.
template <class Change>
bool changeBatch(Ctx& c, int base, int count, int unit, Change&& change) {
  Record r;
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    const char* refusal = change(r);
    if (!refusal && !finiteRecord(r)) refusal = NOT_FINITE;
    if (refusal) {
      c.io.put(refusal, {k});
      return false;
    }
  }
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    change(r);
    c.files.write(unit, base + k + 1, r);
  }
  return true;
}

}  // namespace kaldo
