#pragma once
// Line editing and history for answers typed at a terminal.  When the keyboard
// is not a terminal (a pipe, a file) none of this is used and every byte read
// and written stays exactly as it is.
#include <memory>
#include <string>

namespace kaldo {

// What a line typed at the terminal is for; each kind keeps a history of its
// own, so that the up arrow at " kaldo: " recalls directives, not answers.
enum class LineKind {
  Directive,  // a directive or move command
  Answer,     // the answer to a question
  TitleEdit   // a command line of the title editor: CTRL D, S and T go into it
};

class LineEditor {
 public:
  virtual ~LineEditor() = default;
  // Shows the prompt, reads one edited line; false at the end of the input
  // (CTRL D on an empty line, outside the title editor) and when a stop signal
  // comes while it waits.
  virtual bool readLine(const std::string& prompt, std::string& line, LineKind kind) = 0;
};

// A line editor for the process's own terminal, with the directives' history
// kept in ~/.kaldo_history between runs; null when standard input and output
// are not both terminals.  Built without libedit it reads plain lines.
std::unique_ptr<LineEditor> terminalLineEditor();

}  // namespace kaldo
