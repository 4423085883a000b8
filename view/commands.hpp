#pragma once
// The sub-commands of kaldo-view.
#include <iosfwd>
#include <map>
#include <set>
#include <string>

#include "interchange/interchange.hpp"

namespace kaldo::view {

// A command line cut into the sub-command, the element file and the options.
struct Options {
  std::string command;
  std::string file;
  std::map<std::string, std::string> values;  // "--unit" -> "cm"
  std::set<std::string> flags;                // "--json"
  bool has(const std::string& name) const { return values.count(name) != 0 || flags.count(name) != 0; }
  std::string get(const std::string& name, const std::string& fallback) const {
    const auto it = values.find(name);
    return it == values.end() ? fallback : it->second;
  }
};

// A wrong command line: the message says what is wrong.
struct UsageError {
  std::string message;
};

// Each command writes its results to out and returns the exit status; a file
// that cannot be used throws interchange::InputError, an output that must not
// be written interchange::OutputRefused, and a wrong option UsageError.
int runInfo(const Options& o, std::ostream& out);
int runExport(const Options& o, std::ostream& out);
int runLayout(const Options& o, std::ostream& out);
int runPattern(const Options& o, std::ostream& out);
int runImport(const Options& o, std::ostream& out);
int runSteer(const Options& o, std::ostream& out);
int runMap(const Options& o, std::ostream& out);
int runPlot(const Options& o, std::ostream& out);
int runTolerance(const Options& o, std::ostream& out);
int runScan(const Options& o, std::ostream& out);
int runReport(const Options& o, std::ostream& out);

// The element file of the command line, read and checked; what it warns of
// goes to the standard error.
interchange::ElementSet readInput(const Options& o);

// The length unit named by --unit (inches when absent).
interchange::Unit unitOption(const Options& o);

// The help text of each command (help.cpp), and the head and tail that the
// general help puts round them.
extern const char* const INFO_HELP;
extern const char* const EXPORT_HELP;
extern const char* const IMPORT_HELP;
extern const char* const LAYOUT_HELP;
extern const char* const PATTERN_HELP;
extern const char* const STEER_HELP;
extern const char* const MAP_HELP;
extern const char* const PLOT_HELP;
extern const char* const TOLERANCE_HELP;
extern const char* const SCAN_HELP;
extern const char* const REPORT_HELP;
extern const char* const GENERAL_HELP_HEAD;
extern const char* const GENERAL_HELP_TAIL;

}  // namespace kaldo::view
