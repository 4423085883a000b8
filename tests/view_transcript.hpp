#pragma once
// A transcript of kaldo-view commands as the manual shows them: each line
// "$ build/kaldo-view ARGS" run in a folder, and what it prints compared with
// the lines shown after it, up to the next command or to the " ..." that
// stands for the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dialogue_harness.hpp"

namespace kaldo::testing {

inline std::vector<std::string> transcriptLines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Runs every command of the block in dir and checks its output; returns the
// number of commands.  Each command's -o outputs must be there after it.
inline int expectTranscript(const std::string& block, const std::filesystem::path& dir) {
  const auto lines = transcriptLines(block);
  int commands = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string prompt = "$ build/kaldo-view ";
    if (lines[i].rfind(prompt, 0) != 0) continue;
    ++commands;
    std::vector<std::string> args;
    std::istringstream words(lines[i].substr(prompt.size()));
    for (std::string w; words >> w;) args.push_back(w);
    SCOPED_TRACE(lines[i]);
    const ProgramRun r = runProgram(KALDO_VIEW_BINARY, dir, args);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto got = transcriptLines(r.out);
    // The lines shown: to the next command or the "...", less the blank line before the next command.
    std::vector<std::string> shown;
    bool cut = false;
    for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("$ ", 0) != 0; ++j) {
      if (lines[j] == " ...") {
        cut = true;
        break;
      }
      shown.push_back(lines[j]);
    }
    while (!cut && !shown.empty() && shown.back().empty()) shown.pop_back();
    EXPECT_GE(got.size(), shown.size()) << r.out;
    for (std::size_t k = 0; k < shown.size() && k < got.size(); ++k) EXPECT_EQ(got[k], shown[k]);
    if (!cut) {
      EXPECT_EQ(got.size(), shown.size());
    }
    for (std::size_t a = 0; a + 1 < args.size(); ++a) {
      if (args[a] == "-o") {
        EXPECT_TRUE(std::filesystem::exists(dir / args[a + 1])) << args[a + 1];
      }
    }
  }
  return commands;
}

}  // namespace kaldo::testing
