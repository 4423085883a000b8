// The command lines of kaldo and kaldo-view, run as separate programs: the
// usage summary, the version, the refusal of any other argument, and a run
// without arguments that is the same dialogue as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kaldo_version.hpp"
#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using kaldo::testing::freshDirectory;
using kaldo::testing::ProgramRun;
using kaldo::testing::readFile;
using kaldo::testing::writeFile;

// Runs program in dir with the arguments, its standard input read from the
// file "keyboard.txt" there (empty unless a test wrote it).
ProgramRun runProgram(const std::string& program, const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path in = dir / "keyboard.txt";
  if (!fs::exists(in)) writeFile(in, "");
  ProgramRun r = kaldo::testing::runProgram(program, dir, args, in);
  EXPECT_TRUE(r.exited) << r.command;
  return r;
}

TEST(CommandLine, HelpPrintsTheUsageAndStartsNoDialogue) {
  for (const char* help : {"--help", "-h"}) {
    const fs::path dir = freshDirectory("cl-help");
    const ProgramRun r = runProgram(KALDO_BINARY, dir, {help});
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out.rfind("Usage: kaldo [--record FILE]\n", 0), 0u) << r.out;
    for (const char* word : {"--help", "--version", "--record", "kaldo.out", "Exit status"})
      EXPECT_NE(r.out.find(word), std::string::npos) << word;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(dir / "kaldo.out"));
  }
}

TEST(CommandLine, BothProgramsPrintTheProjectVersion) {
  const fs::path dir = freshDirectory("cl-version");
  const ProgramRun k = runProgram(KALDO_BINARY, dir, {"--version"});
  EXPECT_EQ(k.status, 0);
  EXPECT_EQ(k.out, std::string("kaldo ") + kaldo::kVersion + "\n");
  EXPECT_EQ(k.err, "");
  EXPECT_FALSE(fs::exists(dir / "kaldo.out"));
  const ProgramRun v = runProgram(KALDO_VIEW_BINARY, dir, {"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, std::string("kaldo-view ") + kaldo::kVersion + "\n");
  EXPECT_EQ(v.err, "");
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"demo.kel"}, {"-help"}, {"--versions"}, {""}, {"--help", "demo.kel"}, {"--version", "--help"}, {"-", "--help"},
      {"-h", "x"}};
  for (const auto& args : cases) {
    const fs::path dir = freshDirectory("cl-wrong");
    // A dialogue that started would read this and create its files.
    writeFile(dir / "keyboard.txt", "0\ndemo.kel\n3\ny\n10\nex\nn\n");
    const ProgramRun r = runProgram(KALDO_BINARY, dir, args);
    const std::string wrong = args[0] == "--help" || args[0] == "--version" || args[0] == "-h" ? args[1] : args[0];
    EXPECT_EQ(r.status, 2) << wrong;
    EXPECT_EQ(r.out, "") << wrong;
    EXPECT_NE(r.err.find("'" + wrong + "'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "kaldo.out")) << wrong;
    EXPECT_FALSE(fs::exists(dir / "demo.kel")) << wrong;
  }
  const ProgramRun v = runProgram(KALDO_VIEW_BINARY, freshDirectory("cl-wrong"), {"--version", "x"});
  EXPECT_EQ(v.status, 2);
  EXPECT_EQ(v.out, "");
}

// --record needs the file that receives the recording, and takes nothing more.
TEST(CommandLine, RecordNeedsItsFile) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--record"}, {"--record", ""},
                                                                                     {"--record", "a", "b"}}) {
    const fs::path dir = freshDirectory("cl-record");
    writeFile(dir / "keyboard.txt", "0\ndemo.kel\n3\ny\n10\nex\nn\n");
    const ProgramRun r = runProgram(KALDO_BINARY, dir, args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_NE(r.err.find("--record needs the name of the file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "demo.kel"));
  }
  // Piped lines are recorded too: the recording of a replay is its input.
  const fs::path dir = freshDirectory("cl-record");
  writeFile(dir / "keyboard.txt", "0\ndemo.kel\n3\ny\n10\nad,el,1\n1 2 3\n0 0\n0 0 0\nex\nn\n");
  const ProgramRun r = runProgram(KALDO_BINARY, dir, {"--record", "rec.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir / "rec.txt"), readFile(dir / "keyboard.txt"));
}

// Without arguments the program is the dialogue that runs in-process: the same
// console bytes, errors, exit status, listing and element file, for a normal
// end and for a fatal stop.
TEST(CommandLine, WithoutArgumentsTheProgramIsTheDialogue) {
  const std::vector<std::string> keyboards = {
      "0\ndemo.kel\n3\ny\n10\nad,el,2\n0 0 0\n0 0\n0 0 0\n1.5 0 0\n-3 45\n0 30 0\nli,fi\nex\nn\n",
      "0\ndemo.kel\n3\ny\n10\nad,el,1\n0 0 0\n0 0\n"};
  for (const auto& keyboard : keyboards) {
    const fs::path programDir = freshDirectory("cl-program");
    writeFile(programDir / "keyboard.txt", keyboard);
    const ProgramRun r = runProgram(KALDO_BINARY, programDir, {});

    const fs::path inProcessDir = freshDirectory("cl-in-process");
    std::istringstream in(keyboard);
    std::ostringstream console, errors;
    const int status = kaldo::runKaldo(in, console, errors, inProcessDir);

    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.out, console.str());
    EXPECT_EQ(r.err, errors.str());
    EXPECT_EQ(readFile(programDir / "kaldo.out"), readFile(inProcessDir / "kaldo.out"));
    EXPECT_EQ(readFile(programDir / "demo.kel"), readFile(inProcessDir / "demo.kel"));
  }
}

}  // namespace
