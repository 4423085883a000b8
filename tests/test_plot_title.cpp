// Title entry and the line editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "session/context.hpp"
#include "plot/plot.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo;
using kaldo::testing::pad76;

// Each row hands one line to editTitle with a title, then checks what comes back: the title, the
// command code, the prompt character and the console echo.
TEST(TitleEditor, EditLines) {
  // CTRL D, CTRL S and CTRL T are the characters 4, 19 and 20.
  struct Case {
    const char* line;
    const char* before;
    // The prompt character in force when the line is read; within a P line, each one keeps the
    // title character in its column.
    char prompt;
    const char* after;
    // 0 after P, R or X, 5 after E, which ends the edit, and -1 for a line that is not a command.
    int command;
    char promptAfter;
  };
  // In P//x the two prompts keep A and B, x overtypes C, and DEF stays because the line ends
  // there. The insertion row splits its literal so that the digits 12 are not taken into the hex
  // escape.
  const Case cases[] = {
      {"P//x", "ABCDEF", '/', "ABxDEF", 0, '/'},
      {"p//x", "ABCDEF", '/', "ABxDEF", 0, '/'},             // commands in either case
      {"P//\x04\x04", "ABCDEF", '/', "ABEF", 0, '/'},        // two deletions
      {"P//\x13" "12", "ABCDEF", '/', "AB12CDEF", 0, '/'},  // insertion
      {"P//\x14", "ABCDEF", '/', "AB", 0, '/'},              // the rest deleted
      {"P/\x04Z", "ABCDEF", '/', "AZDEF", 0, '/'},           // B deleted, C overtyped
      {"P##x", "ABCDEF", '#', "ABxDEF", 0, '#'},             // another prompt character
      {"P//x", "AB", '/', "ABx", 0, '/'},                    // typing past the end
      {"RXYZ", "ABCDEF", '/', "XYZ", 0, '/'},
      {"R XYZ", "ABCDEF", '/', " XYZ", 0, '/'},
      {"R", "ABCDEF", '/', "", 0, '/'},
      {"X#", "ABCDEF", '/', "ABCDEF", 0, '#'},
      {"X", "ABCDEF", '/', "ABCDEF", 0, ' '},
      {"E", "ABCDEF", '/', "ABCDEF", 5, '/'},
      {"e", "ABCDEF", '/', "ABCDEF", 5, '/'},
      {"", "ABCDEF", '/', "ABCDEF", -1, '/'},                // not a command: nothing changes
      {"Q//x", "ABCDEF", '/', "ABCDEF", -1, '/'},
      // a full-width title keeps its last character after a deletion
      {"P\x04", "0123456789012345678901234567890123456789012345678901234567890123456789012345", '/',
       "123456789012345678901234567890123456789012345678901234567890123456789012345", 0, '/'},
  };
  for (const Case& cs : cases) {
    std::istringstream kb;
    std::ostringstream con;
    Dialogue io(kb, con);
    // Both sides are padded, so a deletion must also leave blanks at the right end.
    std::string title = pad76(cs.before);
    // No row expects 99, so a call that leaves the command unset fails.
    int command = 99;
    char prompt = cs.prompt;
    editTitle(io, cs.line, title, command, prompt);
    EXPECT_EQ(title, pad76(cs.after)) << cs.line;
    EXPECT_EQ(command, cs.command) << cs.line;
    EXPECT_EQ(prompt, cs.promptAfter) << cs.line;
    // Only P shows the edited title. For the empty line, cs.line[0] is the terminating null, so no
    // echo is expected.
    bool shown = cs.line[0] == 'P' || cs.line[0] == 'p';
    EXPECT_EQ(con.str(), shown ? "   " + pad76(cs.after) + "\n" : "") << cs.line;
  }
}

TEST(TitleEditor, CommandList) {
  std::istringstream kb;
  std::ostringstream con;
  Dialogue io(kb, con);
  std::string title = pad76("ABC");
  int command = 0;
  char prompt = '/';
  editTitle(io, "?", title, command, prompt);
  EXPECT_EQ(con.str(),
            " Editer Commands\n"
            "   ?  . . . . List Commands\n"
            "   R  . . . . Replace Pending Line with Text\n"
            "   P  . . . . Edit Pending Line\n"
            "     Prompt . Retain Text\n"
            "     CTRL S . Insert Text\n"
            "     CTRL T . Delete Remaining Text\n"
            "     CTRL D . Delete Character\n"
            "   X  . . . . Change Prompt Character\n"
            "   E  . . . . End Edit\n");
  EXPECT_EQ(title, pad76("ABC"));
  EXPECT_EQ(command, 0);
}

TEST(TitleEntry, FirstEntryThenEditorAtTheKeyboard) {
  // The first line is the title itself, the other four go to the editor. Eight # keep "Radius (",
  // then "cm.)" overtypes "in.)"; ZZ is no command and only brings the prompt again.
  std::istringstream kb("Radius (in.)\nX#\nP########cm.)\nZZ\nE\n");
  std::ostringstream con;
  Ctx c(kb, con, fs::temp_directory_path());
  Title t;
  enterTitle(c, t, KEYBOARD);  // first entry: a plain line
  EXPECT_EQ(t.text, pad76("Radius (in.)"));
  EXPECT_EQ(t.n, 12);
  // This mark sends the next keyboard entry to the editor.
  EXPECT_EQ(t.entered, 1);
  EXPECT_EQ(con.str(), "");

  enterTitle(c, t, KEYBOARD);  // entered before: the editor, until E
  EXPECT_EQ(t.text, pad76("Radius (cm.)"));
  EXPECT_EQ(t.n, 12);
  EXPECT_EQ(c.plot.promptChar, '#');  // kept for every later title
  // One prompt for each of the four editor lines: / before X#, then # before P, ZZ and E.
  EXPECT_EQ(con.str(), "   " + pad76("Radius (in.)") + "\n / #   " + pad76("Radius (cm.)") + "\n # #");
}

TEST(TitleEntry, CommandFileAnswersAreReadPlainAndEchoed) {
  fs::path dir = kaldo::testing::freshDirectory("title");
  // The second answer is an empty line, which must blank the title rather than keep the old one.
  kaldo::testing::writeFile(dir / "answers", "New title\n\n");
  std::istringstream kb;
  std::ostringstream con;
  Ctx c(kb, con, dir);
  c.io.openCommandFile("answers", dir / "answers");
  c.io.inputUnit = COMMAND_FILE;
  Title t;
  t.text = pad76("Old title");
  // Were the editor used, "New title" would be no command and the old title would stay.
  t.entered = 1;  // the editor never reads the command file
  enterTitle(c, t, COMMAND_FILE);
  EXPECT_EQ(t.text, pad76("New title"));
  EXPECT_EQ(t.n, 9);
  enterTitle(c, t, COMMAND_FILE);
  EXPECT_EQ(t.n, 0);  // an all-blank title
  // The echo is the bare padded title, without the editor's three leading blanks or a prompt.
  EXPECT_EQ(con.str(), pad76("New title") + "\n" + pad76("") + "\n");
  fs::remove_all(dir);
}
