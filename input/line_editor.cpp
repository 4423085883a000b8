#include "input/line_editor.hpp"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

#include "input/interrupt.hpp"

#ifdef KALDO_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace kaldo {

namespace {

#ifdef KALDO_HAVE_LIBEDIT

// Lines kept per history.
constexpr size_t HISTORY_LINES = 1000;

// The editor's keys come through here, so that a stop signal ends the wait
// for the next key.
int keyFromTerminal(FILE*) { return readStandardInputByte(); }

class EditLine : public LineEditor {
 public:
  EditLine() {
    // CTRL S must reach kaldo instead of pausing the terminal's output.
    if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
      haveSaved_ = true;
      termios t = saved_;
      t.c_iflag &= ~static_cast<tcflag_t>(IXON);
      ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    // The stop signals are kaldo's own (the editor would send them on to
    // the whole process group); keys are read by keyFromTerminal.
    rl_catch_signals = 0;
    rl_getc_function = keyFromTerminal;
    rl_initialize();
    // CTRL S and CTRL T are commands of kaldo's title editor, and a tab is
    // part of a token: they go into the line as they are typed.  CTRL D does
    // too in the title editor; elsewhere it ends the input on an empty line.
    rl_bind_key(19, rl_insert);
    rl_bind_key(20, rl_insert);
    rl_bind_key('\t', rl_insert);
    using_history();
    stifle_history(static_cast<int>(HISTORY_LINES));
    const char* home = std::getenv("HOME");
    if (home && *home) {
      path_ = std::string(home) + "/.kaldo_history";
      read_history(path_.c_str());
      if (HIST_ENTRY** list = history_list())
        for (int i = 0; list[i]; ++i) remember(LineKind::Directive, list[i]->line);
    }
    clear_history();
  }
  ~EditLine() override {
    if (!path_.empty()) {
      load(LineKind::Directive);
      write_history(path_.c_str());
    }
    if (haveSaved_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  bool readLine(const std::string& prompt, std::string& line, LineKind kind) override {
    load(kind);
    if (kind != bound_) {
      rl_parse_and_bind(kind == LineKind::TitleEdit ? "bind ^D ed-insert" : "bind ^D em-delete-or-list");
      bound_ = kind;
    }
    char* s = readline(prompt.c_str());
    if (!s) return false;
    line = s;
    std::free(s);
    if (!line.empty()) {
      remember(kind, line);
      add_history(line.c_str());
    }
    return true;
  }

 private:
  std::deque<std::string>& history(LineKind kind) { return histories_[static_cast<size_t>(kind)]; }
  void remember(LineKind kind, const std::string& line) {
    auto& h = history(kind);
    h.push_back(line);
    if (h.size() > HISTORY_LINES) h.pop_front();
  }
  // Puts the history of this kind of line into the editor.
  void load(LineKind kind) {
    if (loaded_ && *loaded_ == kind) return;
    clear_history();
    for (const std::string& l : history(kind)) add_history(l.c_str());
    loaded_ = kind;
  }

  std::string path_;
  termios saved_{};
  bool haveSaved_ = false;
  std::array<std::deque<std::string>, 3> histories_;
  std::optional<LineKind> loaded_;  // the history the editor holds now
  LineKind bound_ = LineKind::TitleEdit;  // CTRL D is bound at the first read
};

#else

// Without libedit: the prompt, then the line as the terminal's own line
// discipline delivers it.
class PlainLine : public LineEditor {
 public:
  bool readLine(const std::string& prompt, std::string& line, LineKind) override {
    for (size_t at = 0; at < prompt.size();) {
      const ssize_t n = ::write(STDOUT_FILENO, prompt.data() + at, prompt.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    line.clear();
    while (true) {
      const int ch = readStandardInputByte();
      if (ch < 0) return !line.empty();
      if (ch == '\n') return true;
      line.push_back(static_cast<char>(ch));
    }
  }
};

#endif

}  // namespace

std::unique_ptr<LineEditor> terminalLineEditor() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return nullptr;
#ifdef KALDO_HAVE_LIBEDIT
  return std::make_unique<EditLine>();
#else
  return std::make_unique<PlainLine>();
#endif
}

}  // namespace kaldo
