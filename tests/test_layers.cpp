// The folders of kaldo form layers: the ground (store, input, geometry,
// numeric), the session (the run context and the state it owns), the
// subsystems (among them the pattern engine, the interchange of element files
// and the pictures that kaldo-view draws), and the top: kaldo's directive and
// move loops and main, and beside them kaldo-view's command line (view), neither
// including the other.  A folder includes headers of its own layer or of the
// layers below, never above, and no chain of includes between folders leads
// back to where it started.  A folder with an interface header is included by
// its siblings and by the top only through that header.  tests/, bench/ and
// fuzz/ stand outside and may include anything; a folder that is not in the
// table below is not checked, so a new one gets its layer here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;

namespace {

// The layer of each folder, from the ground up.
const std::map<std::string, int> kLayer = {
    {"store", 0},        {"input", 0},      {"geometry", 0},   {"numeric", 0},      {"session", 1},
    {"distributions", 2}, {"generators", 2}, {"transforms", 2}, {"confine", 2},      {"amplitude", 2},
    {"export", 2},       {"plot", 2},       {"pattern", 2},    {"interchange", 2},  {"render", 2},
    {"report", 2},       {"main", 3},         {"view", 3},
};

// The one header through which the folders of its own layer and above see a
// folder that has one.
const std::map<std::string, std::string> kInterface = {
    {"plot", "plot.hpp"},
    {"pattern", "pattern.hpp"},
    {"interchange", "interchange.hpp"},
    {"render", "render.hpp"},
    {"report", "report.hpp"},
};

// Folder -> folder it includes -> the first file that does it.
using IncludeGraph = std::map<std::string, std::map<std::string, std::string>>;

// One include of a header of another layered folder: who includes it (folder
// and file) and what (folder and header).
struct FolderInclude {
  std::string folder, file, to, header;
};

// Every include between the layered folders of the tree at root.
std::vector<FolderInclude> folderIncludes(const fs::path& root) {
  std::vector<FolderInclude> out;
  const std::regex include(R"re(^\s*#\s*include\s*"([A-Za-z0-9_]+)/([^"]*)")re");
  for (const auto& [folder, layer] : kLayer) {
    (void)layer;
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp") continue;
      std::ifstream in(entry.path());
      std::string line;
      std::smatch m;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, m, include)) continue;
        const std::string to = m[1].str();
        if (to != folder && kLayer.count(to))
          out.push_back({folder, entry.path().filename().string(), to, m[2].str()});
      }
    }
  }
  return out;
}

// The includes between the layered folders of the tree at root.
IncludeGraph includeGraph(const fs::path& root) {
  IncludeGraph g;
  for (const auto& [folder, layer] : kLayer) {
    (void)layer;
    g[folder];
  }
  for (const auto& i : folderIncludes(root)) g[i.folder].emplace(i.to, i.file);
  return g;
}

// Every include, from a folder of the same layer or above, of a header of a
// folder with an interface header other than that header, as
// "from/file -> to/header".
std::vector<std::string> includesPastTheInterface(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& i : folderIncludes(root)) {
    const auto it = kInterface.find(i.to);
    if (it == kInterface.end() || kLayer.at(i.to) > kLayer.at(i.folder)) continue;
    if (i.header != it->second) out.push_back(i.folder + "/" + i.file + " -> " + i.to + "/" + i.header);
  }
  return out;
}

// Every include of a folder in a higher layer, as "from/file -> to".
std::vector<std::string> upwardIncludes(const IncludeGraph& g) {
  std::vector<std::string> out;
  for (const auto& [from, tos] : g)
    for (const auto& [to, file] : tos)
      if (kLayer.at(to) > kLayer.at(from)) out.push_back(from + "/" + file + " -> " + to);
  return out;
}

// A chain of folders that includes its way back to its start, if there is one.
std::optional<std::vector<std::string>> includeCycle(const IncludeGraph& g) {
  std::map<std::string, int> state;  // 0 unseen, 1 on the current path, 2 done
  std::vector<std::string> path;
  std::optional<std::vector<std::string>> found;
  auto visit = [&](auto&& self, const std::string& f) -> void {
    state[f] = 1;
    path.push_back(f);
    auto it = g.find(f);
    if (it != g.end()) {
      for (const auto& [to, file] : it->second) {
        (void)file;
        if (found) break;
        if (state[to] == 1) {
          std::vector<std::string> cycle(std::find(path.begin(), path.end(), to), path.end());
          cycle.push_back(to);
          found = cycle;
        } else if (state[to] == 0) {
          self(self, to);
        }
      }
    }
    path.pop_back();
    state[f] = 2;
  };
  for (const auto& [f, tos] : g) {
    (void)tos;
    if (!found && state[f] == 0) visit(visit, f);
  }
  return found;
}

std::string joined(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : sep) + x;
  return s;
}

TEST(Layers, NoFolderIncludesALayerAboveIt) {
  const IncludeGraph g = includeGraph(KALDO_SOURCE_DIR);
  EXPECT_FALSE(g.at("session").empty()) << "the source tree was not found";
  const auto up = upwardIncludes(g);
  EXPECT_TRUE(up.empty()) << joined(up, "\n");
}

TEST(Layers, FoldersWithAnInterfaceHeaderAreSeenOnlyThroughIt) {
  const auto past = includesPastTheInterface(KALDO_SOURCE_DIR);
  EXPECT_TRUE(past.empty()) << joined(past, "\n");
}

TEST(Layers, TheTwoProgramsDoNotIncludeEachOther) {
  const IncludeGraph g = includeGraph(KALDO_SOURCE_DIR);
  EXPECT_FALSE(g.at("view").empty()) << "the source tree was not found";
  EXPECT_EQ(g.at("main").count("view"), 0u) << "main/" << g.at("main").at("view") << " includes view/";
  EXPECT_EQ(g.at("view").count("main"), 0u) << "view/" << g.at("view").at("main") << " includes main/";
}

TEST(Layers, NoChainOfIncludesBetweenFoldersComesBackToItsStart) {
  const auto cycle = includeCycle(includeGraph(KALDO_SOURCE_DIR));
  EXPECT_FALSE(cycle.has_value()) << joined(cycle.value_or(std::vector<std::string>{}), " -> ");
}

// The checks themselves, on graphs made up for them.
TEST(Layers, TheChecksSeeAnUpwardIncludeAndACycle) {
  IncludeGraph up;
  up["plot"]["main"] = "graph.cpp";
  EXPECT_EQ(upwardIncludes(up), std::vector<std::string>{"plot/graph.cpp -> main"});

  IncludeGraph circle;
  circle["generators"]["plot"] = "ring_filled.cpp";
  circle["plot"]["confine"] = "graph.cpp";
  circle["confine"]["generators"] = "scheme.hpp";
  ASSERT_TRUE(includeCycle(circle).has_value());
  EXPECT_EQ(includeCycle(circle)->size(), 4u);
  EXPECT_TRUE(upwardIncludes(circle).empty());

  // A sibling and the top past the interface header; the folder itself and one
  // through the header are fine.
  const fs::path tree = kaldo::testing::freshDirectory("layers-interface");
  for (const char* d : {"render", "view", "pattern", "generators"}) fs::create_directories(tree / d);
  std::ofstream(tree / "render" / "plot.cpp") << "#include \"pattern/cuts.hpp\"\n";
  std::ofstream(tree / "view" / "map.cpp") << "#include \"render/svg.hpp\"\n#include \"pattern/pattern.hpp\"\n";
  std::ofstream(tree / "pattern" / "cuts.cpp") << "#include \"pattern/cuts.hpp\"\n";
  std::ofstream(tree / "generators" / "ring.cpp") << "#include \"plot/plot.hpp\"\n";
  EXPECT_EQ(includesPastTheInterface(tree),
            (std::vector<std::string>{"render/plot.cpp -> pattern/cuts.hpp", "view/map.cpp -> render/svg.hpp"}));
  fs::remove_all(tree);

  IncludeGraph fine;
  fine["generators"]["plot"] = "ring_filled.cpp";
  fine["plot"]["session"] = "graph.cpp";
  fine["session"]["store"] = "context.hpp";
  EXPECT_FALSE(includeCycle(fine).has_value());
  EXPECT_TRUE(upwardIncludes(fine).empty());
}

}  // namespace
