// What a kill, a full disk or a file-size limit can do to the element file:
// whole runs of the kaldo program, stopped from outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main/kaldo.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::Record;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;
using kaldo::testing::writeFile;

namespace {

// Starts the kaldo program in dir with the keyboard read from the file
// keyboard; with a limit, no file it writes may grow past that many bytes.
pid_t startKaldo(const fs::path& dir, const fs::path& keyboard, rlim_t fileSizeLimit = 0) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(120);
  int in = ::open(keyboard.c_str(), O_RDONLY);
  int out = ::open("/dev/null", O_WRONLY);
  int err = ::open("errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) ::_exit(121);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::signal(SIGXFSZ, SIG_DFL);  // as a shell leaves it: kaldo itself must ignore it
  if (fileSizeLimit > 0) {
    struct rlimit lim {fileSizeLimit, fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ::execl(KALDO_BINARY, KALDO_BINARY, static_cast<char*>(nullptr));
  ::_exit(122);
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A run in this process, for building and reopening files.
int runHere(const fs::path& dir, const std::string& keyboard, std::string* console = nullptr) {
  std::istringstream kb(keyboard);
  std::ostringstream con, err;
  int status = kaldo::runKaldo(kb, con, err, dir);
  if (console) *console = con.str() + err.str();
  return status;
}

// An element file, decoded.
struct ElementFile {
  int nel = 0;
  float freq = 0;
  std::vector<Record> elements;  // all the records after the header
};

ElementFile decode(const std::string& bytes) {
  ElementFile f;
  if (bytes.size() < 68) return f;
  int16_t n;
  std::memcpy(&n, bytes.data(), 2);
  f.nel = n;
  std::memcpy(&f.freq, bytes.data() + 4, 4);
  for (size_t at = 68; at + 68 <= bytes.size(); at += 68) {
    Record r;
    std::memcpy(&r, bytes.data() + at, 68);
    f.elements.push_back(r);
  }
  return f;
}

bool same(const Record& a, const Record& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A rectangular batch of rows x rows elements with a Taylor taper, merged.
std::string rectangularBatch(int rows) {
  return "ad,re," + std::to_string(rows * rows) + "\n0 0\n" + std::to_string(rows) +
         "\n0.6 0.6\n1\n3\n30\n5\n0\n1\n3\n30\n5\n0\nex\n0\n";
}

// Builds e.kel at 1 GHz from whole batches of rows x rows elements.
ElementFile buildFile(const fs::path& dir, int batches, int rows) {
  std::string kb = "0\ne.kel\n1\ny\n1\n";
  for (int i = 0; i < batches; ++i) kb += rectangularBatch(rows);
  kb += "ex\nn\n";
  EXPECT_EQ(runHere(dir, kb), 0);
  return decode(readFile(dir / "e.kel"));
}

// Runs the keyboard script to its end (the time it takes), then kills it at
// `kills` moments spread at random over that time, each time on a fresh copy
// of the starting file, and checks after each kill that the file reopens and
// that `valid` accepts what it holds.
template <class Valid>
void killAtRandomMoments(const std::string& tag, const std::string& start, const std::string& script, int kills,
                         Valid valid) {
  fs::path dir = freshDirectory(tag);
  writeFile(dir / "keyboard.txt", script);
  writeFile(dir / "e.kel", start);
  auto t0 = std::chrono::steady_clock::now();
  int status = waitFor(startKaldo(dir, dir / "keyboard.txt"));
  auto whole = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << tag << ": " << readFile(dir / "errors.txt");
  ASSERT_TRUE(valid(decode(readFile(dir / "e.kel")))) << tag << ": the whole run";
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
  uint32_t seed = 20261221;
  for (int i = 0; i < kills; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const auto at = std::chrono::microseconds(static_cast<long long>(seed >> 8) % (span + 1));
    writeFile(dir / "e.kel", start);
    pid_t pid = startKaldo(dir, dir / "keyboard.txt");
    std::this_thread::sleep_for(at);
    ::kill(pid, SIGKILL);
    waitFor(pid);
    const std::string bytes = readFile(dir / "e.kel");
    EXPECT_TRUE(valid(decode(bytes))) << tag << ": killed after " << at.count() << " us";
    std::string console;
    EXPECT_EQ(runHere(dir, "0\ne.kel\n1\nn\nex\nn\n", &console), 0) << tag << ": does not reopen\n" << console;
    // Reopening changes nothing but what the kill left unfinished: the part of
    // a record cut short at the end, and a rewrite's new file beside it.
    const size_t records = bytes.size() - bytes.size() % 68;
    EXPECT_EQ(readFile(dir / "e.kel"), bytes.substr(0, records)) << tag << ": reopening changed the file";
    if (records != bytes.size()) {
      EXPECT_NE(console.find("are cut off"), std::string::npos) << console;
    }
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_NE(e.path().filename().string().rfind(".e.kel.kaldo-", 0), 0u) << tag << ": left " << e.path();
  }
}

// ch,fr back and forth between 1 and 2 GHz: every state the file may be left in
// holds all the elements at the header's frequency, none at the other.
TEST(KillSafety, FrequencyChangesLeaveOneScale) {
  fs::path dir = freshDirectory("kill_chfr_start");
  const ElementFile start = buildFile(dir, 1, 101);
  ASSERT_EQ(start.nel, 10201);
  std::string script = "0\ne.kel\n1\nn\n";
  for (int i = 0; i < 30; ++i) script += "ch,fr\n2\nch,fr\n1\n";
  script += "ex\nn\n";
  killAtRandomMoments("kill_chfr", readFile(dir / "e.kel"), script, 12, [&](const ElementFile& f) {
    if (f.nel != start.nel || (f.freq != 1.0f && f.freq != 2.0f) || f.elements.size() < start.elements.size())
      return false;
    for (int i = 0; i < f.nel; ++i) {
      Record want = start.elements[static_cast<size_t>(i)];
      want.X *= f.freq;  // 2 and 1/2 are exact scale factors
      want.Y *= f.freq;
      want.Z *= f.freq;
      if (!same(f.elements[static_cast<size_t>(i)], want)) return false;
    }
    return true;
  });
}

// Element 1 removed again and again: the file holds the starting elements from
// some element on, in order, each once.
TEST(KillSafety, RemovalsLoseAndDoubleNothing) {
  fs::path dir = freshDirectory("kill_remove_start");
  const ElementFile start = buildFile(dir, 1, 101);
  std::string script = "0\ne.kel\n1\nn\n";
  for (int i = 0; i < 60; ++i) script += "ad,el,-1\n1\n";
  script += "ex\nn\n";
  killAtRandomMoments("kill_remove", readFile(dir / "e.kel"), script, 12, [&](const ElementFile& f) {
    const int removed = start.nel - f.nel;
    if (removed < 0 || removed > 60 || f.freq != 1.0f || f.elements.size() < static_cast<size_t>(f.nel)) return false;
    for (int i = 0; i < f.nel; ++i)
      if (!same(f.elements[static_cast<size_t>(i)], start.elements[static_cast<size_t>(i + removed)])) return false;
    return true;
  });
}

// Batches generated and merged one after another: the file holds some number
// of whole batches, each element as the uninterrupted run made it.
TEST(KillSafety, GenerationsAndMergesAddWholeBatches) {
  fs::path dir = freshDirectory("kill_merge_start");
  const ElementFile start = buildFile(dir, 1, 31);
  const std::string startBytes = readFile(dir / "e.kel");
  std::string script = "0\ne.kel\n1\nn\n";
  for (int i = 0; i < 12; ++i) script += rectangularBatch(51);
  script += "ex\nn\n";
  // The uninterrupted run, once, for the elements it makes.
  writeFile(dir / "keyboard.txt", script);
  ASSERT_TRUE(WIFEXITED(waitFor(startKaldo(dir, dir / "keyboard.txt"))));
  const ElementFile whole = decode(readFile(dir / "e.kel"));
  ASSERT_EQ(whole.nel, start.nel + 12 * 2601);
  killAtRandomMoments("kill_merge", startBytes, script, 20, [&](const ElementFile& f) {
    const int added = f.nel - start.nel;
    if (added < 0 || added % 2601 != 0 || f.freq != 1.0f || f.elements.size() < static_cast<size_t>(f.nel))
      return false;
    for (int i = 0; i < f.nel; ++i)
      if (!same(f.elements[static_cast<size_t>(i)], whole.elements[static_cast<size_t>(i)])) return false;
    return true;
  });
}

// A write that passes the file-size limit part-way through a record: the run
// stops with the error and the file, and the file ends on a whole record that
// its header counts.
TEST(WriteFailure, APartRecordIsCutOffAndTheErrorNamed) {
  fs::path dir = freshDirectory("fsize");
  std::string kb = "0\nn.kel\n1\ny\n1\nad,el,50\n";
  for (int i = 0; i < 50; ++i) kb += "1 2 3\n0 0\n0 0 0\n";
  kb += "ex\nn\n";
  writeFile(dir / "keyboard.txt", kb);
  int status = waitFor(startKaldo(dir, dir / "keyboard.txt", 2048));
  ASSERT_TRUE(WIFEXITED(status)) << "stopped by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string errors = readFile(dir / "errors.txt");
  EXPECT_NE(errors.find("the element file \"n.kel\": cannot write record 31 (File too large)"), std::string::npos)
      << errors;
  const std::string bytes = readFile(dir / "n.kel");
  EXPECT_EQ(bytes.size(), 30u * 68u);
  EXPECT_EQ(decode(bytes).nel, 29);
  std::string console;
  EXPECT_EQ(runHere(dir, "0\nn.kel\n1\nn\nli,29\nex\nn\n", &console), 0) << console;
}

// A rewrite that cannot be written whole leaves the old file as it was, and no
// new file beside it.
TEST(WriteFailure, AFailedRewriteLeavesTheOldFile) {
  fs::path dir = freshDirectory("fsize_chfr");
  std::string kb = "0\ne.kel\n1\ny\n1\nad,el,40\n";
  for (int i = 0; i < 40; ++i) kb += std::to_string(i) + " 2 3\n0 0\n0 0 0\n";
  kb += "ex\nn\n";
  ASSERT_EQ(runHere(dir, kb), 0);
  const std::string before = readFile(dir / "e.kel");  // 41 records: past the limit below
  for (const char* change : {"ch,fr\n2\n", "ad,el,-3\n1\n", "ed,am,gr,1,40\n-3\n"}) {
    writeFile(dir / "keyboard.txt", std::string("0\ne.kel\n1\nn\n") + change + "ex\nn\n");
    int status = waitFor(startKaldo(dir, dir / "keyboard.txt", 2048));
    ASSERT_TRUE(WIFEXITED(status)) << change;
    EXPECT_EQ(WEXITSTATUS(status), 2) << change;
    // The message names the new file it could not write, and says the element
    // file is as it was.
    const std::string errors = readFile(dir / "errors.txt");
    EXPECT_NE(errors.find("the file \".e.kel.kaldo-"), std::string::npos) << change << errors;
    EXPECT_NE(errors.find("cannot write record 31 (File too large); this new file is removed, and the element file "
                          "\"e.kel\" is as it was"),
              std::string::npos)
        << change << errors;
    EXPECT_EQ(readFile(dir / "e.kel"), before) << change;
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().filename().string().find(".e.kel") == 0;
    EXPECT_EQ(files, 0) << change << ": a new file was left beside the element file";
  }
}

// A single-feed copy that cannot be written whole (here the file-size limit
// stops it part-way) leaves the file it was to replace as it was, and no new
// file beside it.
TEST(WriteFailure, AFailedSingleFeedCopyLeavesTheOldFile) {
  fs::path dir = freshDirectory("fsize_sife");
  std::string kb = "0\ne.kel\n1\ny\n1\nad,el,40\n";
  for (int i = 0; i < 40; ++i) kb += std::to_string(i) + " 2 3\n0 0\n0 0 0\n";
  kb += "ex\nn\n";
  ASSERT_EQ(runHere(dir, kb), 0);
  kb = "0\ncopy.kel\n1\ny\n2\nad,el,40\n";
  for (int i = 0; i < 40; ++i) kb += "5 5 5\n-3 10\n0 0 0\n";
  ASSERT_EQ(runHere(dir, kb + "ex\nn\n"), 0);
  const std::string before = readFile(dir / "copy.kel");  // 41 records: past the limit below
  writeFile(dir / "keyboard.txt", "0\ne.kel\n1\nn\nsi,fe,3\ncopy.kel\nex\nn\n");
  int status = waitFor(startKaldo(dir, dir / "keyboard.txt", 2048));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string errors = readFile(dir / "errors.txt");
  EXPECT_NE(errors.find("the file \".copy.kel.kaldo-"), std::string::npos) << errors;
  EXPECT_NE(errors.find("(File too large); this new file is removed, and the single-feed copy \"copy.kel\" is as it was"),
            std::string::npos)
      << errors;
  EXPECT_EQ(readFile(dir / "copy.kel"), before);
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().filename().string().rfind(".copy.kel", 0), 0u);
}

}  // namespace
