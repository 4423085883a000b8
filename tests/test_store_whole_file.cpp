// An element file read whole by the store: the header, the records its count
// holds, and why kaldo would refuse it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/whole_file.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo;

namespace {

// The x value tells the records apart, so a record missing or out of place fails the byte
// comparison in the tests below.
Record elementAt(float x) {
  Record r;
  r.X = x;
  r.Are = 1;
  r.M = identity3();
  return r;
}

// A header holding count and freq, then the records.
void writeFile(const fs::path& p, int count, float freq, const std::vector<Record>& records) {
  std::ofstream f(p, std::ios::binary);
  // The count goes in as given, not taken from records.size(), so a case can make the header
  // disagree with what follows it. The header fills one whole record, which puts element i at byte
  // i * RECORD_BYTES.
  const Record h = encodeHeader(count, freq);
  f.write(reinterpret_cast<const char*>(&h), RECORD_BYTES);
  for (const auto& r : records) f.write(reinterpret_cast<const char*>(&r), RECORD_BYTES);
}

TEST(WholeElementFile, HoldsTheRecordsTheCountHoldsAndSaysWhyKaldoWouldRefuseIt) {
  const fs::path dir = kaldo::testing::freshDirectory("whole-file");
  const std::vector<Record> three = {elementAt(1), elementAt(2), elementAt(3)};
  struct Case {
    const char* name;
    int count;           // header count written
    float freq;
    std::size_t held;    // element records expected
    bool kaldoOpensIt;   // headerProblem is empty
  };
  // Each file gets the same three elements, so only the header decides the outcome. A count of 4
  // yields no elements at all rather than the three present.
  const Case cases[] = {
      {"all.kel", 3, 10, 3, true},
      {"fewer.kel", 2, 10, 2, true},      // records past the count are not elements
      {"none.kel", 0, 10, 0, true},
      {"past.kel", 4, 10, 0, false},      // counts a record that is not there
      {"negative.kel", -1, 10, 0, false},
      {"nofreq.kel", 3, 0, 3, false},     // the records are there; kaldo wants a frequency
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir / c.name, c.count, c.freq, three);
    const ElementFileContents f = readElementFileWhole((dir / c.name).string());
    EXPECT_EQ(f.readProblem, "");
    // One header and three elements, whatever the count says.
    EXPECT_EQ(f.size, 4u * RECORD_BYTES);
    EXPECT_EQ(f.records, 4);
    EXPECT_EQ(f.count, c.count);
    EXPECT_EQ(f.freq, c.freq);
    // This must stop the test on a mismatch, because the loop below indexes elements up to held.
    ASSERT_EQ(f.elements.size(), c.held);
    for (std::size_t i = 0; i < c.held; ++i) EXPECT_EQ(std::memcmp(&f.elements[i], &three[i], RECORD_BYTES), 0);
    // A header problem is separate from a failed read: nofreq.kel yields its three elements and
    // still has a problem to report.
    EXPECT_EQ(f.headerProblem.empty(), c.kaldoOpensIt) << f.headerProblem;
  }
  fs::remove_all(dir);
}

TEST(WholeElementFile, APartRecordAtTheEndIsNotCountedAndAnEmptyFileHasNoHeader) {
  const fs::path dir = kaldo::testing::freshDirectory("whole-file-part");
  writeFile(dir / "part.kel", 1, 10, {elementAt(1)});
  // The temporary stream closes at the end of the statement, so the three extra bytes are on disk
  // before the file is read. The size then counts them, while the record count stays at 2.
  std::ofstream(dir / "part.kel", std::ios::binary | std::ios::app) << "abc";
  const ElementFileContents part = readElementFileWhole((dir / "part.kel").string());
  EXPECT_EQ(part.size, 2u * RECORD_BYTES + 3);
  EXPECT_EQ(part.records, 2);
  EXPECT_EQ(part.elements.size(), 1u);

  std::ofstream(dir / "empty.kel").close();
  const ElementFileContents empty = readElementFileWhole((dir / "empty.kel").string());
  // Reading zero bytes is a success; the missing header shows up in headerProblem instead.
  EXPECT_EQ(empty.readProblem, "");
  EXPECT_EQ(empty.records, 0);
  EXPECT_TRUE(empty.elements.empty());
  EXPECT_FALSE(empty.headerProblem.empty());
  fs::remove_all(dir);
}

TEST(WholeFile, RefusesWhatIsNotARegularFileOrTooLargeWithoutReadingIt) {
  const fs::path dir = kaldo::testing::freshDirectory("whole-file-refused");
  std::ofstream(dir / "ten") << "0123456789";
  const std::string ten = (dir / "ten").string(), sub = dir.string();
  // The limit is inclusive: ten bytes pass at 10 and are refused at 9.
  EXPECT_EQ(readWholeFile(ten, 10, "a table").bytes, "0123456789");
  EXPECT_EQ(readWholeFile(ten, 9, "a table").problem,
            ten + ": 10 bytes, larger than a table can be (at most 9 bytes)");
  EXPECT_EQ(readWholeFile(sub, 100, "a table").problem, sub + ": a directory, not a table");
  // The reason after the path is the system's own text for a missing file.
  EXPECT_EQ(readWholeFile((dir / "absent").string(), 100, "a table").problem,
            (dir / "absent").string() + ": cannot open: No such file or directory");
  EXPECT_TRUE(readWholeFile(sub, 100, "a table").bytes.empty());
  fs::remove_all(dir);
}

}  // namespace
