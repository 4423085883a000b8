// Every input the fuzzer once found a fault with, replayed as the fuzzer ran it
// (tests/fuzz-regressions, one file each, in the form of fuzz/fuzz_session.hpp).
// A run must end, normally or at a fatal stop, with nothing escaping it; the
// sanitizer build checks the memory and the arithmetic on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/fuzz_session.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;

namespace {

TEST(FuzzRegressions, EveryFoundInputEndsCleanly) {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(KALDO_FUZZ_REGRESSION_DIR))
    if (e.is_regular_file() && e.path().filename() != "README.md") inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& p : inputs) {
    SCOPED_TRACE(p.filename().string());
    EXPECT_NO_THROW(kaldo::fuzzing::runInput(kaldo::testing::readFile(p)));
  }
}

}  // namespace
