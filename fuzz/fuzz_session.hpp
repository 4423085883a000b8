#pragma once
// One fuzz input as whole sessions of kaldo, in a fresh temporary directory.
//
// The input is read as a dialogue fixture (tests/dialogues/*.dlg): every
// "=== file NAME" section becomes a file of the run's directory (a command
// file, a polygon, a table, coefficients, levels), every "=== keyboard" section
// one run of kaldo; the other sections are ignored.  An input without a
// keyboard section is all keyboard.  So the fixtures are the seed corpus, and
// the sections reach deep: a command file answers every prompt after a
// directive typed at the keyboard.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kaldo::fuzzing {

// The work of one input is bounded: by its size, by the lines each stream may
// hand out (every prompt reads at least one), by the number of runs and files,
// and by the element limit, which bounds what one directive can lay out.
constexpr size_t MAX_INPUT_BYTES = 16384;
constexpr size_t MAX_LINES_PER_STREAM = 256;
constexpr int MAX_RUNS = 3;
constexpr int MAX_FILES = 4;

// Runs the sessions of one input.  Every fatal stop is an ordinary end; a crash,
// a sanitizer report or an exception escaping the run is a finding.
void runInput(const std::uint8_t* data, size_t size);
void runInput(const std::string& input);

}  // namespace kaldo::fuzzing
