// The libFuzzer target of kaldo-view's import: every input is one file that
// it imports or reads (see fuzz/import_input.hpp for the form of an input).
#include <cstddef>
#include <cstdint>

#include "fuzz/import_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kaldo::fuzzing::MAX_IMPORT_INPUT_BYTES) return -1;  // not worth keeping in the corpus
  kaldo::fuzzing::runImportInput(data, size);
  return 0;
}
