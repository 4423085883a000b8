#pragma once
// Line editing and history for answers typed at a terminal.  When the keyboard
// is not a terminal (a pipe, a file) none of this is used and every byte read
// and written stays exactly as it is.
#include <memory>
#include <string>

namespace kaldo {

class LineEditor {
 public:
  virtual ~LineEditor() = default;
  // Shows the prompt, reads one edited line; false at the end of the input.
  virtual bool readLine(const std::string& prompt, std::string& line) = 0;
};

// A line editor for the process's own terminal, with the history kept in
// ~/.kaldo_history between runs; null when standard input and output are not
// both terminals, or when kaldo was built without line editing.
std::unique_ptr<LineEditor> terminalLineEditor();

}  // namespace kaldo
