// kaldo-view: looks at kaldo element files from the command line.
#include <exception>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "interchange/interchange.hpp"
#include "kaldo_version.hpp"
#include "view/commands.hpp"

namespace kv = kaldo::view;

namespace {

struct CommandOptions {
  std::set<std::string> values;  // options that take a value
  std::set<std::string> flags;   // options that stand alone
};

const std::map<std::string, CommandOptions>& optionTable(std::map<std::string, CommandOptions>& m) {
  m["info"] = {{"--unit"}, {}};
  m["export"] = {{"--unit", "--format"}, {}};
  m["layout"] = {{"--unit", "--view", "-o"}, {"--strokes", "--no-strokes"}};
  m["pattern"] = {{"--phi", "--conical", "--steer", "--element", "--step", "--range", "--floor", "-o", "--threads"},
                  {"--json", "--no-directivity"}};
  m["import"] = {{"-o", "--freq", "--unit"}, {"--force"}};
  m["steer"] = {{"-o", "--to", "--sector"}, {"--replace-phase", "--force"}};
  m["map"] = {{"-o", "--steer", "--element", "--range-db", "--size", "--threads"}, {}};
  m["plot"] = {{"-o"}, {}};
  return m;
}

kv::Options parse(const std::vector<std::string>& args, const CommandOptions& known) {
  kv::Options o;
  o.command = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    if (a.size() > 1 && a[0] == '-' && a != "-") {
      std::string value;
      bool inlineValue = false;
      const auto eq = a.find('=');
      if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
        inlineValue = true;
      }
      if (known.values.count(a)) {
        if (!inlineValue) {
          if (i + 1 >= args.size()) throw kv::UsageError{"option " + a + " needs a value"};
          value = args[++i];
        }
        o.values[a] = value;
      } else if (known.flags.count(a) && !inlineValue) {
        o.flags.insert(a);
      } else {
        throw kv::UsageError{"unknown option '" + args[i] + "' for " + o.command};
      }
    } else {
      if (!o.file.empty()) throw kv::UsageError{"more than one file given ('" + o.file + "' and '" + a + "')"};
      o.file = a;
    }
  }
  if (o.file.empty())
    throw kv::UsageError{o.command + (o.command == "import" ? " needs a CSV or JSON table"
                                      : o.command == "plot" ? " needs an HP-GL plot file"
                                                            : " needs an element file")};
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kv::generalHelp();
    return 2;
  }
  if (args[0] == "--version" && args.size() == 1) {
    std::cout << "kaldo-view " << kaldo::kVersion << "\n";
    return 0;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    if (args.size() > 1) std::cout << kv::commandHelp(args[1]);
    else std::cout << kv::generalHelp();
    return 0;
  }
  std::map<std::string, CommandOptions> table;
  optionTable(table);
  const auto it = table.find(args[0]);
  if (it == table.end()) {
    std::cerr << "kaldo-view: unknown command '" << args[0] << "' (see kaldo-view --help)\n";
    return 2;
  }
  for (const auto& a : args)
    if (a == "--help" || a == "-h") {
      std::cout << kv::commandHelp(args[0]);
      return 0;
    }
  auto usage = [&](const std::string& message) {
    std::cerr << "kaldo-view " << args[0] << ": " << message << " (see kaldo-view " << args[0] << " --help)\n";
    return 2;
  };
  try {
    const kv::Options o = parse(args, it->second);
    if (o.command == "info") return kv::runInfo(o, std::cout);
    if (o.command == "export") return kv::runExport(o, std::cout);
    if (o.command == "layout") return kv::runLayout(o, std::cout);
    if (o.command == "import") return kv::runImport(o, std::cout);
    if (o.command == "steer") return kv::runSteer(o, std::cout);
    if (o.command == "map") return kv::runMap(o, std::cout);
    if (o.command == "plot") return kv::runPlot(o, std::cout);
    return kv::runPattern(o, std::cout);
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
