// kaldo-view's command line, run as a separate program: what it says when it
// is given nothing to do, and how it reads options, values and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;
using kaldo::testing::ProgramRun;

ProgramRun view(const fs::path& dir, const std::vector<std::string>& args) {
  ProgramRun r = kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, args);
  EXPECT_TRUE(r.exited) << r.command;
  return r;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ViewCommandLine, NoArgumentsGiveAShortUsageAndThePointerToHelp) {
  const fs::path dir = kaldo::testing::freshDirectory("vcl-usage");
  const ProgramRun r = view(dir, {});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Usage: kaldo-view COMMAND FILE [options]\n", 0), 0u) << r.err;
  EXPECT_LE(linesOf(r.err).size(), 20u) << r.err;
  EXPECT_NE(r.err.find("See 'kaldo-view --help'"), std::string::npos) << r.err;
  // Every command the full help describes is named, at the start of its line.
  const ProgramRun help = view(dir, {"--help"});
  ASSERT_EQ(help.status, 0);
  int commands = 0;
  for (const auto& line : linesOf(help.out)) {
    if (line.rfind("kaldo-view ", 0) != 0 || line.rfind("kaldo-view --", 0) == 0) continue;
    std::istringstream words(line);
    std::string program, command;
    words >> program >> command;
    ++commands;
    EXPECT_NE(r.err.find("\n  " + command + " "), std::string::npos) << command;
  }
  EXPECT_GE(commands, 8);
}

TEST(ViewCommandLine, OptionsValuesAndFilesAreReadTheUsualWay) {
  const fs::path dir = kaldo::testing::freshDirectory("vcl-options");
  kaldo::Record r;
  r.X = 3.14159265f;
  kaldo::testing::writeElements(dir / "a.kel", {kaldo::Record{}, r});
  const std::string inWavelengths = view(dir, {"export", "a.kel", "--unit", "wl"}).out;
  const std::string inJson = view(dir, {"export", "a.kel", "--format", "json"}).out;
  ASSERT_NE(inWavelengths.find("\n2,0.5,"), std::string::npos) << inWavelengths;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;      // the whole output, when status is 0
    std::string message;  // part of the message, when it is not
  };
  const Case cases[] = {
      // The last of a repeated option holds; a value may follow after '='.
      {{"export", "a.kel", "--unit", "cm", "--unit", "wl"}, 0, inWavelengths, ""},
      {{"export", "a.kel", "--unit=wl"}, 0, inWavelengths, ""},
      {{"export", "--format", "json", "a.kel"}, 0, inJson, ""},
      // A value that starts with a minus sign is still the option's value.
      {{"export", "a.kel", "--unit", "-wl"}, 2, "", "unknown unit '-wl'"},
      {{"export", "a.kel", "--unit"}, 2, "", "option --unit needs a value (see kaldo-view export --help)"},
      {{"pattern", "a.kel", "--json=yes"}, 2, "", "option --json takes no value"},
      {{"export", "a.kel", "--frobnicate"}, 2, "", "unknown option '--frobnicate' for export"},
      {{"export", "a.kel", "-o", "x"}, 2, "", "unknown option '-o' for export"},
      {{"export", "a.kel", "b.kel"}, 2, "", "more than one file given ('a.kel' and 'b.kel')"},
      {{"export", "--unit", "wl"}, 2, "", "export needs an element file"},
      {{"import", "-o", "x.kel"}, 2, "", "import needs a CSV or JSON table"},
      {{"plot", "-o", "x.svg"}, 2, "", "plot needs an HP-GL plot file"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const ProgramRun run = view(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) EXPECT_EQ(run.out, c.out);
    else EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir / "x.kel"));
}

}  // namespace
