// The titles of a graph: entry of a 76-character title and its small line
// editor.
#include <algorithm>
#include <cctype>

#include "input/tokens.hpp"
#include "plot/plot.hpp"
#include "session/context.hpp"

namespace kaldo {

namespace {

constexpr char CTRL_D = 4;
constexpr char CTRL_S = 19;
constexpr char CTRL_T = 20;

constexpr const char* COMMANDS_1 =
    "(' Editer Commands',/,2X,' ?  . . . . List Commands',/,2X,' R  . . . . Replace Pending Line with Text',/,2X,"
    "' P  . . . . Edit Pending Line',/,2X,'   Prompt . Retain Text',/,2X,'   CTRL S . Insert Text',/,2X,"
    "'   CTRL T . Delete Remaining Text')";
constexpr const char* COMMANDS_2 =
    "(2X,'   CTRL D . Delete Character',/,2X,' X  . . . . Change Prompt Character',/,2X,' E  . . . . End Edit')";

std::string field(std::string_view s, int w) {
  std::string f(s.substr(0, static_cast<size_t>(w)));
  f.resize(static_cast<size_t>(w), ' ');
  return f;
}

// The P command: edits title in place from the edit line (columns 1..L used).
void editInPlace(const std::string& line, int L, std::string& title, char promptChar) {
  const std::string old = title;
  auto ln = [&](int i) { return line[static_cast<size_t>(i - 1)]; };
  auto at = [&](int j) -> char& { return title[static_cast<size_t>(j - 1)]; };
  int i = 2, j = 1, d = 0, k = 1;
  while (true) {
    k = j;
    if (i > L) break;
    char ch = ln(i);
    if (ch == promptChar) {  // keep the character above
      ++i;
      ++j;
    } else if (ch == CTRL_S) {  // insert the rest of the line, then the old text
      ++i;
      for (; i <= L && j <= 76; ++i, ++j) at(j) = ln(i);
      break;
    } else if (ch == CTRL_T) {  // delete the rest of the title
      for (int m = j; m <= 76; ++m) at(m) = ' ';
      return;
    } else if (ch == CTRL_D) {  // delete one old character
      ++i;
      ++d;
    } else {  // overtype
      at(j) = ch;
      ++i;
      ++j;
    }
  }
  // Completion: the old text that follows, closed up over the deletions.
  for (int src = k + d, dst = j; src <= 76 && dst <= 76; ++src, ++dst) at(dst) = old[static_cast<size_t>(src - 1)];
  // The d columns freed at the end of the title become blanks.
  if (d > 0)
    for (int m = std::max(1, 77 - d); m <= 76; ++m) at(m) = ' ';
}

}  // namespace

int lastNonBlank(std::string_view s, int w) {
  int n = std::min(w, static_cast<int>(s.size()));
  while (n > 0 && s[static_cast<size_t>(n - 1)] == ' ') --n;
  return n;
}

void editTitle(Dialogue& io, std::string_view lineIn, std::string& title, int& command, char& promptChar) {
  std::string line = field(lineIn, 78);
  title.resize(76, ' ');
  command = 0;
  int L = lastNonBlank(line, 76);
  switch (std::toupper(static_cast<unsigned char>(line[0]))) {
    case '?':
      io.put(COMMANDS_1);
      io.put(COMMANDS_2);
      return;
    case 'E':
      command = 5;
      return;
    case 'X':
      promptChar = line[1];
      return;
    case 'R':
      for (int j = 1; j <= 76; ++j) title[static_cast<size_t>(j - 1)] = j <= L - 1 ? line[static_cast<size_t>(j)] : ' ';
      return;
    case 'P':
      editInPlace(line, L, title, promptChar);
      io.put("(3X,A76)", {title});
      return;
    default:
      command = -1;
      return;
  }
}

void enterTitle(Ctx& c, std::string& title, int& n, int inputUnit, int& entered) {
  title.resize(76, ' ');
  if (inputUnit == KEYBOARD && entered != 0) {
    c.io.put("(3X,A76)", {title});
    int command = 0;
    do {
      c.io.put("(1X,A1,'',$)", {std::string(1, c.plot.promptChar)});
      std::string line = c.io.readTextKeyboard(78, LineKind::TitleEdit);
      editTitle(c.io, line, title, command, c.plot.promptChar);
    } while (command != 5);
  } else {
    title = field(c.io.readLine(inputUnit), 76);
    if (inputUnit == COMMAND_FILE) c.io.put("(A76)", {title});
  }
  n = lastNonBlank(title, 76);
  entered = 1;
}

}  // namespace kaldo
