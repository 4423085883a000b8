#pragma once
// kaldo's command line: a dialogue without arguments, a usage summary or the
// version on request, and a refusal of anything else.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kaldo {

// Exit status of a run stopped by a wrong command line.
inline constexpr int kUsageStatus = 2;

// Answers --help and --version on the console and refuses any other argument
// on the error stream.  Returns the exit status when the command line ends the
// run, or nothing when there are no arguments and the dialogue is to start.
std::optional<int> answerCommandLine(const std::vector<std::string>& args, std::ostream& console,
                                     std::ostream& errors);

}  // namespace kaldo
