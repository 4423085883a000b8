// Every question kaldo can ask has an explanation for a person who answers
// "?", and every explanation belongs to a question kaldo asks.  The questions
// are found in the source, where every prompt is written: the text given to
// prompt(), every layout that ends without a line end ($), and the line shown
// before a title is typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "input/prompt_help.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;

// The source without its comments; string and character literals kept.
std::string withoutComments(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' || s[i] == '\'') {
      const char q = s[i];
      out += s[i];
      for (++i; i < s.size() && s[i] != q; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) out += s[i++];
        out += s[i];
      }
      if (i < s.size()) out += s[i];
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      out += '\n';
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 1;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A string literal of the source (adjacent literals joined) and what comes
// just before and after it.
struct Literal {
  std::string text;
  std::string before;
  std::string after;
};

std::vector<Literal> literals(const std::string& src) {
  std::vector<Literal> all;
  size_t i = 0;
  while ((i = src.find('"', i)) != std::string::npos) {
    if (i > 0 && src[i - 1] == '\'') {  // the character literal '"'
      ++i;
      continue;
    }
    Literal l;
    l.before = src.substr(i >= 40 ? i - 40 : 0, std::min<size_t>(i, 40));
    size_t j = i;
    while (j < src.size() && src[j] == '"') {
      for (++j; j < src.size() && src[j] != '"'; ++j) {
        if (src[j] == '\\' && j + 1 < src.size()) ++j;
        l.text += src[j];
      }
      ++j;
      const size_t next = src.find_first_not_of(" \t\n", j);
      if (next == std::string::npos || src[next] != '"') break;
      j = next;
    }
    l.after = src.substr(j, 120);
    all.push_back(l);
    i = j;
  }
  return all;
}

// The items of a layout's top level, split at its commas.
std::vector<std::string> layoutItems(const std::string& layout) {
  std::vector<std::string> items;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 1; i + 1 < layout.size(); ++i) {  // inside the outer parentheses
    const char ch = layout[i];
    if (ch == '\'') quoted = !quoted;
    if (!quoted && ch == '(') ++depth;
    if (!quoted && ch == ')') --depth;
    if (!quoted && depth == 0 && ch == ',') {
      items.push_back(cur);
      cur.clear();
      continue;
    }
    cur += ch;
  }
  items.push_back(cur);
  return items;
}

// The last line a layout shows, its values stood in for by '#'.
std::string shownLine(const std::string& layout) {
  std::string line;
  for (const std::string& item : layoutItems(layout)) {
    if (item.empty()) continue;
    if (item == "/") {
      line.clear();
      continue;
    }
    if (item.front() == '\'') {
      std::string t = item.substr(1, item.size() - 2);
      for (size_t at; (at = t.find("''")) != std::string::npos;) t.replace(at, 2, "'");
      line += t;
      continue;
    }
    size_t k = 0;
    while (k < item.size() && std::isdigit(static_cast<unsigned char>(item[k]))) ++k;
    const int repeat = k > 0 ? std::stoi(item.substr(0, k)) : 1;
    const char kind = k < item.size() ? item[k] : ' ';
    if (kind == 'X') {
      line += std::string(static_cast<size_t>(repeat), ' ');
    } else if (kind == 'I' || kind == 'F' || kind == 'E' || kind == 'A') {
      const int w = k + 1 < item.size() && std::isdigit(static_cast<unsigned char>(item[k + 1]))
                        ? std::stoi(item.substr(k + 1))
                        : 4;
      line += std::string(static_cast<size_t>(repeat * w), '#');
    }
  }
  return line;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Every prompt line in the sources of kaldo's subsystems, with where it is.
std::vector<std::pair<std::string, std::string>> promptsInSource() {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& dir : fs::directory_iterator(KALDO_SOURCE_DIR)) {
    const std::string name = dir.path().filename().string();
    if (!dir.is_directory() || name.front() == '.' || name.rfind("build", 0) == 0) continue;
    if (name == "tests" || name == "bench" || name == "fuzz" || name == "view") continue;
    for (const auto& f : fs::directory_iterator(dir.path())) {
      const std::string ext = f.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp") continue;
      const std::string where = name + "/" + f.path().filename().string();
      for (const Literal& l : literals(withoutComments(kaldo::testing::readFile(f.path())))) {
        const std::string before = trimmed(l.before);
        const bool layout = l.text.size() >= 4 && l.text.front() == '(' && l.text.back() == ')';
        if (layout && l.text.ends_with("$)")) {
          found.emplace_back(trimmed(shownLine(l.text)), where);
        } else if (before.ends_with("prompt(")) {
          found.emplace_back(trimmed(l.text), where);
        } else if (layout && before.ends_with("put(") && l.after.find("enterTitle(") != std::string::npos &&
                   l.after.find("enterTitle(") < l.after.find(';', l.after.find(';') + 1)) {
          found.emplace_back(trimmed(shownLine(l.text)), where);  // a title is typed on the next line
        }
      }
    }
  }
  return found;
}

// A prompt shown only by the title editor's command line (its prompt
// character): "?" there is the editor's own list of commands.
bool titleEditorLine(const std::string& shown) {
  return std::none_of(shown.begin(), shown.end(), [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); });
}

TEST(PromptHelp, EveryPromptHasAnExplanation) {
  const auto prompts = promptsInSource();
  ASSERT_GT(prompts.size(), 150u) << "the prompts were not found in " << KALDO_SOURCE_DIR;
  for (const auto& [shown, where] : prompts) {
    if (titleEditorLine(shown)) continue;
    const char* help = kaldo::promptHelp(shown);
    EXPECT_NE(help, nullptr) << where << ": \"" << shown << "\" has no explanation";
  }
}

TEST(PromptHelp, EveryExplanationBelongsToAPrompt) {
  const auto prompts = promptsInSource();
  for (const kaldo::PromptHelp& h : kaldo::promptHelpTable()) {
    const bool asked = std::any_of(prompts.begin(), prompts.end(), [&](const auto& p) {
      return kaldo::promptHelp(p.first) == h.help;
    });
    EXPECT_TRUE(asked) << "no prompt is explained by the entry \"" << h.prompt << "\"";
  }
}

// Where one prompt's text holds another's (" Enter file " in " Enter file with
// table of X and Y "), the longer, more particular one explains it.
TEST(PromptHelp, TheMostParticularEntryExplainsAPrompt) {
  const std::string table = kaldo::promptHelp("Enter file with table of X and Y");
  EXPECT_NE(table.find("table file"), std::string::npos) << table;
  const std::string command = kaldo::promptHelp("Enter file");
  EXPECT_NE(command.find("command file"), std::string::npos) << command;
  const std::string shownWithValues = kaldo::promptHelp("   12 Enter Position X, Y, Z");
  EXPECT_NE(shownWithValues.find("position"), std::string::npos) << shownWithValues;
  EXPECT_EQ(kaldo::promptHelp("Enter something kaldo never asks"), nullptr);
}

}  // namespace
