// kaldo-view import, run as a separate program on tables written here: where
// a bad table goes wrong, and what a table's cells become.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using kaldo::testing::ProgramRun;

class ImportTables : public ::testing::Test {
 protected:
  fs::path dir = kaldo::testing::freshDirectory("import-tables");
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }
  ProgramRun import(const std::string& name, const std::string& text) {
    kaldo::testing::writeFile(dir / name, text);
    ProgramRun r = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, {"import", name, "-o", "out.kel", "--freq", "10"});
    EXPECT_TRUE(r.exited) << r.command;
    return r;
  }
};

TEST_F(ImportTables, AJsonTableIsRefusedAtThePlaceItGoesWrong) {
  const std::string row = R"({"x": 0, "y": 0, "z": 0, "re": 1, "im": 0})";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      // The array not closed, text after it, or no array at all.
      {"[\n" + row + ",\n" + row + "\n", "line 4, column 1: expected ',' or ']' closing the array"},
      {"[\n" + row + "\n] ]\n", "line 3, column 3: text after the closing ']'"},
      {"[\n" + row + "\n]\nmore\n", "line 4, column 1: text after the closing ']'"},
      {"[" + row + "}", "line 1, column 44: expected ',' or ']' closing the array"},
      {"[" + row + " " + row + "]", "line 1, column 45: expected ',' or ']' closing the array"},
      {"  \n ", "line 2, column 2: expected '[' opening the array of elements"},
      {row, "line 1, column 1: expected '[' opening the array of elements"},
      {"[\n  5]", "line 2, column 3: expected '{' opening an element"},
      // Inside an element.
      {"[{\"x\": 0, \"y\" 0}]", "line 1, column 15: expected ':' after the column name"},
      {"[{\"x\": 0,\n }]", "line 2, column 2: expected a quoted column name"},
      {"[{\"x\": 0 \"y\": 0}]", "line 1, column 10: expected ',' or '}' closing the element"},
      {"[{\"x\": 0, \"y\":\n  }]", "line 2, column 3: expected a number or null"},
      {"[{\"x\": [0]}]", "line 1, column 8: expected a number or null"},
      {"[{\"x\": 0,\n  \"y\": 0, \"z\": 0, \"re\": 1, \"im\": \"a", "line 2, column 34: the text in quotes is not closed"},
      {"[{\"x\": 0,\n  \"y\n\": 0}]", "line 2, column 5: a line break or other control character inside quotes"},
      {"[{\"x\": 0,\n  \"y\xC3\": 0}]", "line 2, column 5: the text is not UTF-8"},
      // A cell: a bare word, a number in quotes and a number too large, each at its own place.
      {"[" + row + ",\n {\"x\": 0, \"y\": true, \"z\": 0, \"re\": 1, \"im\": 0}]", "line 2, column 16: y: 'true' is not a number"},
      {"[{\"x\": 0, \"y\": 0, \"z\": \"1,5\", \"re\": 1, \"im\": 0}]", "line 1, column 24: z: '1,5' is not a number"},
      {"[{\"x\": 0, \"y\": 0, \"z\": 0, \"re\": 1e39, \"im\": 0}]", "line 1, column 33: re: '1e39' is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ProgramRun r = import("t.json", c.text);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("t.json: " + c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.kel"));
  }
}

}  // namespace
