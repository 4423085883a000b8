#include "fuzz/fuzz_session.hpp"

#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace kaldo::fuzzing {

namespace fs = std::filesystem;

namespace {

// The first MAX_LINES_PER_STREAM lines of text.
std::string firstLines(const std::string& text) {
  size_t at = 0;
  for (size_t n = 0; n < MAX_LINES_PER_STREAM; ++n) {
    at = text.find('\n', at);
    if (at == std::string::npos) return text;
    ++at;
  }
  return text.substr(0, at);
}

// A file name of the input as a name directly in the run's directory, the way
// the run itself will take it.
std::string flatName(std::string name) {
  if (name.size() > 51) name.resize(51);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& ch : name)
    if (ch == '/' || ch == '\0') ch = '_';
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  return name;
}

// A fresh, empty directory of its own under the system's temporary directory.
fs::path freshDirectory() {
  std::string pattern = (fs::temp_directory_path() / "kaldo-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  return fs::path(pattern);
}

// Removes the directory when the input is done, whatever way it ends.
struct DirectoryGuard {
  fs::path dir;
  ~DirectoryGuard() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

void runInput(const std::string& input) {
  if (input.size() > MAX_INPUT_BYTES) return;
  std::vector<testing::Section> sections = testing::parseFixture(input);
  bool anyKeyboard = false;
  for (const auto& s : sections) anyKeyboard = anyKeyboard || s.kind == "keyboard";
  if (!anyKeyboard) sections = {testing::Section{"keyboard", "", input}};

  DirectoryGuard guard{freshDirectory()};
  RunOptions options;
  options.filesInsideDir = true;
  options.patternWork = 2e7;  // a pattern summary of a few hundred elements at most
  int runs = 0, files = 0;
  for (const auto& s : sections) {
    if (s.kind == "file" && files < MAX_FILES) {
      ++files;
      testing::writeFile(guard.dir / flatName(s.name), firstLines(s.text) + "\n");
    } else if (s.kind == "keyboard" && runs < MAX_RUNS) {
      ++runs;
      std::istringstream keyboard(firstLines(s.text) + "\n");
      std::ostringstream console, errors;
      runKaldo(keyboard, console, errors, guard.dir, options);
    }
  }
}

void runInput(const std::uint8_t* data, size_t size) {
  runInput(std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace kaldo::fuzzing
