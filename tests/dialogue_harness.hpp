#pragma once
// Whole scripted runs of kaldo, driven in-process from fixture files.
//
// A fixture (tests/dialogues/*.dlg) is a sequence of sections, each opened by a
// line "=== <kind> [name]":
//
//   === file NAME        a text file placed in the run's directory before the
//                        next run (a command file, a polygon file, ...)
//   === keyboard         the lines typed at the keyboard; each keyboard section
//                        is one run of kaldo, in a directory shared by all the
//                        runs of the fixture
//   === console          the console transcript of that run, exactly
//   === errors           what the run reported on its error stream
//   === exit N           its exit status (0 when the section is absent)
//   === listing          the listing file kaldo.out after the run
//   === text NAME        a text file the run wrote (a BSC deck, a plot file)
//   === records NAME     an element file after the run, decoded: one line
//                        "header NEL FREQ", then one line per further record
//                        "r: X Y Z Are Aim e1 e2 e3 M11 M21 M31 M12 ... M33"
//                        (shortest decimal forms, which read back to the same
//                        binary32 values)
//   === absent NAME      a file that must not exist after the run
//
// A section's text is every line up to the next section line; the line end
// just before the next section line is not part of it.  Trailing blanks count.
// Lines before the first section are comments.
//
// With KALDO_UPDATE_DIALOGUES=1 in the environment the expected sections are
// rewritten from what the runs produced (check the result by eye).
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "input/line_editor.hpp"
#include "store/record.hpp"

namespace kaldo::testing {

struct Section {
  std::string kind;
  std::string name;
  std::string text;
};

std::vector<Section> parseFixture(const std::string& content);
std::string writeFixture(const std::vector<Section>& sections);

// Decoded text of an element file, as in a records section.
std::string decodeRecords(const std::filesystem::path& file);

// Runs the fixture in dir; returns a list of mismatches (empty when all match).
// When update is true, the expected sections are replaced by the actual ones.
std::vector<std::string> runFixture(std::vector<Section>& sections, const std::filesystem::path& dir, bool update);

// A fresh, empty directory under the system's temporary directory.
std::filesystem::path freshDirectory(const std::string& tag);

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& content);

// An element file of the records el at freq GHz, its header counting nel
// elements (the number of records when nel is negative).
void writeElements(const std::filesystem::path& p, const std::vector<Record>& el, float freq = 10.0f, int nel = -1);

// The number of times what occurs in s, overlapping occurrences included.
int countOf(const std::string& s, const std::string& what);

// s cut or padded with blanks to the 76 characters of a title line.
std::string pad76(const std::string& s);

// The text in single quotes for the shell.
std::string quote(const std::string& s);

// What a shell command writes on its standard output (empty when it cannot
// be started).
std::string commandOutput(const std::string& command);

// A program run as a process of its own.
struct ProgramRun {
  bool exited = false;  // a plain exit, not a crash
  int status = -1;      // the exit status, -1 unless it exited
  std::string out, err;
  std::string command;  // the shell command that ran it
};

// Runs program in dir with the arguments, its standard output and error kept
// in dir/stdout.txt and dir/stderr.txt; its standard input is the file input
// when one is named, else the tests' own.
ProgramRun runProgram(const std::string& program, const std::filesystem::path& dir,
                      const std::vector<std::string>& args, const std::filesystem::path& input = {});

// Lines given to the dialogue as if typed at a terminal.  What the person
// sees is kept in shown: each prompt, then the line typed (its first
// echoWidth characters) and its line end.
class TypedLines : public LineEditor {
 public:
  explicit TypedLines(std::vector<std::string> lines, std::size_t echoWidth = std::string::npos)
      : lines_(std::move(lines)), echoWidth_(echoWidth) {}
  bool readLine(const std::string& prompt, std::string& line, LineKind) override {
    shown += prompt;
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    shown += line.substr(0, echoWidth_) + "\n";
    return true;
  }
  std::string shown;

 private:
  std::vector<std::string> lines_;
  std::size_t echoWidth_;
  std::size_t next_ = 0;
};

}  // namespace kaldo::testing
