// kaldo at a real terminal (run inside tmux where tmux is installed): a
// directive is typed, recalled with the up-arrow, edited and carried out; the
// history is kept between runs in the home directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <unistd.h>

#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;

bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string shell(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The text in single quotes for the shell.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// tmux on a server of this test process alone (no user configuration), so
// that test runs in other worktrees or in parallel never share sessions.
std::string tmux(const std::string& args) {
  return "tmux -L kaldo-test-" + std::to_string(::getpid()) + " -f /dev/null " + args;
}

// One kaldo run in a tmux pane.  Everything the pane ever showed is kept (a
// long scroll-back), and each wait looks for one more appearance of its text
// than it has seen before, so that waits do not depend on what is still on
// the screen.
class Terminal {
 public:
  Terminal(const fs::path& dir, const std::string& name) : dir_(dir) {
    static int serial = 0;
    name_ = name + "-" + std::to_string(++serial);
    const std::string run = "cd " + quoted(dir_.string()) + " && HOME=" + quoted(dir_.string()) + " " +
                            quoted(KALDO_BINARY) + "; echo EXIT=$?; sleep 60";
    started_ = std::system(tmux("start-server \\; set-option -g history-limit 100000 \\; new-session -d -s " +
                                name_ + " -x 120 -y 50 " + quoted(run))
                               .c_str()) == 0;
  }
  ~Terminal() { std::system(tmux("kill-session -t " + name_ + " 2>/dev/null").c_str()); }
  bool started() const { return started_; }
  // Sends tmux key names (Up, BSpace, C-d, ...).
  void keys(const std::string& k) {
    std::system(tmux("send-keys -t " + name_ + " " + k).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Types the text as it is, then Enter.
  void type(const std::string& text) {
    if (!text.empty()) std::system(tmux("send-keys -l -t " + name_ + " " + quoted(text)).c_str());
    keys("Enter");
  }
  // Everything the pane has shown, wrapped lines joined.
  std::string screen() { return shell(tmux("capture-pane -p -J -S - -t " + name_)); }
  // Waits (up to 30 s, for loaded machines and sanitizer builds) until the
  // text appears once more than it had at the last wait for it.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      std::string s = screen();
      int n = 0;
      for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
      if (n > seen_[text]) {
        seen_[text] = n;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Types the answer once the prompt shows once more.
  bool answer(const std::string& prompt, const std::string& text) {
    if (!waitFor(prompt)) return false;
    type(text);
    return true;
  }

 private:
  fs::path dir_;
  std::string name_;
  bool started_ = false;
  std::map<std::string, int> seen_;
};

TEST(Terminal, UpArrowRecallsAndEditsADirective) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = kaldo::testing::freshDirectory("tty");
  {
    Terminal t(dir, "first");
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.answer("Enter input 0 keyboard, 1 file", "0"));
    ASSERT_TRUE(t.answer("Enter File Name", "t.kel"));
    ASSERT_TRUE(t.answer("Enter units", "1"));
    ASSERT_TRUE(t.answer("New File?", "y"));
    ASSERT_TRUE(t.answer("Enter Frequency (GHz)", "1"));
    ASSERT_TRUE(t.answer(" kaldo:", "ad,el,1"));
    ASSERT_TRUE(t.answer("Enter Position X, Y, Z", "1 2 3"));
    ASSERT_TRUE(t.answer("Enter Ampl(dB), Phase", "0 0"));
    ASSERT_TRUE(t.answer("Enter Euler Angles", "0 0 0"));
    ASSERT_TRUE(t.answer(" kaldo:", "li,7"));  // clamped to the last element: element 1
    ASSERT_TRUE(t.waitFor("Element No:      1"));
    ASSERT_TRUE(t.waitFor(" kaldo:"));
    t.keys("Up");      // recalls li,7
    t.keys("BSpace");  // li,
    t.type("fi");      // li,fi: the whole file
    ASSERT_TRUE(t.waitFor(" kaldo:"));
    // CTRL D, CTRL S and CTRL T go into the line (the title editor's commands):
    // neither the end of the input nor a pause of the terminal.
    t.keys("x C-d C-s C-t Enter");
    ASSERT_TRUE(t.waitFor(" ??")) << t.screen();
    ASSERT_TRUE(t.answer(" kaldo:", "ex"));
    ASSERT_TRUE(t.answer("Another file?", "n"));
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    std::string s = t.screen();
    EXPECT_NE(s.find(" kaldo: li,fi"), std::string::npos) << s;
    EXPECT_NE(s.find("    1      1.000     2.000     3.000"), std::string::npos) << s;
  }
  std::string history = kaldo::testing::readFile(dir / ".kaldo_history");
  EXPECT_NE(history.find("li,7"), std::string::npos) << history;
  EXPECT_NE(history.find("li,fi"), std::string::npos) << history;
  EXPECT_NE(history.find("x\\^D\\^S\\^T"), std::string::npos) << history;  // stored escaped
  {
    // A second run starts with the history of the first.
    Terminal t(dir, "second");
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("Enter input 0 keyboard, 1 file"));
    t.keys("Up");  // the last line of the first run: its answer n
    EXPECT_TRUE(t.waitFor("Enter input 0 keyboard, 1 file n")) << t.screen();
    t.keys("BSpace");
    t.type("0");
    ASSERT_TRUE(t.answer("Enter File Name", "t.kel"));
    ASSERT_TRUE(t.answer("Enter units", "1"));
    ASSERT_TRUE(t.answer("New File?", "n"));
    ASSERT_TRUE(t.answer(" kaldo:", "ex"));
    ASSERT_TRUE(t.answer("Another file?", "n"));
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    EXPECT_NE(t.screen().find(" Number of Elements:      1"), std::string::npos);
  }
  fs::remove_all(dir);
}

// A person at the terminal is not asked for answers that a refused directive
// would throw away, and is asked a refused answer again (a replay reads on and
// then refuses, see the dialogue fixtures edit_past_end and
// ring_filled_replay_in_step).
TEST(Terminal, APersonIsAskedARefusedAnswerAgain) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = kaldo::testing::freshDirectory("tty-refused");
  {
    Terminal t(dir, "refused");
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.answer("Enter input 0 keyboard, 1 file", "0"));
    ASSERT_TRUE(t.answer("Enter File Name", "r.kel"));
    ASSERT_TRUE(t.answer("Enter units", "1"));
    ASSERT_TRUE(t.answer("New File?", "y"));
    ASSERT_TRUE(t.answer("Enter Frequency (GHz)", "1"));
    ASSERT_TRUE(t.answer(" kaldo:", "ad,el,1"));
    ASSERT_TRUE(t.answer("Enter Position X, Y, Z", "1 2 3"));
    ASSERT_TRUE(t.answer("Enter Ampl(dB), Phase", "0 0"));
    ASSERT_TRUE(t.answer("Enter Euler Angles", "0 0 0"));
    ASSERT_TRUE(t.answer(" kaldo:", "ed,am,5"));  // no element 5: refused at once
    ASSERT_TRUE(t.waitFor(" kaldo: ed,am,5\n ??\n kaldo:")) << t.screen();
    t.type("ad,ri,1");
    ASSERT_TRUE(t.answer("Enter Ampl (dB), Phase", "0 0"));
    ASSERT_TRUE(t.answer("Enter Initial, Final Radius", "0 1"));
    ASSERT_TRUE(t.answer("Enter Start Rotation Angle", "0"));
    ASSERT_TRUE(t.answer("Enter number of rings", "0"));
    ASSERT_TRUE(t.answer(" The number of rings must be 1 to 32767\n Enter number of rings", "1")) << t.screen();
    ASSERT_TRUE(t.answer("Enter spacing between elements in rings", "1"));
    ASSERT_TRUE(t.answer("Enter phi symmetry", "1"));
    ASSERT_TRUE(t.answer("Enter spacing: 1 uniform, 2 Uneven Taylor", "1"));
    ASSERT_TRUE(t.answer(" move:", "ex")) << t.screen();
    ASSERT_TRUE(t.answer("Enter Final New Z axis Rotation", "0"));
    ASSERT_TRUE(t.answer(" kaldo:", "ex"));
    ASSERT_TRUE(t.answer("Another file?", "n"));
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    const std::string s = t.screen();
    EXPECT_EQ(s.find("Enter New Amplitude"), std::string::npos) << s;
    EXPECT_EQ(s.find("No rings made"), std::string::npos) << s;
  }
  EXPECT_EQ(kaldo::testing::decodeRecords(dir / "r.kel").substr(0, 11), "header 4 1\n");  // 1 + a ring of 3
  fs::remove_all(dir);
}

}  // namespace
