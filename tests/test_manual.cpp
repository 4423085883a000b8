// The manual as a whole: the README and the pages of docs/.  Every relative
// link leads to a file that is there, and to a heading of it; every page of
// docs/ opens with a contents list of its sections, and the README's table of
// contents names every page.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::testing::readFile;

namespace {

struct Heading {
  int level = 0;
  std::string title;
};

// The headings of a markdown page, outside its fenced blocks.
std::vector<Heading> headings(const std::string& page) {
  std::vector<Heading> out;
  std::istringstream in(page);
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (fenced || line.empty() || line[0] != '#') continue;
    const std::size_t hashes = line.find_first_not_of('#');
    if (hashes == std::string::npos || line[hashes] != ' ') continue;
    out.push_back({static_cast<int>(hashes), line.substr(hashes + 1)});
  }
  return out;
}

// The anchor GitHub gives a heading: lower case, blanks to hyphens, every
// other character but letters, digits, '-' and '_' dropped.
std::string anchor(const std::string& title) {
  std::string out;
  for (const char c : title) {
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ')
      out += '-';
    else if (std::isalnum(u) || c == '-' || c == '_')
      out += static_cast<char>(std::tolower(u));
  }
  return out;
}

// The targets of the links and pictures of a page, "](target)", outside its
// fenced and inline code.
std::vector<std::string> linkTargets(const std::string& page) {
  std::vector<std::string> out;
  std::istringstream in(page);
  bool fenced = false;
  bool code = false;  // inside inline code, which may run on to the next line of a paragraph
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (line.empty()) code = false;
    if (fenced) continue;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      if (line[i] == '`') code = !code;
      if (code || line[i] != ']' || line[i + 1] != '(') continue;
      const std::size_t end = line.find(')', i + 2);
      if (end == std::string::npos) continue;
      out.push_back(line.substr(i + 2, end - i - 2));
    }
  }
  return out;
}

const fs::path sourceDir(KALDO_SOURCE_DIR);

// The pages of docs/.
std::vector<fs::path> docsPages() {
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(sourceDir / "docs"))
    if (e.path().extension() == ".md") pages.push_back(e.path());
  return pages;
}

// The README, ARCHITECTURE.md and the pages of docs/.
std::vector<fs::path> manualPages() {
  std::vector<fs::path> pages = {sourceDir / "README.md", sourceDir / "ARCHITECTURE.md"};
  for (const fs::path& page : docsPages()) pages.push_back(page);
  return pages;
}

TEST(Manual, EveryRelativeLinkLeadsToAFileAndAHeading) {
  int links = 0;
  for (const fs::path& page : manualPages()) {
    SCOPED_TRACE(page.filename().string());
    for (const std::string& target : linkTargets(readFile(page))) {
      if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) continue;
      SCOPED_TRACE(target);
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const fs::path to = file.empty() ? page : page.parent_path() / file;
      ASSERT_TRUE(fs::exists(to)) << "no file " << to;
      ++links;
      if (hash == std::string::npos) continue;
      std::set<std::string> anchors;
      for (const Heading& h : headings(readFile(to))) anchors.insert(anchor(h.title));
      EXPECT_TRUE(anchors.count(target.substr(hash + 1))) << "no such heading in " << to.filename();
    }
  }
  EXPECT_GT(links, 0);
}

// "- [Title](#anchor)" lines at the top of a page, before its first section.
std::vector<std::string> contentsList(const std::string& page) {
  std::vector<std::string> out;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) break;
    const std::size_t lead = line.find_first_not_of(' ');
    if (lead == std::string::npos || line.compare(lead, 3, "- [") != 0) continue;
    const std::size_t close = line.find("](#", lead);
    if (close != std::string::npos) out.push_back(line.substr(lead + 3, close - lead - 3));
  }
  return out;
}

TEST(Manual, EveryPageOpensWithTheContentsOfItsSections) {
  int pages = 0;
  for (const fs::path& page : docsPages()) {
    SCOPED_TRACE(page.filename().string());
    const std::string text = readFile(page);
    std::vector<std::string> sections;
    for (const Heading& h : headings(text))
      if (h.level >= 2) sections.push_back(h.title);
    EXPECT_FALSE(sections.empty());
    EXPECT_EQ(contentsList(text), sections);
    ++pages;
  }
  EXPECT_GE(pages, 7);
}

TEST(Manual, TheReadmeNamesEveryPageAndItsSections) {
  const std::string readme = readFile(sourceDir / "README.md");
  const std::size_t manual = readme.find("\n## The manual\n");
  ASSERT_NE(manual, std::string::npos);
  const std::string toc = readme.substr(manual);
  for (const fs::path& page : docsPages()) {
    const std::string name = page.filename().string();
    SCOPED_TRACE(name);
    EXPECT_NE(toc.find("](docs/" + name + ")"), std::string::npos);
    for (const Heading& h : headings(readFile(page))) {
      if (h.level == 2) {
        EXPECT_NE(toc.find("](docs/" + name + "#" + anchor(h.title) + ")"), std::string::npos) << h.title;
      }
    }
  }
}

}  // namespace
