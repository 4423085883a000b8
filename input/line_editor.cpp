#include "input/line_editor.hpp"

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
