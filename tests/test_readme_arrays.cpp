// The examples of kaldo-view's page of the manual (docs/kaldo-view.md: the
// array as built, tolerances, scans, element patterns and polarisation): the
// arrays made by kaldo from the page's own command files and from the
// conformal design of the page on replays, then every kaldo-view command of
// the blocks marked "view-run", each printing what the page shows (up to the
// " ..." that stands for the rest).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"
#include "tests/view_transcript.hpp"

namespace fs = std::filesystem;
using namespace kaldo::testing;

namespace {

// The fenced block after each line "<!-- example KIND NAME -->" of the kind.
std::vector<std::pair<std::string, std::string>> blocks(const std::string& readme, const std::string& kind) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto lines = transcriptLines(readme);
  const std::string head = "<!-- example " + kind;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind(head, 0) != 0 || (lines[i].size() > head.size() && lines[i][head.size()] != ' ')) continue;
    std::string name = lines[i].substr(head.size());
    name = name.substr(0, name.find(" -->"));
    if (!name.empty() && name[0] == ' ') name.erase(0, 1);
    std::string body;
    for (std::size_t j = i + 2; j < lines.size() && lines[j] != "```"; ++j) body += lines[j] + "\n";
    out.emplace_back(name, body);
  }
  return out;
}

// The keyboard lines of a "printf '...' | ./build/kaldo" the page gives for
// a command file.
std::string printedKeyboard(const std::string& readme, const std::string& commandFile) {
  const std::string start = "printf '1\\n" + commandFile + "\\n";
  const std::size_t at = readme.find(start);
  if (at == std::string::npos) return "";
  const std::size_t end = readme.find("' | ./build/kaldo", at);
  std::string text = readme.substr(at + 8, end - at - 8), out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(ReadmeArrays, EveryCommandPrintsWhatTheReadmeShows) {
  const fs::path docs = fs::path(KALDO_SOURCE_DIR) / "docs";
  const std::string readme = readFile(docs / "kaldo-view.md");
  const std::string replays = readFile(docs / "replays.md");
  const fs::path dir = freshDirectory("readme_arrays");
  for (const std::string* page : {&readme, &replays})
    for (const auto& [name, body] : blocks(*page, "file")) writeFile(dir / name, body);
  // The conformal design's cylinder, and the arrays of the command files.
  {
    const auto keyboard = blocks(replays, "keyboard");
    ASSERT_EQ(keyboard.size(), 1u);
    std::istringstream kb(keyboard[0].second);
    std::ostringstream con, err;
    ASSERT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  }
  for (const char* commandFile : {"taylor.txt", "line.txt", "cone.txt"}) {
    SCOPED_TRACE(commandFile);
    const std::string typed = printedKeyboard(readme, commandFile);
    ASSERT_FALSE(typed.empty());
    std::istringstream kb(typed);
    std::ostringstream con, err;
    ASSERT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  }
  fs::create_directories(dir / "view" / "examples");
  for (const auto& entry : fs::directory_iterator(fs::path(KALDO_SOURCE_DIR) / "view" / "examples"))
    if (entry.path().extension() != ".svg") fs::copy_file(entry.path(), dir / "view" / "examples" / entry.path().filename());
  int commands = 0;
  for (const auto& [name, block] : blocks(readme, "view-run")) commands += expectTranscript(block, dir);
  EXPECT_GE(commands, 6);
}

}  // namespace
