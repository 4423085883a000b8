#pragma once
// kaldo's command line: a dialogue without arguments, or one whose keyboard
// lines are recorded (--record FILE); a usage summary or the version on
// request; a refusal of anything else.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kaldo {

// Exit status of a run stopped by a wrong command line.
inline constexpr int kUsageStatus = 2;

// What the command line asks for.
struct CommandLine {
  // The exit status when the command line ends the run (a usage summary, the
  // version, a wrong argument); nothing when the dialogue is to start.
  std::optional<int> exitStatus;
  // With --record FILE: the file that receives every line read from the
  // keyboard.
  std::filesystem::path recordFile;
};

// Answers --help (-h) and --version on the console and refuses any other
// argument on the error stream.
CommandLine answerCommandLine(const std::vector<std::string>& args, std::ostream& console, std::ostream& errors);

}  // namespace kaldo
