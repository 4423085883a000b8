// The worked example of the README, run as the README gives it: its command
// file and keyboard lines in, its listing and deck out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo::testing;

namespace {

// The fenced blocks that follow "<!-- example KIND [NAME] -->" lines.
std::multimap<std::string, std::pair<std::string, std::string>> examples(const std::string& readme) {
  std::multimap<std::string, std::pair<std::string, std::string>> out;
  std::istringstream in(readme);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("<!-- example ", 0) != 0) continue;
    std::string head = line.substr(13, line.find(" -->") - 13);
    std::string kind = head.substr(0, head.find(' '));
    std::string name = head.find(' ') == std::string::npos ? "" : head.substr(head.find(' ') + 1);
    std::getline(in, line);  // the opening fence
    std::string body;
    while (std::getline(in, line) && line != "```") body += line + "\n";
    out.emplace(kind, std::make_pair(name, body));
  }
  return out;
}

// Lines without their trailing blanks, which the README does not keep.
std::string trimmedLines(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

TEST(Readme, ConformalExampleRunsAsShown) {
  auto ex = examples(readFile(fs::path(KALDO_SOURCE_DIR) / "README.md"));
  ASSERT_EQ(ex.count("keyboard"), 1u);
  ASSERT_EQ(ex.count("listing"), 1u);
  fs::path dir = freshDirectory("readme");
  for (auto [it, end] = ex.equal_range("file"); it != end; ++it) writeFile(dir / it->second.first, it->second.second);
  std::istringstream kb(ex.find("keyboard")->second.second);
  std::ostringstream con, err;
  ASSERT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  std::string console = con.str();
  size_t from = console.find("\n File:");
  ASSERT_NE(from, std::string::npos) << console;
  size_t to = console.find(" kaldo:", from);
  std::string listing = console.substr(from + 1, to - from - 1);
  EXPECT_EQ(trimmedLines(listing), trimmedLines(ex.find("listing")->second.second));
  for (auto [it, end] = ex.equal_range("deck"); it != end; ++it) {
    std::string deck = readFile(dir / it->second.first);
    std::string shown = it->second.second;
    EXPECT_EQ(trimmedLines(deck.substr(0, shown.size() + 200)).substr(0, trimmedLines(shown).size()),
              trimmedLines(shown));
  }
  fs::remove_all(dir);
}

}  // namespace
