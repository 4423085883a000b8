// One run per file, kaldo's own files that are what they seem, and what runs
// that were stopped leave behind: whole kaldo processes side by side.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::testing::decodeRecords;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;
using kaldo::testing::runProgram;
using kaldo::testing::TypedLines;
using kaldo::testing::writeFile;

namespace {

// A kaldo process in dir whose keyboard is fed line by line through a pipe;
// its console goes to dir/NAME.out and its errors to dir/NAME.err.
class LiveRun {
 public:
  LiveRun(const fs::path& dir, const std::string& name) : out_(dir / (name + ".out")), err_(dir / (name + ".err")) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[0], 0);
      ::close(fds[0]);
      ::close(fds[1]);
      int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(120);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execl(KALDO_BINARY, KALDO_BINARY, static_cast<char*>(nullptr));
      ::_exit(122);
    }
    ::close(fds[0]);
    keyboard_ = fds[1];
  }
  ~LiveRun() {
    if (pid_ > 0 && !finished_) {
      ::kill(pid_, SIGKILL);
      finish();
    }
  }
  pid_t pid() const { return pid_; }
  void type(const std::string& lines) const {
    ASSERT_EQ(::write(keyboard_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }
  // Waits until the console shows text; false after 30 s without it.
  bool shows(const std::string& text) const {
    for (int i = 0; i < 3000; ++i) {
      if (readFile(out_).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string errors() const { return readFile(err_); }
  // Closes the keyboard and waits for the end: the exit status.
  int finish() {
    if (keyboard_ >= 0) ::close(keyboard_);
    keyboard_ = -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    finished_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  int keyboard_ = -1;
  bool finished_ = false;
};

int runHere(const fs::path& dir, const std::string& keyboard, std::string* console = nullptr) {
  std::istringstream kb(keyboard);
  std::ostringstream con, err;
  const int status = kaldo::runKaldo(kb, con, err, dir);
  if (console) *console = con.str() + err.str();
  return status;
}

// Makes NAME.kel at 1 GHz with elements at x = 1, 2, ..., n inches.
void makeFile(const fs::path& dir, const std::string& name, int n) {
  std::string kb = "0\n" + name + "\n1\ny\n1\nad,el," + std::to_string(n) + "\n";
  for (int i = 1; i <= n; ++i) kb += std::to_string(i) + " 0 0\n0 0\n0 0 0\n";
  ASSERT_EQ(runHere(dir, kb + "ex\nn\n"), 0);
}

std::string pidText(pid_t pid) { return "(process " + std::to_string(pid) + ")"; }

// Two runs in one directory would share its listing and scratch files: the
// second stops before it writes anything, naming the first, which goes on
// as if alone (its listing is not emptied, its batch is its own).
TEST(OneRunPerFile, ASecondRunInTheSameDirectoryStopsAtOnce) {
  const fs::path dir = freshDirectory("lock-dir");
  makeFile(dir, "a.kel", 1);
  makeFile(dir, "b.kel", 1);
  LiveRun first(dir, "first");
  first.type("0\na.kel\n1\nn\n??,pr\nad,ci,4\n0 0\n10\n0\n");
  ASSERT_TRUE(first.shows(" move: "));
  const std::string listing = readFile(dir / "kaldo.out");
  ASSERT_NE(listing.find("Directive Array File"), std::string::npos);
  const std::string bBefore = readFile(dir / "b.kel");

  writeFile(dir / "second.txt", "0\nb.kel\n1\nn\nad,ci,4\n0 0\n99\n0\nex\n0\nex\nn\n");
  const auto second = runProgram(KALDO_BINARY, dir, {}, dir / "second.txt");
  EXPECT_EQ(second.status, 2);
  EXPECT_NE(second.err.find("another kaldo run " + pidText(first.pid())), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("run kaldo in another directory"), std::string::npos) << second.err;
  EXPECT_EQ(second.out.find("Enter"), std::string::npos) << "it asked something: " << second.out;
  EXPECT_EQ(readFile(dir / "kaldo.out"), listing);
  EXPECT_EQ(readFile(dir / "b.kel"), bBefore);

  first.type("ex\n0\nex\nn\n");
  EXPECT_EQ(first.finish(), 0) << first.errors();
  std::string console;
  runHere(dir, "0\na.kel\n1\nn\nli,fi\nex\nn\n", &console);
  EXPECT_NE(console.find("   10.000     0.000"), std::string::npos) << "a.kel holds another batch:\n" << console;
}

// The element file is one run's for as long as it is open, whatever directory
// the other run works in and whatever name it gives the file (a symbolic
// link), and also after the first run has rewritten it (ch,fr puts a new file
// in its place).  A replay stops before it changes anything.
TEST(OneRunPerFile, AnElementFileInUseIsRefusedToAReplay) {
  const fs::path a = freshDirectory("lock-file-a"), b = freshDirectory("lock-file-b");
  makeFile(a, "e.kel", 2);
  fs::create_symlink(a / "e.kel", b / "link.kel");
  LiveRun first(a, "first");
  first.type("0\ne.kel\n1\nn\n");
  ASSERT_TRUE(first.shows(" kaldo: "));
  for (const bool rewritten : {false, true}) {
    if (rewritten) {
      first.type("ch,fr\n2\nli,1\n");
      ASSERT_TRUE(first.shows("Element No:"));
    }
    const std::string before = readFile(a / "e.kel");
    for (const std::string& name : {(a / "e.kel").string(), std::string("link.kel")}) {
      writeFile(b / "replay.txt", "0\n" + name + "\n1\nn\nad,el,1\n9 9 9\n0 0\n0 0 0\nex\nn\n");
      const auto second = runProgram(KALDO_BINARY, b, {}, b / "replay.txt");
      EXPECT_EQ(second.status, 2) << name;
      EXPECT_NE(second.err.find("another kaldo run " + pidText(first.pid()) + " is using it"), std::string::npos)
          << name << ": " << second.err;
      EXPECT_EQ(second.out.find("Number of Elements"), std::string::npos) << name;
      EXPECT_EQ(readFile(a / "e.kel"), before) << name;
    }
  }
  first.type("ex\nn\n");
  EXPECT_EQ(first.finish(), 0) << first.errors();
  // Once the first run is done the file is free again.
  const auto later = runProgram(KALDO_BINARY, b, {}, b / "replay.txt");
  EXPECT_EQ(later.status, 0) << later.err;
}

// A person at a terminal is told which run has the file and asked for
// another name.
TEST(OneRunPerFile, APersonIsAskedForAnotherName) {
  const fs::path a = freshDirectory("lock-person-a"), b = freshDirectory("lock-person-b");
  makeFile(a, "e.kel", 1);
  LiveRun first(a, "first");
  first.type("0\ne.kel\n1\nn\n");
  ASSERT_TRUE(first.shows(" kaldo: "));
  fs::create_symlink(a / "e.kel", b / "link.kel");  // the file name is at most 51 characters
  TypedLines person({"0", "link.kel", "1", "n", "mine.kel", "1", "y", "1", "ex", "n"});
  std::istringstream none;
  std::ostringstream con, err;
  EXPECT_EQ(kaldo::runKaldo(none, con, err, b, &person), 0) << err.str();
  EXPECT_NE(con.str().find("another kaldo run " + pidText(first.pid()) + " is using it; give another name"),
            std::string::npos)
      << con.str();
  EXPECT_TRUE(fs::exists(b / "mine.kel"));
  first.type("ex\nn\n");
  EXPECT_EQ(first.finish(), 0);
}

// kaldo's own files are written only when they are files of its own: a
// listing or scratch name that is a link, has another name, or is no regular
// file stops the run at once, and the file it leads to is left as it was.
TEST(OwnFiles, ALinkOrOtherFileUnderAnOwnNameIsRefused) {
  struct Case {
    const char* own;
    const char* what;  // symlink, hardlink, dir, fifo
    const char* says;
  };
  const Case cases[] = {
      {"kaldo.out", "symlink", "the listing file \"kaldo.out\": cannot open it (it is a symbolic link)"},
      {"kaldo.out", "hardlink", "the listing file \"kaldo.out\": cannot open it (it has another name (a hard link))"},
      {"kaldo.out", "dir", "the listing file \"kaldo.out\": cannot open it (Is a directory)"},
      {"kaldo.out", "fifo",
       "the listing file \"kaldo.out\": cannot open it (it is a FIFO or a device with nothing at its other end)"},
      {"kaldo.ttp", "symlink", "the scratch file \"kaldo.ttp\": cannot use it (it is a symbolic link)"},
      {"kaldo.tmp", "hardlink", "the scratch file \"kaldo.tmp\": cannot use it (it has another name (a hard link))"},
      {"KALDOT", "dir", "the scratch file \"KALDOT\": cannot use it (it is a directory)"},
      {"KALDOT", "fifo", "the scratch file \"KALDOT\": cannot use it (it is a FIFO)"},
  };
  for (const Case& k : cases) {
    const fs::path dir = freshDirectory("own-files");
    makeFile(dir, "victim.kel", 3);
    fs::remove(dir / "kaldo.out");
    const std::string before = readFile(dir / "victim.kel");
    const std::string what = k.what;
    if (what == "symlink") fs::create_symlink("victim.kel", dir / k.own);
    if (what == "hardlink") fs::create_hard_link(dir / "victim.kel", dir / k.own);
    if (what == "dir") fs::create_directory(dir / k.own);
    if (what == "fifo") {
      ASSERT_EQ(::mkfifo((dir / k.own).c_str(), 0644), 0);
    }
    writeFile(dir / "keyboard.txt", "0\nother.kel\n1\ny\n1\nad,ci,4\n0 0\n9\n0\nex\n0\nex\nn\n");
    const auto run = runProgram("timeout", dir, {"20", KALDO_BINARY}, dir / "keyboard.txt");
    EXPECT_EQ(run.status, 2) << k.own << " " << what;
    EXPECT_NE(run.err.find(k.says), std::string::npos) << k.own << " " << what << ": " << run.err;
    EXPECT_EQ(readFile(dir / "victim.kel"), before) << k.own << " " << what;
    EXPECT_FALSE(fs::exists(dir / "other.kel")) << k.own << " " << what;
  }
}

// A kill while a new file's frequency is asked leaves no file, so the same
// run can be made again; the file appears only with its header.
TEST(KillsPartTwo, ANewFileAppearsOnlyWithItsHeader) {
  const fs::path dir = freshDirectory("kill-new");
  LiveRun run(dir, "run");
  run.type("0\nn.kel\n1\ny\n");
  ASSERT_TRUE(run.shows(" Enter Frequency (GHz) "));
  EXPECT_FALSE(fs::exists(dir / "n.kel"));
  ::kill(run.pid(), SIGKILL);
  run.finish();
  EXPECT_FALSE(fs::exists(dir / "n.kel"));
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_NE(e.path().filename().string().rfind(".n.kel", 0), 0u) << e.path();
  }
  LiveRun again(dir, "again");
  again.type("0\nn.kel\n1\ny\n10\n");
  ASSERT_TRUE(again.shows(" kaldo: "));
  EXPECT_EQ(decodeRecords(dir / "n.kel"), "header 0 10");
  again.type("ex\nn\n");
  EXPECT_EQ(again.finish(), 0) << again.errors();
}

// What stopped runs leave beside an element file is tidied when it is next
// opened: the part of a record a kill cut short at its end is cut off, and a
// rewrite's unfinished new file whose run is gone is removed, each with a
// note.  A new file that a live run is still writing stays.
TEST(KillsPartTwo, WhatAStoppedRunLeftIsTidiedAtTheNextOpen) {
  const fs::path dir = freshDirectory("tidy");
  makeFile(dir, "e.kel", 3);
  const std::string whole = readFile(dir / "e.kel");
  writeFile(dir / "e.kel", whole + std::string(40, '\x7f'));
  writeFile(dir / ".e.kel.kaldo-Stale1", whole);
  writeFile(dir / ".e.kel.kaldo-Live02", whole);
  writeFile(dir / ".e.kel.kaldo-toolong", whole);  // not a name a rewrite gives
  const int live = ::open((dir / ".e.kel.kaldo-Live02").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  pid_t holder = ::fork();  // holds the lock as the run writing it would
  if (holder == 0) {
    ::pause();
    ::_exit(0);
  }
  ::close(live);
  std::string console;
  EXPECT_EQ(runHere(dir, "0\ne.kel\n1\nn\nli,3\nex\nn\n", &console), 0) << console;
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_NE(console.find(" e.kel ended in 40 bytes of a record that a stopped run left unfinished: they are cut off"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find(" Removed .e.kel.kaldo-Stale1, an unfinished rewrite of e.kel that a stopped run left"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("Element No:      3"), std::string::npos) << console;
  EXPECT_EQ(readFile(dir / "e.kel"), whole);
  EXPECT_FALSE(fs::exists(dir / ".e.kel.kaldo-Stale1"));
  EXPECT_TRUE(fs::exists(dir / ".e.kel.kaldo-Live02"));
  EXPECT_TRUE(fs::exists(dir / ".e.kel.kaldo-toolong"));
}

// A record holding a NaN or an infinity is refused when the file is opened,
// by its element number, and the file is left as it is.
TEST(ElementRecords, ANonFiniteRecordIsRefusedAtOpen) {
  const fs::path dir = freshDirectory("nonfinite");
  makeFile(dir, "e.kel", 3);
  std::string bytes = readFile(dir / "e.kel");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(bytes.data() + 2 * 68 + 4, &nan, 4);  // element 2's Y
  writeFile(dir / "e.kel", bytes);
  std::string console;
  EXPECT_EQ(runHere(dir, "0\ne.kel\n1\nn\nch,fr\n2\nex\nn\n", &console), 2);
  EXPECT_NE(console.find("cannot use the element file \"e.kel\": element 2 (record 3) holds a NaN or an infinity"),
            std::string::npos)
      << console;
  EXPECT_EQ(readFile(dir / "e.kel"), bytes);
}

}  // namespace

namespace {

// An owner and a group the file can be given other than the process's own:
// nobody's as root, otherwise one of the process's other groups; false when
// there is none.
bool otherOwnership(uid_t& uid, gid_t& gid) {
  if (::geteuid() == 0) {
    uid = 65534;
    gid = 65534;
    return true;
  }
  gid_t groups[64];
  const int n = ::getgroups(64, groups);
  for (int i = 0; i < n; ++i) {
    if (groups[i] != ::getegid()) {
      uid = ::geteuid();
      gid = groups[i];
      return true;
    }
  }
  return false;
}

struct stat statOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st;
}

// A rewrite of the element file (ch,fr, a removal, a group edit) and a
// single-feed copy over an existing file keep that file's owner, group and
// mode, as cp -p would; a new copy gets the mode of any new file.
TEST(Ownership, RewritesKeepTheOwnerGroupAndMode) {
  uid_t uid = 0;
  gid_t gid = 0;
  const bool other = otherOwnership(uid, gid);
  const fs::path dir = freshDirectory("ownership");
  makeFile(dir, "e.kel", 4);
  makeFile(dir, "old.kel", 2);
  for (const char* change : {"ch,fr\n2\n", "ad,el,-1\n2\n", "ed,am,gr,1,3\n-3\n", "si,fe,2\nold.kel\n"}) {
    const std::string target = std::string(change).rfind("si,fe", 0) == 0 ? "old.kel" : "e.kel";
    ASSERT_EQ(::chmod((dir / target).c_str(), 0640), 0);
    if (other) {
      ASSERT_EQ(::chown((dir / target).c_str(), uid, gid), 0);
    }
    std::string console;
    EXPECT_EQ(runHere(dir, std::string("0\ne.kel\n1\nn\n") + change + "ex\nn\n", &console), 0) << console;
    const struct stat st = statOf(dir / target);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << change;
    if (other) {
      EXPECT_EQ(st.st_uid, uid) << change;
      EXPECT_EQ(st.st_gid, gid) << change;
    }
  }
  EXPECT_EQ(runHere(dir, "0\ne.kel\n1\nn\nsi,fe,1\nnew.kel\nex\nn\n"), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(statOf(dir / "new.kel").st_mode & 07777, 0666u & ~mask);
  if (!other) GTEST_SKIP() << "no other owner or group to give a file: only the mode was checked";
}

// si,fe over a file that another run has open is refused: that run keeps its
// file.
TEST(OneRunPerFile, ACopyOverAFileInUseIsRefused) {
  const fs::path dir = freshDirectory("lock-copy");
  const fs::path other = freshDirectory("lock-copy-other");
  makeFile(dir, "e.kel", 2);
  makeFile(other, "busy.kel", 5);
  LiveRun first(other, "first");
  first.type("0\nbusy.kel\n1\nn\n");
  ASSERT_TRUE(first.shows(" kaldo: "));
  const std::string before = readFile(other / "busy.kel");
  fs::create_symlink(other / "busy.kel", dir / "busy.kel");
  std::string console;
  EXPECT_EQ(runHere(dir, "0\ne.kel\n1\nn\nsi,fe,1\nbusy.kel\nex\nn\n", &console), 0) << console;
  EXPECT_NE(console.find(" busy.kel: another kaldo run " + pidText(first.pid()) + " is using it: nothing written"),
            std::string::npos)
      << console;
  EXPECT_EQ(readFile(other / "busy.kel"), before);
  first.type("ex\nn\n");
  EXPECT_EQ(first.finish(), 0);
}

}  // namespace

namespace {

// A console that cannot be written (a full disk; here /dev/full) fails the
// run with a message, however well its files went.
TEST(Console, AConsoleThatCannotBeWrittenFailsTheRun) {
  const fs::path dir = freshDirectory("console-full");
  writeFile(dir / "keyboard.txt", "0\ne.kel\n1\ny\n1\nli,fi\nex\nn\n");
  const std::string command = "cd " + kaldo::testing::quote(dir.string()) + " && " + KALDO_BINARY +
                              " < keyboard.txt > /dev/full 2> errors.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_NE(readFile(dir / "errors.txt").find("kaldo: cannot write the console output"), std::string::npos)
      << readFile(dir / "errors.txt");
  EXPECT_EQ(decodeRecords(dir / "e.kel"), "header 0 1");
}

}  // namespace
