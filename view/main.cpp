// kaldo-view: looks at kaldo element files from the command line.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "kaldo_version.hpp"
#include "view/commands.hpp"

namespace kv = kaldo::view;

namespace {

// An option of a command: its name, and whether a value follows it.
struct Option {
  const char* name;
  bool takesValue;
};
constexpr Option value(const char* name) { return {name, true}; }
constexpr Option flag(const char* name) { return {name, false}; }

// A command of kaldo-view: what it is called, what its one file is (for the
// message when it is missing), what it does in a few words (for the short
// usage), its help text, the function that runs it and its options.
struct Command {
  const char* name;
  const char* input;
  const char* summary;
  const char* help;
  int (*run)(const kv::Options&, std::ostream&);
  std::vector<Option> options;
  // Groups of options that several commands take, after its own.
  std::vector<const std::vector<Option>*> groups = {};
};

// The cuts, the elements and the outputs of a pattern.
const std::vector<Option> PATTERN_OPTIONS = {
    value("--phi"),   value("--conical"), value("--steer"),   value("--element"), value("--step"), value("--range"),
    value("--floor"), value("-o"),        value("--threads"), flag("--json"),     flag("--no-directivity")};
// The phase shifters and attenuators (and the seed of the dither).
const std::vector<Option> HARDWARE_OPTIONS = {value("--phase-bits"), flag("--dither"), value("--seed"),
                                              value("--atten-bits"), value("--atten-lsb")};
// Polarised elements: a pattern file per element, the reference polarisation.
const std::vector<Option> POLARISED_OPTIONS = {value("--element-map"), value("--pol")};
// The errors, failures and trials of a tolerance study.
const std::vector<Option> TOLERANCE_OPTIONS = {value("--trials"), value("--amp-sigma"),  value("--phase-sigma"),
                                               value("--position-sigma"), value("--fail"), value("--fail-count"),
                                               value("--percentile")};

// Every command, in the order of the help; each option one line.
const Command COMMANDS[] = {
    {"info", "an element file", "what an element file holds: count, frequency, extent, amplitudes", kv::INFO_HELP,
     kv::runInfo,
     {
         value("--unit"),
     }},
    {"export", "an element file", "the elements as a CSV or JSON table", kv::EXPORT_HELP, kv::runExport,
     {
         value("--unit"),
         value("--format"),
     }},
    {"import", "a CSV or JSON table", "an element file from a CSV or JSON table", kv::IMPORT_HELP, kv::runImport,
     {
         value("-o"),
         value("--freq"),
         value("--unit"),
         flag("--force"),
     }},
    {"layout", "an element file", "a picture of the element positions", kv::LAYOUT_HELP, kv::runLayout,
     {
         value("--unit"),
         value("--view"),
         value("-o"),
         flag("--strokes"),
         flag("--no-strokes"),
     }},
    {"pattern", "an element file", "cuts of the far field, their figures and the directivity", kv::PATTERN_HELP,
     kv::runPattern,
     {},
     {&PATTERN_OPTIONS, &HARDWARE_OPTIONS, &POLARISED_OPTIONS}},
    {"steer", "an element file", "a copy of the file with the beam steered", kv::STEER_HELP, kv::runSteer,
     {
         value("-o"),
         value("--to"),
         value("--sector"),
         flag("--replace-phase"),
         flag("--force"),
     },
     {&HARDWARE_OPTIONS}},
    {"map", "an element file", "|F|^2 over the u-v plane of the front hemisphere", kv::MAP_HELP, kv::runMap,
     {
         value("-o"),
         value("--steer"),
         value("--element"),
         value("--range-db"),
         value("--beams-db"),
         value("--size"),
         value("--threads"),
         value("--part"),
     },
     {&HARDWARE_OPTIONS, &POLARISED_OPTIONS}},
    {"tolerance", "an element file", "the pattern with random errors and failed elements, trial after trial",
     kv::TOLERANCE_HELP, kv::runTolerance,
     {
         value("--unit"),
     },
     {&PATTERN_OPTIONS, &HARDWARE_OPTIONS, &TOLERANCE_OPTIONS, &POLARISED_OPTIONS}},
    {"scan", "an element file", "the beam steered in turn to each direction: directivity, scan loss, beamwidth, sidelobes",
     kv::SCAN_HELP, kv::runScan,
     {
         value("--theta"),
         value("--phi"),
         value("--step"),
         value("--element"),
         value("-o"),
         value("--threads"),
         flag("--json"),
     },
     {&HARDWARE_OPTIONS, &POLARISED_OPTIONS}},
    {"plot", "an HP-GL plot file", "one of kaldo's HP-GL plots drawn as SVG", kv::PLOT_HELP, kv::runPlot,
     {
         value("-o"),
     }},
    {"report", "an element file", "one HTML file of the array and its pattern, for any browser, offline",
     kv::REPORT_HELP, kv::runReport,
     {
         value("-o"),
         value("--unit"),
         value("--phi"),
         value("--conical"),
         value("--steer"),
         value("--element"),
         value("--step"),
         value("--range"),
         value("--floor"),
         flag("--no-directivity"),
         value("--range-db"),
         value("--size"),
         value("--threads"),
         value("--scan"),
         value("--scan-phi"),
     },
     {&HARDWARE_OPTIONS, &POLARISED_OPTIONS, &TOLERANCE_OPTIONS}},
};

// A command's options: its own, then those of its groups.
std::vector<Option> optionsOf(const Command& c) {
  std::vector<Option> all = c.options;
  for (const auto* g : c.groups) all.insert(all.end(), g->begin(), g->end());
  return all;
}

const Command* commandNamed(const std::string& name) {
  for (const Command& c : COMMANDS)
    if (name == c.name) return &c;
  return nullptr;
}

std::string generalHelp() {
  std::string s = kv::GENERAL_HELP_HEAD;
  for (const Command& c : COMMANDS) s += std::string(&c == COMMANDS ? "" : "\n") + c.help;
  return s + kv::GENERAL_HELP_TAIL;
}

// What kaldo-view says when it is given nothing to do: how to call it, the
// commands, and where the rest is.
std::string shortUsage() {
  std::string s =
      "Usage: kaldo-view COMMAND FILE [options]\n"
      "       kaldo-view COMMAND --help | --help | --version\n"
      "\n"
      "Commands:\n";
  for (const Command& c : COMMANDS) {
    const std::string name = c.name;
    s += "  " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') + c.summary + "\n";
  }
  return s +
         "\n"
         "See 'kaldo-view --help' for every command and option, 'kaldo-view COMMAND --help'\n"
         "for one command.\n";
}

// The command line after the command's name cut into its file, the options
// with values and the flags.
kv::Options parse(const Command& command, int argc, char** argv) {
  kv::Options o;
  o.command = command.name;
  std::vector<std::string> files;
  CLI::App app{command.name};
  app.set_help_flag();  // --help is answered before the parse
  app.allow_extras();   // an unknown option is named in the message below
  for (const Option& opt : optionsOf(command)) {
    const std::string name = opt.name;
    if (opt.takesValue)
      app.add_option_function<std::string>(name, [&o, name](const std::string& v) { o.values[name] = v; })
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    else
      app.add_flag_callback(name, [&o, name] { o.flags.insert(name); })->disable_flag_override();
  }
  app.add_option("file", files);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A value missing after an option, or one given to a flag: CLI11 names the
    // option first in its message.
    const std::string what = e.what();
    for (const Option& opt : optionsOf(command)) {
      const std::string name = opt.name, bare = name.substr(name.find_first_not_of('-'));
      if (what.rfind(name + ":", 0) == 0 || what.rfind(bare + " ", 0) == 0)
        throw kv::UsageError{"option " + name + (opt.takesValue ? " needs a value" : " takes no value")};
    }
    throw kv::UsageError{what};
  }
  const std::vector<std::string> unknown = app.remaining();
  if (!unknown.empty()) throw kv::UsageError{"unknown option '" + unknown.front() + "' for " + o.command};
  if (files.size() > 1) throw kv::UsageError{"more than one file given ('" + files[0] + "' and '" + files[1] + "')"};
  if (files.empty()) throw kv::UsageError{o.command + " needs " + command.input};
  o.file = files.front();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  // The linear algebra library's pool of threads is stopped: the engine
  // shares out its work itself.
  kaldo::pattern::blasOnOneThread();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << shortUsage();
    return 2;
  }
  if (args[0] == "--version" && args.size() == 1) {
    std::cout << "kaldo-view " << kaldo::kVersion << "\n";
    return 0;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    const Command* c = args.size() > 1 ? commandNamed(args[1]) : nullptr;
    std::cout << (c ? std::string(c->help) : generalHelp());
    return 0;
  }
  const Command* command = commandNamed(args[0]);
  if (!command) {
    std::cerr << "kaldo-view: unknown command '" << args[0] << "' (see kaldo-view --help)\n";
    return 2;
  }
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      std::cout << command->help;
      return 0;
    }
  auto usage = [&](const std::string& message) {
    std::cerr << "kaldo-view " << args[0] << ": " << message << " (see kaldo-view " << args[0] << " --help)\n";
    return 2;
  };
  try {
    const int status = command->run(parse(*command, argc - 1, argv + 1), std::cout);
    // Results that could not be written (a full disk, /dev/full) are a
    // failure, not a success with nothing to show.
    errno = 0;
    std::cout.flush();
    std::fflush(stdout);
    if (!std::cout || std::ferror(stdout)) {
      const int err = errno;
      std::cerr << "kaldo-view: cannot write the standard output" << (err ? " (" + std::string(std::strerror(err)) + ")" : "")
                << "\n";
      return 1;
    }
    return status;
  } catch (const kv::UsageError& e) {
    return usage(e.message);
  } catch (const kaldo::interchange::OutputRefused& e) {
    return usage(e.message);
  } catch (const kaldo::interchange::InputError& e) {
    std::cerr << "kaldo-view: " << e.message << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kaldo-view: " << e.what() << "\n";
    return 1;
  }
}
