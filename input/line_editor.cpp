#include "input/line_editor.hpp"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#ifdef KALDO_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace kaldo {

#ifdef KALDO_HAVE_LIBEDIT
namespace {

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
    rl_initialize();
    // CTRL D, CTRL S and CTRL T are commands of kaldo's title editor: they go
    // into the line as they are typed.
    rl_bind_key(4, rl_insert);
    rl_bind_key(19, rl_insert);
    rl_bind_key(20, rl_insert);
    using_history();
    stifle_history(1000);
    const char* home = std::getenv("HOME");
    if (home && *home) {
      path_ = std::string(home) + "/.kaldo_history";
      read_history(path_.c_str());
    }
  }
  ~EditLine() override {
    if (!path_.empty()) write_history(path_.c_str());
    if (haveSaved_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  bool readLine(const std::string& prompt, std::string& line) override {
    char* s = readline(prompt.c_str());
    if (!s) return false;
    line = s;
    std::free(s);
    if (!line.empty()) add_history(line.c_str());
    return true;
  }

 private:
  std::string path_;
  termios saved_{};
  bool haveSaved_ = false;
};

}  // namespace

std::unique_ptr<LineEditor> terminalLineEditor() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return nullptr;
  return std::make_unique<EditLine>();
}
#else
std::unique_ptr<LineEditor> terminalLineEditor() { return nullptr; }
#endif

}  // namespace kaldo
