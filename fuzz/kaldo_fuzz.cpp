// The libFuzzer target: every input is whole sessions of kaldo (see
// fuzz/fuzz_session.hpp for the form of an input and the bounds on its work).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kaldo::fuzzing::MAX_INPUT_BYTES) return -1;  // not worth keeping in the corpus
  kaldo::fuzzing::runInput(data, size);
  return 0;
}
