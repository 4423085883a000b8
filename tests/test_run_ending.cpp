// What is on disk while kaldo waits and when it is stopped: a listing or a
// plot is in its file as soon as its directive ends, and a stop signal at a
// prompt ends the run as the end of its input does, with the exit status
// 128 + the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::testing::decodeRecords;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;
using kaldo::testing::writeFile;

namespace {

// Keyboard lines handed over one at a time; before line i goes to kaldo,
// beforeLine(i) runs, so that it sees the files as kaldo leaves them while it
// waits for that line.
class WatchedKeyboard : public std::streambuf {
 public:
  WatchedKeyboard(std::vector<std::string> lines, std::function<void(size_t)> beforeLine)
      : lines_(std::move(lines)), beforeLine_(std::move(beforeLine)) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (next_ >= lines_.size()) return traits_type::eof();
    beforeLine_(next_);
    current_ = lines_[next_++] + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::vector<std::string> lines_;
  std::function<void(size_t)> beforeLine_;
  std::string current_;
  size_t next_ = 0;
};

// The listing of li,fi,pr and ??,pr is in kaldo.out when the next directive
// is asked for, not only at the end of the run.
TEST(OnDisk, AListingIsInItsFileWhenItsDirectiveEnds) {
  fs::path dir = freshDirectory("ondisk-listing");
  const std::vector<std::string> lines = {"0", "l.kel", "1", "y", "1", "ad,el,1", "1 2 3", "0 0", "0 0 0",
                                          "li,fi,pr", "??,pr", "ex", "n"};
  std::map<size_t, std::string> seen;  // kaldo.out as it was before line i
  WatchedKeyboard keys(lines, [&](size_t i) { seen[i] = readFile(dir / "kaldo.out"); });
  std::istream keyboard(&keys);
  std::ostringstream console, errors;
  ASSERT_EQ(kaldo::runKaldo(keyboard, console, errors, dir), 0) << errors.str();
  const std::string listing = readFile(dir / "kaldo.out");
  EXPECT_NE(seen[10].find("    1      1.000     2.000     3.000"), std::string::npos) << seen[10];
  EXPECT_EQ(seen[11], listing);  // the help text too, before ex
  EXPECT_NE(listing.find(" 21. (ex) . . . . . . Exit kaldo"), std::string::npos) << listing;
  fs::remove_all(dir);
}

// The HP-GL plot of the ring-filled construction is whole in its file at the
// " move: " prompt that follows it.
TEST(OnDisk, APlotIsInItsFileWhenItsDirectiveEnds) {
  fs::path dir = freshDirectory("ondisk-plot");
  auto sections = kaldo::testing::parseFixture(
      readFile(fs::path(KALDO_FIXTURE_DIR) / "ring_filled_taylor_plot.dlg"));
  for (const auto& s : sections)
    if (s.kind == "file") writeFile(dir / s.name, s.text + "\n");
  const std::vector<std::string> lines = {"1", "answers", "ad,ri,1", "ex", "ex"};
  std::string atMove;
  WatchedKeyboard keys(lines, [&](size_t i) {
    if (i == 3) atMove = readFile(dir / "taylor.plt");
  });
  std::istream keyboard(&keys);
  std::ostringstream console, errors;
  ASSERT_EQ(kaldo::runKaldo(keyboard, console, errors, dir), 0) << errors.str();
  const std::string plot = readFile(dir / "taylor.plt");
  EXPECT_GT(plot.size(), 1000u);
  EXPECT_EQ(atMove, plot);
  fs::remove_all(dir);
}

// A kaldo program in dir, its keyboard and console on pipes.
class Program {
 public:
  explicit Program(const fs::path& dir) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(120);
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[0]);
      ::close(in[1]);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(KALDO_BINARY, KALDO_BINARY, static_cast<char*>(nullptr));
      ::_exit(122);
    }
    ::close(in[0]);
    ::close(out[1]);
    keyboard_ = in[1];
    console_ = out[0];
  }
  ~Program() {
    if (keyboard_ >= 0) ::close(keyboard_);
    if (console_ >= 0) ::close(console_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      waitForExit();
    }
  }
  bool started() const { return pid_ > 0; }
  void type(const std::string& lines) {
    for (size_t at = 0; at < lines.size();) {
      const ssize_t n = ::write(keyboard_, lines.data() + at, lines.size() - at);
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
  }
  // Reads the console until it has shown the text `times` times in all (up
  // to 30 s, for loaded machines and sanitizer builds).
  bool waitFor(const std::string& text, int times) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      int n = 0;
      for (size_t at = shown_.find(text); at != std::string::npos; at = shown_.find(text, at + 1)) ++n;
      if (n >= times) return true;
      char buf[4096];
      const ssize_t got = ::read(console_, buf, sizeof buf);
      if (got <= 0) return false;
      shown_.append(buf, static_cast<size_t>(got));
    }
    return false;
  }
  void signal(int sig) { ::kill(pid_, sig); }
  int waitForExit() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }
  const std::string& shown() const { return shown_; }

 private:
  pid_t pid_ = -1;
  int keyboard_ = -1, console_ = -1;
  bool reaped_ = false;
  std::string shown_;
};

// SIGINT, SIGTERM and SIGHUP at a prompt: the header counts what was added,
// the scratch files are removed (the batch at " move: " and the confinement's
// trial file with it), and the status is 128 + the signal.
TEST(Stop, ASignalAtAPromptEndsTheRunAsTheEndOfInput) {
  const std::string start = "0\ne.kel\n1\ny\n1\nad,el,1\n1 2 3\n0 0\n0 0 0\n";
  struct Case {
    int sig;
    const char* typed;   // after the start
    const char* prompt;  // shown before the signal
    int times;           // how often it has been shown by then
  };
  const Case cases[] = {
      {SIGINT, "", " kaldo: ", 2},
      {SIGTERM, "ad,ci,4\n0 0\n1\n0\n", " move: ", 1},
      {SIGHUP, "ad,ci,4\n0 0\n1\n0\nci\n", " Enter Normalizing Ellipse Radii", 1},
      {SIGTERM, "ad,el,1\n", " Enter Position X, Y, Z ", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(strsignal(k.sig)) + " at" + k.prompt);
    fs::path dir = freshDirectory("stop");
    Program p(dir);
    ASSERT_TRUE(p.started());
    p.type(start + k.typed);
    ASSERT_TRUE(p.waitFor(k.prompt, k.times)) << p.shown();
    p.signal(k.sig);
    const int status = p.waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + k.sig);
    EXPECT_EQ(decodeRecords(dir / "e.kel"),
              "header 1 1\n1: 0.5323447 1.0646894 1.5970341 1 0 0 0 0 1 0 0 0 1 0 0 0 1");
    for (const char* scratch : {"KALDOT", "kaldo.ttp", "kaldo.tmp"}) EXPECT_FALSE(fs::exists(dir / scratch)) << scratch;
    fs::remove_all(dir);
  }
}

}  // namespace
