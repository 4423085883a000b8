// Every input with which the import fuzzer once found a fault, replayed as it
// ran it (tests/fuzz-regressions/import, one file each, in the form of
// fuzz/import_input.hpp), and the fuzzer's checks on inputs made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/import_input.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;

namespace {

TEST(ImportFuzzRegressions, EveryFoundInputEndsCleanly) {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::directory_iterator(fs::path(KALDO_FUZZ_REGRESSION_DIR) / "import"))
    if (e.is_regular_file() && e.path().filename() != "README.md") inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  EXPECT_FALSE(inputs.empty());
  for (const fs::path& p : inputs) {
    SCOPED_TRACE(p.filename().string());
    EXPECT_NO_THROW(kaldo::fuzzing::runImportInput(kaldo::testing::readFile(p)));
  }
}

}  // namespace
