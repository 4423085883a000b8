/*
 * Sorts the program's arguments into three outcomes: start the dialogue, print something and end
 * with status 0, or refuse with kUsageStatus. The outcome travels in the returned CommandLine,
 * whose exitStatus stays empty only when the dialogue is to start. Nothing here exits the process
 * or opens a file.
 */
#include "main/command_line.hpp"

#include "kaldo_version.hpp"

namespace kaldo {

namespace {

// Repeats facts fixed elsewhere, such as the " kaldo: " prompt, exit status 2 and 128 + the
// signal, so it must change together with them.
const char* const kUsage =
    "Usage: kaldo [--record FILE]\n"
    "       kaldo --help | --version\n"
    "\n"
    "kaldo builds, edits and exports the element file of a phased or conformal\n"
    "antenna array, in a dialogue at the console.  Started without arguments it\n"
    "asks whether the answers come from the keyboard (0) or a command file (1),\n"
    "then for the element file, its length unit and its frequency, and reads\n"
    "directives at the prompt \" kaldo: \" (?? lists them) and move commands at\n"
    "\" move: \" (? lists them).\n"
    "\n"
    "Files are opened in the current directory: the listing kaldo.out and the\n"
    "scratch files KALDOT, kaldo.ttp and kaldo.tmp.  Directives typed at a\n"
    "terminal are kept in ~/.kaldo_history.\n"
    "\n"
    "  --record FILE  write every line read from the keyboard to FILE, directives\n"
    "                 and answers in order, so that \"kaldo < FILE\" replays the run\n"
    "  -h, --help     print this summary and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status: 0 after a normal end, 2 after a fatal stop or a wrong command\n"
    "line, 128 + the signal after SIGINT, SIGTERM or SIGHUP.  The manual is\n"
    "kaldo(1), the README and the pages of docs/ beside it (installed in the\n"
    "documentation directory, /usr/share/doc/kaldo for the Debian package).\n";

}  // namespace

// The accepted forms are tested by exact argument count and return early; whatever falls through
// is refused, so no argument is silently ignored.
CommandLine answerCommandLine(const std::vector<std::string>& args, std::ostream& console, std::ostream& errors) {
  CommandLine line;
  if (args.empty()) return line;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    console << kUsage;
    console.flush();
    line.exitStatus = 0;
    return line;
  }
  if (args.size() == 1 && args[0] == "--version") {
    console << "kaldo " << kVersion << '\n';
    console.flush();
    line.exitStatus = 0;
    return line;
  }
  // An empty FILE is refused, because an empty recordFile means that nothing is recorded.
  if (args.size() == 2 && args[0] == "--record" && !args[1].empty()) {
    line.recordFile = args[1];
    return line;
  }
  if (args[0] == "--record") {
    errors << "kaldo: --record needs the name of the file that receives the recording, and no other argument\n";
  } else {
    // A known option gets here only with something after it, since alone it has already returned,
    // so args[1] exists. For "--help x" the message names x; for "x --help" it also names x.
    const bool known = args[0] == "--help" || args[0] == "-h" || args[0] == "--version";
    const std::string& wrong = known ? args[1] : args[0];
    errors << "kaldo: unexpected argument '" << wrong
           << "': kaldo takes no arguments but --record FILE, --help or --version\n";
  }
  errors.flush();
  line.exitStatus = kUsageStatus;
  return line;
}

}  // namespace kaldo
