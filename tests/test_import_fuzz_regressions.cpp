// Every input with which the import fuzzer once found a fault, and every seed
// it starts from, replayed as it ran them (tests/fuzz-regressions/import and
// fuzz/import-seeds, one file each, in the form of fuzz/import_input.hpp).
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

// The seeds too: every table among them comes back word for word through
// export and import on every run of the tests.
TEST(ImportFuzzRegressions, EveryFoundInputAndSeedEndsCleanly) {
  std::vector<fs::path> inputs;
  const fs::path folders[] = {fs::path(KALDO_FUZZ_REGRESSION_DIR) / "import", fs::path(KALDO_SOURCE_DIR) / "fuzz/import-seeds"};
  for (const fs::path& folder : folders)
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file() && e.path().filename() != "README.md") inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  EXPECT_FALSE(inputs.empty());
  for (const fs::path& p : inputs) {
    SCOPED_TRACE(p.filename().string());
    EXPECT_NO_THROW(kaldo::fuzzing::runImportInput(kaldo::testing::readFile(p)));
  }
}

}  // namespace
