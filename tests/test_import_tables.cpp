// kaldo-view import, run as a separate program on tables written here: where
// a bad table goes wrong, and what a table's cells become.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/rotations.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using kaldo::testing::ProgramRun;

// Googletest builds a new fixture for each TEST_F, so dir is set up again for every test, while
// the cases looped over inside one test share it.
class ImportTables : public ::testing::Test {
 protected:
  fs::path dir = kaldo::testing::freshDirectory("import-tables");
  void TearDown() override {
    // A failed expectation, fatal or not, keeps the directory, so the table and any output can
    // still be looked at.
    if (!HasFailure()) fs::remove_all(dir);
  }
  // No option states the table's format, so the program has only the file's name and content to
  // tell CSV from JSON by. The output name is relative, and the tests look for it in dir.
  ProgramRun import(const std::string& name, const std::string& text) {
    kaldo::testing::writeFile(dir / name, text);
    ProgramRun r = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, {"import", name, "-o", "out.kel", "--freq", "10"});
    // ASSERT_TRUE would not compile here, because it returns without a value; a run that did not
    // exit is recorded and still handed back.
    EXPECT_TRUE(r.exited) << r.command;
    return r;
  }
};

TEST_F(ImportTables, AJsonTableIsRefusedAtThePlaceItGoesWrong) {
  // The row is 42 characters long, which the expected columns rest on: after '[' it fills columns
  // 2 to 43, so a '}' behind it is at column 44, and a second row after a space starts at column
  // 45.
  const std::string row = R"({"x": 0, "y": 0, "z": 0, "re": 1, "im": 0})";
  struct Case {
    std::string text, message;
  };
  // Lines and columns count from 1. Input that ends too early is blamed just past its last
  // character, an unclosed quote at its opening mark, and a bad character inside quotes at that
  // character.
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
    // A refused table must leave no output. An output left by one case would also fail the cases
    // after it.
    EXPECT_FALSE(fs::exists(dir / "out.kel"));
  }
}

TEST_F(ImportTables, ACellIsBlamedForWhatIsWrongWithItself) {
  struct Case {
    std::string name, text, message;
  };
  // In CSV the column is the cell's number, in JSON the character's: y is column 2 in n.csv but 16
  // in n.json. 800 dB reads as a number, yet its amplitude 10^(800/20) = 1e40 is beyond a float.
  // The zero byte is appended to a std::string because a plain literal would be cut there.
  const Case cases[] = {
      // A phase too large for a word is the phase's fault, not the amplitude's.
      {"p.csv", "x,y,z,amp_db,phase_deg\n0,0,0,0,1e300\n", "line 2, column 5: phase_deg: '1e300' is too large"},
      {"q.csv", "x,y,z,amp_db,phase_deg\n0,0,0,0,-1.00000000000e39\n", "line 2, column 5: phase_deg: '-1.00000000000e39'"},
      {"a.csv", "x,y,z,amp_db,phase_deg\n0,0,0,800,45\n", "line 2, column 4: amp_db: 800 dB is too large"},
      // A control byte in a cell or a column name shows in the message.
      {"n.csv", std::string("x,y,z,amp_db,phase_deg\n0,0") + '\0' + ",0,0,0\n", "line 2, column 2: y: '0\\x00' is not a number"},
      {"t.csv", "x,y,z\x01\n0,0,0\n", "line 1, column 3: unknown column 'z\\x01'"},
      {"n.json", "[{\"x\": 0, \"y\": \"0\\u0000\", \"z\": 0}]", "line 1, column 16: y: '0\\x00' is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = import(c.name, c.text);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.name + ": " + c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.kel"));
  }
}

TEST_F(ImportTables, PositionsAloneGiveElementsOfZeroDecibelsAndZeroDegreesPointingUp) {
  for (const std::string name : {"xyz.csv", "xyz.json"}) {
    SCOPED_TRACE(name);
    const std::string text = name == "xyz.csv" ? "x,y,z\n1,2,3\n-1,0,0.5\n"
                                               : "[{\"x\": 1, \"y\": 2, \"z\": 3}, {\"x\": -1, \"y\": 0, \"z\": 0.5}]";
    const ProgramRun r = import(name, text);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = kaldo::testing::readFile(dir / "out.kel");
    // One record precedes the two elements, so element n starts at n * RECORD_BYTES. This has to
    // be an ASSERT, since the copies below read up to the end of the third record.
    ASSERT_EQ(bytes.size(), 3 * kaldo::RECORD_BYTES);
    for (std::size_t n = 1; n <= 2; ++n) {
      kaldo::Record e;
      // Copying avoids reading a Record through a pointer into the string, whose bytes need not be
      // aligned for it.
      std::memcpy(&e, bytes.data() + n * kaldo::RECORD_BYTES, kaldo::RECORD_BYTES);
      // 0 dB at 0 degrees is the excitation 1 + 0j; no orientation is the identity frame.
      EXPECT_EQ(e.Are, 1.0f);
      EXPECT_EQ(e.Aim, 0.0f);
      EXPECT_EQ(e.e1, 0.0f);
      EXPECT_EQ(e.e2, 0.0f);
      EXPECT_EQ(e.e3, 0.0f);
      EXPECT_EQ(e.M, kaldo::identity3());
    }
    // Without this the JSON pass could be checked against the file that the CSV pass wrote.
    fs::remove(dir / "out.kel");
  }
}

}  // namespace
