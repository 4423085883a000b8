#pragma once
// kaldo run in a real terminal: a tmux pane on a private tmux server, with
// the keys a person would type and the screen a person would see.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/dialogue_harness.hpp"

namespace kaldo::testing::tty {

namespace fs = std::filesystem;

inline bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

using kaldo::testing::commandOutput;
using kaldo::testing::quote;

// One kaldo run in a tmux pane, on a tmux server of its own (named after this
// test process and the run, without any user configuration), so that runs in
// other worktrees, in parallel tests or one after another never meet.
// Everything the pane ever showed is kept (a long scroll-back), and each wait
// looks for one more appearance of its text than it has seen before, so that
// waits do not depend on what is still on the screen.
class Terminal {
 public:
  // args: the command line of kaldo, already quoted for the shell.
  Terminal(const fs::path& dir, const std::string& name, const std::string& args = "") : dir_(dir), name_(name) {
    static int serial = 0;
    socket_ = "kaldo-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const std::string run = "cd " + quote(dir_.string()) + " && HOME=" + quote(dir_.string()) + " " +
                            quote(KALDO_BINARY) + (args.empty() ? "" : " " + args) + "; echo EXIT=$?; sleep 60";
    started_ = std::system(tmux("start-server \\; set-option -g history-limit 100000 \\; new-session -d -s " +
                                name_ + " -x 120 -y 50 " + quote(run))
                               .c_str()) == 0;
    if (started_) {
      socketPath_ = commandOutput(tmux("display-message -p '#{socket_path}'"));
      while (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
    }
  }
  // Ends the server and takes its socket away with it.
  ~Terminal() {
    std::system(tmux("kill-server 2>/dev/null").c_str());
    std::error_code ec;
    if (!socketPath_.empty()) fs::remove(socketPath_, ec);
  }
  bool started() const { return started_; }
  // Sends tmux key names (Up, BSpace, C-d, ...).
  void keys(const std::string& k) {
    std::system(tmux("send-keys -t " + name_ + " " + k).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Types the text as it is, then Enter.
  void type(const std::string& text) {
    if (!text.empty()) std::system(tmux("send-keys -l -t " + name_ + " -- " + quote(text)).c_str());
    keys("Enter");
  }
  // Everything the pane has shown, wrapped lines joined.
  std::string screen() { return commandOutput(tmux("capture-pane -p -J -S - -t " + name_)); }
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
  // Waits until the last line shown, without its trailing blanks, is the text.
  bool waitForLastLine(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      std::string s = screen();
      while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
      const size_t nl = s.rfind('\n');
      if (s.substr(nl == std::string::npos ? 0 : nl + 1) == text) return true;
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
  std::string tmux(const std::string& args) const { return "tmux -L " + socket_ + " -f /dev/null " + args; }

  fs::path dir_;
  std::string name_;
  std::string socket_;
  std::string socketPath_;
  bool started_ = false;
  std::map<std::string, int> seen_;
};

// One question and the line typed when it shows.
struct Step {
  const char* prompt;
  const char* typed;
};

// Types each answer once its prompt shows; the name of the first step that did
// not come, or empty.
inline std::string play(Terminal& t, const std::vector<Step>& steps) {
  for (const Step& s : steps)
    if (!t.answer(s.prompt, s.typed)) return s.prompt;
  return {};
}

// The start of a run at the keyboard that makes the element file e.kel at 1 GHz.
inline const std::vector<Step> kNewFile = {
    {"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "e.kel"}, {"Enter units", "1"},
    {"New File?", "y"}, {"Enter Frequency (GHz)", "1"},
};

inline std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A filled-ring array of three rings on the circular Taylor law, up to the
// plot of its method, and the axes of that plot.
inline const std::vector<Step> kRingsToTheirPlot = {{" kaldo:", "ad,ri,1"},
                                                    {"Enter Ampl (dB), Phase", "0 0"},
                                                    {"Enter Initial, Final Radius", "0 3"},
                                                    {"Enter Start Rotation Angle", "0"},
                                                    {"Enter number of rings", "3"},
                                                    {"Enter spacing between elements", "1"},
                                                    {"Enter phi symmetry", "2"},
                                                    {"Enter spacing: 1 uniform", "2"},
                                                    {"Enter Sidelobe Level (dB)", "25"},
                                                    {"Enter Number of First Unchanged Zero", "3"},
                                                    {"Adjust for non-uniform", "no"},
                                                    {"Generate plot of method?", "yes"}};
inline const std::vector<Step> kRingPlotAxes = {{"Enter X axis: start", "0 3 0.5"},
                                                {"Enter Y axis: start", "0 0.7 0.1"}};

// Makes an element file of n elements by a piped run.
inline void makeElementFile(const fs::path& dir, const std::string& name, int n) {
  std::string lines = "0\n" + name + "\n1\ny\n1\n";
  if (n > 0) lines += "ad,el," + std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) lines += std::to_string(i) + " 0 0\n0 0\n0 0 0\n";
  lines += "ex\nn\n";
  kaldo::testing::writeFile(dir / "lines", lines);
  ASSERT_EQ(std::system(("cd " + quote(dir.string()) + " && " + quote(KALDO_BINARY) + " <lines >/dev/null").c_str()),
            0);
  fs::remove(dir / "lines");
}

}  // namespace kaldo::testing::tty
