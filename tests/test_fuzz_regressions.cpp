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

// Whatever names an input types, absolute or climbing out with "..", every file
// of its run lies in the run's own directory, which goes when the input is done.
TEST(FuzzSession, FilesStayInsideTheRunDirectory) {
  const fs::path outside = kaldo::testing::freshDirectory("fuzz-outside");
  const std::string absolute = (outside / "absolute.kel").string();
  const std::string climbing = "../" + outside.filename().string() + "/climbing.kel";
  for (const std::string& name : {absolute, climbing, std::string("../../climbing.kel")}) {
    SCOPED_TRACE(name);
    kaldo::fuzzing::runInput("0\n" + name + "\n1\ny\n1\nad,el,1\n1 2 3\n0 0\n0 0 0\nli,fi,si\n" + name +
                             "\nex\nn\n");
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "climbing.kel"));
  fs::remove_all(outside);
}

}  // namespace
