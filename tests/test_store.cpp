// The element file on disk, the length units and the conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "input/fatal.hpp"
#include "input/line_editor.hpp"
#include "main/kaldo.hpp"
#include "store/element_file.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"

using namespace kaldo;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;
using kaldo::testing::TypedLines;

namespace {

float wordAt(const std::string& bytes, size_t offset) {
  float f;
  std::memcpy(&f, bytes.data() + offset, 4);
  return f;
}

int run(const std::filesystem::path& dir, const std::string& keyboard, std::string* console = nullptr) {
  std::istringstream kb(keyboard);
  std::ostringstream con, err;
  int status = runKaldo(kb, con, err, dir);
  if (console) *console = con.str() + err.str();
  return status;
}

// One element typed in centimetres at 3 GHz, checked byte by byte.
TEST(ElementFile, BytesOfASmallFile) {
  auto dir = freshDirectory("bytes");
  ASSERT_EQ(run(dir, "0\nb.kel\n3\ny\n3\nad,el,1\n2.54 -5.08 0\n-6 90\n0 90 0\nex\nn\n"), 0);
  std::string b = readFile(dir / "b.kel");
  ASSERT_EQ(b.size(), 2u * 68u);
  int16_t nel;
  std::memcpy(&nel, b.data(), 2);
  EXPECT_EQ(nel, 1);
  EXPECT_EQ(wordAt(b, 4), 3.0f);
  const size_t r = 68;
  float k = 0.5323447f * 3.0f;
  EXPECT_EQ(wordAt(b, r + 0), 2.54f * k / 2.54f);   // X: 1 inch in phase radians
  EXPECT_EQ(wordAt(b, r + 4), -5.08f * k / 2.54f);  // Y
  EXPECT_EQ(wordAt(b, r + 8), 0.0f);                // Z
  float a = std::pow(10.0f, -6.0f / 20.0f);
  EXPECT_EQ(wordAt(b, r + 12), a * std::cos(90.0f * 0.017453292f));
  EXPECT_EQ(wordAt(b, r + 16), a * std::sin(90.0f * 0.017453292f));
  EXPECT_EQ(wordAt(b, r + 20), 0.0f);
  EXPECT_EQ(wordAt(b, r + 24), 90.0f * 0.017453292f);
  EXPECT_EQ(wordAt(b, r + 28), 0.0f);
  // M for (0, 90, 0): row 3 (the pointing direction) is +X, row 1 is -Z.
  const float m[9] = {std::cos(1.5707964f), 0, 1, 0, 1, 0, -1, 0, std::cos(1.5707964f)};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(wordAt(b, r + 32 + 4 * static_cast<size_t>(i)), m[i], 1e-7f) << i;
}

TEST(ElementFile, EmptyFileIsValidAndReopens) {
  auto dir = freshDirectory("empty");
  ASSERT_EQ(run(dir, "0\ne.kel\n1\ny\n1.5\nex\nn\n"), 0);
  EXPECT_EQ(std::filesystem::file_size(dir / "e.kel"), 68u);
  std::string console;
  ASSERT_EQ(run(dir, "0\ne.kel\n1\nn\nli,fi\nex\nn\n", &console), 0);
  EXPECT_NE(console.find(" Number of Elements:      0"), std::string::npos);
}

// An element file full.kel of 32766 elements at 1 GHz.
void makeNearlyFullFile(const std::filesystem::path& dir) {
  RecordFile f;
  f.open(55, "full.kel", dir / "full.kel", OpenMode::New);
  f.write(1, encodeHeader(32766, 1.0f));
  Record r;
  r.M = identity3();
  r.Are = 1;
  for (int i = 2; i <= 32767; ++i) f.write(i, r);
  f.close(true);
}

// The element count and the number of records of full.kel.
std::pair<int, long> countAndRecords(const std::filesystem::path& dir) {
  RecordFile f;
  f.open(55, "full.kel", dir / "full.kel", OpenMode::Old);
  Record h;
  f.read(1, h);
  int nel = 0;
  float freq = 0;
  decodeHeader(h, nel, freq);
  return {nel, f.records()};
}

// A file of 32766 elements takes one more element and no more.  In a replay a
// refused batch first reads its elements' answers, so the directives after it
// are read as directives and the element added holds its own answers.
TEST(ElementFile, CountStopsAt32767) {
  auto dir = freshDirectory("full");
  makeNearlyFullFile(dir);
  std::string console;
  int status = run(dir,
                   "0\nfull.kel\n1\nn\nad,el,2\n7 7 7\n0 0\n0 0 0\n8 8 8\n0 0\n0 0 0\n"
                   "ad,el,1\n1 2 3\n0 0\n0 0 0\nad,el,1\n9 9 9\n0 0\n0 0 0\nli,32767\nex\nn\n",
                   &console);
  ASSERT_EQ(status, 0) << console;
  const std::string refused = " The element file can hold at most 32767 elements: nothing added";
  const size_t first = console.find(refused);
  ASSERT_NE(first, std::string::npos) << console;
  EXPECT_NE(console.find(refused, first + 1), std::string::npos) << console;
  EXPECT_EQ(console.find("??"), std::string::npos) << console;
  EXPECT_NE(console.find("Location: X =      1.000   Y =      2.000   Z =      3.000"), std::string::npos) << console;
  EXPECT_EQ(countAndRecords(dir), std::make_pair(32767, 32768L));
}

TEST(ElementFile, ReadingBeyondTheEndIsFatal) {
  auto dir = freshDirectory("beyond");
  RecordFile f;
  f.open(55, "short.kel", dir / "short.kel", OpenMode::New);
  f.write(1, encodeHeader(3, 1.0f));  // claims three elements, holds none
  Record r;
  try {
    f.read(2, r);
    FAIL() << "a read beyond the end went through";
  } catch (const FatalError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("cannot read record 2"), std::string::npos) << m;
    EXPECT_NE(m.find("the element file \"short.kel\""), std::string::npos) << m;
  }
}

// Bytes of an element file: a header with the count and the frequency, then
// `records` element records.
std::string elementFileBytes(int16_t nel, float freq, int records) {
  std::string b(static_cast<size_t>(records + 1) * 68, '\0');
  std::memcpy(b.data(), &nel, 2);
  std::memcpy(b.data() + 4, &freq, 4);
  for (int i = 1; i <= records; ++i) {
    Record r;
    r.X = static_cast<float>(i);
    r.Are = 1;
    r.M = identity3();
    std::memcpy(b.data() + 68 * i, &r, 68);
  }
  return b;
}

// A header that cannot be right is refused when the file is opened, with what
// is wrong, and the file is left as it was: a replay stops there, naming the
// file, before any directive can write into it.
TEST(ElementFile, BadHeadersAreRefusedAndLeftUntouched) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"negative count", elementFileBytes(-1, 1.0f, 3), "its header counts -1 elements"},
      {"count past the records", elementFileBytes(5, 1.0f, 3), "its header counts 5 elements, but the file holds 3"},
      {"no records at all", elementFileBytes(2, 1.0f, 0), "its header counts 2 elements, but the file holds 0"},
      {"frequency 0", elementFileBytes(1, 0.0f, 1), "the frequency in its header, 0 GHz, is not above 0"},
      {"negative frequency", elementFileBytes(1, -5.0f, 1), "the frequency in its header, -5 GHz, is not above 0"},
      {"infinite frequency", elementFileBytes(1, INFINITY, 1), "the frequency in its header, inf GHz, is not a finite"},
      {"NaN frequency", elementFileBytes(1, NAN, 1), "the frequency in its header, nan GHz, is not a finite"},
      {"denormal frequency", elementFileBytes(1, std::numeric_limits<float>::denorm_min(), 1),
       "the frequency in its header, 1.4013e-45 GHz, is too small to hold positions"},
      {"empty file", std::string(), "it has no header record"},
      {"part of a header", std::string(40, '\0'), "it has no header record"},
  };
  for (const Case& k : cases) {
    auto dir = freshDirectory("badheader");
    kaldo::testing::writeFile(dir / "e.kel", k.bytes);
    for (const char* script : {"0\ne.kel\n1\nn\nad,el,1\n1 1 1\n0 0\n0 0 0\nex\nn\n",
                               "0\ne.kel\n1\nn\nch,fr\n2\nex\nn\n", "0\ne.kel\n1\nn\nad,ci,3\n0 0\n2\n0\nex\n0\nex\nn\n"}) {
      std::string console;
      EXPECT_EQ(run(dir, script, &console), 2) << k.what;
      EXPECT_NE(console.find(std::string("kaldo: cannot use the element file \"e.kel\": ") + k.message),
                std::string::npos)
          << k.what << "\n" << console;
      EXPECT_EQ(console.find("Number of Elements"), std::string::npos) << k.what;
      EXPECT_EQ(readFile(dir / "e.kel"), k.bytes) << k.what << ": the file was changed";
    }
  }
}

// Fewer elements counted than records present is a file cut by a removal at
// its end: it opens.
TEST(ElementFile, RecordsPastTheCountAreAccepted) {
  auto dir = freshDirectory("pastcount");
  kaldo::testing::writeFile(dir / "e.kel", elementFileBytes(2, 1.0f, 5));
  std::string console;
  ASSERT_EQ(run(dir, "0\ne.kel\n1\nn\nli,2\nex\nn\n", &console), 0) << console;
  EXPECT_NE(console.find(" Number of Elements:      2"), std::string::npos) << console;
}

// A person at the terminal who names a file with a bad header is told what is
// wrong and asked for a file again.
TEST(ElementFile, APersonIsAskedForAnotherFile) {
  auto dir = freshDirectory("badheader_tty");
  const std::string bad = elementFileBytes(5, 1.0f, 3);
  kaldo::testing::writeFile(dir / "e.kel", bad);
  TypedLines typed({"0", "e.kel", "1", "n", "good.kel", "1", "y", "2", "ex", "n"});
  std::istringstream kb;
  std::ostringstream con, err;
  ASSERT_EQ(runKaldo(kb, con, err, dir, &typed), 0) << err.str();
  EXPECT_NE(con.str().find(" e.kel cannot be used: its header counts 5 elements, but the file holds 3\n"),
            std::string::npos)
      << con.str();
  EXPECT_NE(typed.shown.find(" New File? n\n Enter File Name good.kel\n"), std::string::npos) << typed.shown;
  EXPECT_EQ(readFile(dir / "e.kel"), bad);
  EXPECT_EQ(std::filesystem::file_size(dir / "good.kel"), 68u);
}

// A person at the terminal is refused a batch past the element limit at once:
// no answer is asked for, and the next line is a directive.
TEST(ElementFile, APersonIsRefusedAFullBatchAtOnce) {
  auto dir = freshDirectory("full_tty");
  makeNearlyFullFile(dir);
  TypedLines typed({"0", "full.kel", "1", "n", "ad,el,2", "ad,el,9999999999", "ad,el,1", "1 2 3", "0 0", "0 0 0",
                    "ex", "n"});
  std::istringstream kb;
  std::ostringstream con, err;
  ASSERT_EQ(runKaldo(kb, con, err, dir, &typed), 0) << err.str();
  const std::string refused = " The element file can hold at most 32767 elements: nothing added\n";
  EXPECT_NE(con.str().find(refused + refused + " Euler Angles:"), std::string::npos) << con.str();
  // The one element asked for is the one added after the refusals.
  const size_t asked = typed.shown.find("Enter Position X, Y, Z 1 2 3\n");
  ASSERT_NE(asked, std::string::npos) << typed.shown;
  EXPECT_EQ(typed.shown.find("Enter Position"), asked) << typed.shown;
  EXPECT_EQ(typed.shown.find("Enter Position", asked + 1), std::string::npos) << typed.shown;
  EXPECT_EQ(countAndRecords(dir), std::make_pair(32767, 32768L));
}

// A BSC deck or a single-feed copy named by a hard link of the element file is
// the element file: it is refused, and the element file keeps its elements.
TEST(ElementFile, AHardLinkOfTheElementFileIsNoOutput) {
  auto dir = freshDirectory("hardlink");
  ASSERT_EQ(run(dir, "0\ne.kel\n1\ny\n1\nad,el,2\n1 2 3\n0 0\n0 0 0\n4 5 6\n-3 10\n0 0 0\nex\nn\n"), 0);
  std::filesystem::create_hard_link(dir / "e.kel", dir / "hard.kel");
  const std::string before = readFile(dir / "e.kel");
  struct Case {
    const char* lines;
    const char* refusal;
  };
  const Case cases[] = {
      {"li,fi,si\nhard.kel\np.paf\n0 0 0\n3 2 3\n0 0 0\n4\n0 0 0\n", "The BSC file cannot be the element file"},
      {"li,fi,ri\nhard.kel\np.paf\n0 0 0\n3 2 3\n0 0 0\n4\n", "The BSC file cannot be the element file"},
      {"si,fe,1\nhard.kel\n", "The copy cannot be the element file"},
  };
  for (const Case& k : cases) {
    std::string console;
    ASSERT_EQ(run(dir, std::string("0\ne.kel\n1\nn\n") + k.lines + "ex\nn\n", &console), 0) << console;
    EXPECT_NE(console.find(k.refusal), std::string::npos) << k.lines << console;
    EXPECT_EQ(readFile(dir / "e.kel"), before) << k.lines;
  }
}

// Record r in its given version: X holds the record number, Y the version, so
// that a stale or misplaced record shows at once.
Record recordOf(int r, int version) {
  Record x;
  x.X = static_cast<float>(r);
  x.Y = static_cast<float>(version);
  x.M = identity3();
  return x;
}

// Records written, read back, overwritten and read again in a random order,
// over a span larger than the write-behind buffer and the read window, against
// a plain model of the file: every read sees the last write, and the file holds
// exactly the model after each flush and at the close.
TEST(ElementFile, WriteBehindAgreesWithAPlainModel) {
  auto dir = freshDirectory("behind");
  std::vector<Record> model;  // model[r - 1]: record r
  auto fileMatches = [&](const std::filesystem::path& p) {
    std::string b = readFile(p);
    if (b.size() != model.size() * sizeof(Record)) return false;
    return std::memcmp(b.data(), model.data(), b.size()) == 0;
  };
  RecordFile f;
  f.open(62, "w.ttp", dir / "w.ttp", OpenMode::New);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int version = 0;
  int cursor = 1;  // runs of consecutive writes, as the generators and move commands make
  for (int step = 0; step < 40000; ++step) {
    uint32_t what = next(100);
    if (what < 70) {
      int r = what < 60 ? cursor++ : 1 + static_cast<int>(next(static_cast<uint32_t>(model.size() + 2)));
      if (r > static_cast<int>(model.size()) + 1) r = static_cast<int>(model.size()) + 1;
      Record x = recordOf(r, ++version);
      f.write(r, x);
      if (r > static_cast<int>(model.size())) model.resize(static_cast<size_t>(r));
      model[static_cast<size_t>(r - 1)] = x;
    } else if (what < 97 && !model.empty()) {
      int r = 1 + static_cast<int>(next(static_cast<uint32_t>(model.size())));
      Record x;
      f.read(r, x);
      ASSERT_EQ(std::memcmp(&x, &model[static_cast<size_t>(r - 1)], sizeof x), 0) << "record " << r << " step " << step;
    } else if (what < 99) {
      cursor = 1 + static_cast<int>(next(static_cast<uint32_t>(model.size() + 1)));
    } else {
      f.flush();
      ASSERT_TRUE(fileMatches(dir / "w.ttp")) << "after the flush of step " << step;
    }
    ASSERT_EQ(f.records(), static_cast<long>(model.size()));
    if (cursor > 12000) cursor = 1;
  }
  f.close(true);
  EXPECT_TRUE(fileMatches(dir / "w.ttp"));
}

// A journal puts the file back as it was when it started, whatever the
// command did between: runs longer than the write-behind buffer, writes
// elsewhere, reads that flush, explicit flushes, records added at the end;
// and a journal that ends keeps every write.
TEST(ElementFile, AJournalPutsTheFileBackAsItWas) {
  struct Case {
    const char* what;
    int records;   // records in the file when the journal starts
    int runStart;  // the command rewrites records runStart .. runStart + runLength - 1
    int runLength;
    int strayEvery;  // a write to record 1 after every so many (0: none)
    int readBackEvery;  // a read of the record just written after so many (0: none)
    int flushEvery;  // a flush after so many (0: none)
    bool keep;       // endJournal instead of rollBack
  };
  const Case cases[] = {
      {"a whole batch in one run", 8001, 2, 8000, 0, 0, 0, false},
      {"a run past the end of the file", 5000, 3000, 6000, 0, 0, 0, false},
      {"stray writes between", 9000, 2, 8999, 997, 0, 0, false},
      {"reads that overlap the collected records", 6000, 2, 5999, 0, 1500, 0, false},
      {"flushes part-way", 9000, 100, 8000, 0, 0, 2500, false},
      {"everything at once, kept", 9000, 2, 9998, 1201, 1700, 3001, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto dir = freshDirectory("journal");
    std::vector<Record> model;
    RecordFile f;
    f.open(60, "j.kt", dir / "j.kt", OpenMode::New);
    for (int r = 1; r <= k.records; ++r) {
      model.push_back(recordOf(r, 1));
      f.write(r, model.back());
    }
    std::vector<Record> before = model;
    f.startJournal();
    for (int i = 0; i < k.runLength; ++i) {
      const int r = k.runStart + i;
      Record x;
      if (r <= static_cast<int>(model.size())) f.read(r, x);
      x = recordOf(r, 2);
      f.write(r, x);
      if (r > static_cast<int>(model.size())) model.resize(static_cast<size_t>(r));
      model[static_cast<size_t>(r - 1)] = x;
      if (k.strayEvery && i % k.strayEvery == 0) {
        model[0] = recordOf(1, 3 + i);
        f.write(1, model[0]);
      }
      if (k.readBackEvery && i % k.readBackEvery == 0) {
        Record y;
        f.read(r, y);
        ASSERT_EQ(std::memcmp(&y, &x, sizeof x), 0);
      }
      if (k.flushEvery && i % k.flushEvery == 0) f.flush();
    }
    if (k.keep)
      f.endJournal();
    else
      f.rollBack();
    const std::vector<Record>& expected = k.keep ? model : before;
    ASSERT_EQ(f.records(), static_cast<long>(expected.size()));
    for (int r = 1; r <= static_cast<int>(expected.size()); r += 7) {
      Record y;
      f.read(r, y);
      ASSERT_EQ(std::memcmp(&y, &expected[static_cast<size_t>(r - 1)], sizeof y), 0) << "record " << r;
    }
    f.close(true);
    std::string b = readFile(dir / "j.kt");
    ASSERT_EQ(b.size(), expected.size() * sizeof(Record));
    EXPECT_EQ(std::memcmp(b.data(), expected.data(), b.size()), 0);
  }
}

// The header goes to the file at once, and only after the records before it.
TEST(ElementFile, WriteThroughPutsEarlierRecordsFirst) {
  auto dir = freshDirectory("through");
  RecordFile f;
  f.open(55, "t.kel", dir / "t.kel", OpenMode::New);
  Record x;
  x.X = 7;
  for (int r = 2; r <= 101; ++r) f.write(r, x);
  f.writeThrough(1, encodeHeader(100, 2.0f));
  std::string b = readFile(dir / "t.kel");  // the stream is still open
  ASSERT_EQ(b.size(), 101u * 68u);
  EXPECT_EQ(wordAt(b, 100 * 68), 7.0f);
  int16_t nel;
  std::memcpy(&nel, b.data(), 2);
  EXPECT_EQ(nel, 100);
}

TEST(Units, NamesAndFactors) {
  EXPECT_STREQ(unitName(1), " in.");
  EXPECT_STREQ(unitName(2), " ft.");
  EXPECT_STREQ(unitName(3), " cm ");
  EXPECT_STREQ(unitName(4), " m. ");
  EXPECT_EQ(unitFactor(2), 0.08333333f);
  EXPECT_EQ(unitFactor(4), 0.0254f);
}

TEST(Units, Excitation) {
  float re = 0, im = 0;
  excitationOf(0.0f, 90.0f, re, im);
  EXPECT_EQ(re, std::cos(90.0f * 0.017453292f));
  EXPECT_LT(std::fabs(re), 1e-7f);
  EXPECT_EQ(im, 1.0f);
  excitationOf(-6.0205999f, 180.0f, re, im);
  EXPECT_NEAR(re, -0.5f, 1e-6f);
  EXPECT_NEAR(ampDbOf(re, im), -6.0206f, 1e-4f);
  EXPECT_NEAR(std::fabs(phaseDegOf(re, im)), 180.0f, 1e-4f);  // sin(180 d) is a hair below 0 in single precision
  EXPECT_EQ(ampDbOf(0, 0), -INFINITY);
  Mat3 m = orientationOf(0, 0, 0);
  EXPECT_EQ(m, identity3());
}

}  // namespace
