#pragma once
// The main program: one whole run of kaldo.
#include <filesystem>
#include <istream>
#include <ostream>

namespace kaldo {

// Runs kaldo with the given keyboard and console, opening every file relative
// to dir.  Fatal failures are reported on errors.  Returns the exit status:
// 0 after a normal end, non-zero after a fatal stop.
// With a line editor, lines typed at the terminal are read through it.
class LineEditor;
int runKaldo(std::istream& keyboard, std::ostream& console, std::ostream& errors, const std::filesystem::path& dir,
             LineEditor* editor = nullptr);

// How a run may reach beyond its directory.
struct RunOptions {
  LineEditor* editor = nullptr;
  // Every file the run names, however it is written, lies directly in dir (for
  // the fuzzing harness).
  bool filesInsideDir = false;
  // Where the lines read from the keyboard are recorded, so that the run can
  // be replayed from them (kaldo --record FILE); none when empty.
  std::filesystem::path recordFile;
  // The most field evaluations (elements times directions) of one pattern
  // summary ("pa"); 0 for its own bound (for the fuzzing harness, which
  // bounds every input's work).
  double patternWork = 0;
};
int runKaldo(std::istream& keyboard, std::ostream& console, std::ostream& errors, const std::filesystem::path& dir,
             const RunOptions& options);

struct Ctx;
// The pieces of the run, for the tests.
void fileDialogue(Ctx& c);
// Returns true when the run goes on with another file.
bool directiveLoop(Ctx& c);
void moveLoop(Ctx& c);
void merge(Ctx& c);

}  // namespace kaldo
