// The examples of the README and of the manual in docs/, run as they are given
// there (the first session's transcript, its command file, the pattern at the
// prompt, the conformal design with its listing and deck), and the manual's
// claims about the dialogue, each checked on a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <set>
#include <streambuf>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo::testing;

namespace {

// A file of the manual: the README or one of docs/.
std::string manual(const std::string& name) {
  const fs::path source(KALDO_SOURCE_DIR);
  return readFile(name == "README.md" ? source / name : source / "docs" / name);
}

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

// Lines without their trailing blanks, which the manual does not keep.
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
  auto ex = examples(manual("replays.md"));
  ASSERT_EQ(ex.count("keyboard"), 1u);
  ASSERT_EQ(ex.count("listing"), 1u);
  fs::path dir = freshDirectory("readme");
  for (auto [it, end] = ex.equal_range("file"); it != end; ++it) writeFile(dir / it->second.first, it->second.second);
  std::istringstream kb(ex.find("keyboard")->second.second);
  std::ostringstream con, err;
  ASSERT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  std::string console = con.str();
  // The deck name, the pattern file name and the rotation axes of li,fi,si are
  // read from the command file without an echo; the rotation angles are echoed.
  EXPECT_NE(console.find(" Enter output listing file  Enter interpolated receiver/source file "
                         " Enter 3 rotation angles of array  0 0 0\n Enter rotation axes:  Enter translation"),
            std::string::npos)
      << console;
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

// Keyboard lines typed after the prompts of a transcript: each line asked for is
// the rest of the transcript's current line, once the console so far matches
// the transcript up to there, and it shows on the console as a terminal would
// echo it.  A console that leaves the transcript ends the typing.
class TranscriptTyping : public std::streambuf {
 public:
  TranscriptTyping(const std::string& transcript, std::ostringstream& console)
      : transcript_(transcript), console_(console) {}
  std::string mismatch;  // the console where it left the transcript

 protected:
  int_type underflow() override {
    if (!mismatch.empty()) return traits_type::eof();
    const std::string shown = trimmedComplete(console_.str());
    if (transcript_.compare(0, shown.size(), shown) != 0) {
      mismatch = shown;
      return traits_type::eof();
    }
    size_t eol = transcript_.find('\n', shown.size());
    if (eol == std::string::npos) return traits_type::eof();
    line_ = transcript_.substr(shown.size(), eol - shown.size()) + "\n";
    console_ << line_;
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(line_[0]);
  }

 private:
  // Complete lines lose their trailing blanks, which the manual does not keep;
  // the last, unfinished line (a prompt) keeps them.
  static std::string trimmedComplete(const std::string& text) {
    std::string out;
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
      std::string l = text.substr(start, nl - start);
      while (!l.empty() && l.back() == ' ') l.pop_back();
      out += l + "\n";
      start = nl + 1;
    }
    return out + text.substr(start);
  }
  std::string transcript_;
  std::ostringstream& console_;
  std::string line_;
};

const std::string& exampleOf(const std::multimap<std::string, std::pair<std::string, std::string>>& ex,
                             const std::string& kind, const std::string& name = "") {
  for (auto [it, end] = ex.equal_range(kind); it != end; ++it)
    if (it->second.first == name) return it->second.second;
  static const std::string none;
  ADD_FAILURE() << "the manual has no example " << kind << " " << name;
  return none;
}

// Types the transcript's answers after its prompts in dir and checks that
// kaldo writes exactly the transcript, blank lines included.
void expectTranscript(const std::string& transcript, const fs::path& dir) {
  std::ostringstream con, err;
  TranscriptTyping typing(transcript, con);
  std::istream kb(&typing);
  EXPECT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  EXPECT_EQ(typing.mismatch, "");
  EXPECT_EQ(trimmedLines(con.str()), transcript);
}

// The first session: typed after its prompts, kaldo writes exactly the
// transcript; its command file (in the page on replays) replays it.
TEST(Readme, FirstSessionRunsAsShown) {
  auto ex = examples(manual("README.md"));
  const std::string& transcript = exampleOf(ex, "session");
  const auto replays = examples(manual("replays.md"));
  fs::path dir = freshDirectory("readme-first");
  expectTranscript(transcript, dir);

  // The same session from the command file, the directives typed.
  fs::path replay = freshDirectory("readme-replay");
  writeFile(replay / "demo.txt", exampleOf(replays, "file", "demo.txt"));
  std::istringstream keys("1\ndemo.txt\nad,el,2\nli,fi\nex\n");
  std::ostringstream con2, err2;
  ASSERT_EQ(kaldo::runKaldo(keys, con2, err2, replay), 0) << err2.str();
  const std::string listing = transcript.substr(transcript.find("\n File:"), transcript.find(" kaldo: ex") -
                                                                               transcript.find("\n File:"));
  EXPECT_NE(trimmedLines(con2.str()).find(listing), std::string::npos) << con2.str();
  EXPECT_EQ(decodeRecords(replay / "demo.kel"), decodeRecords(dir / "demo.kel"));
  fs::remove_all(dir);
  fs::remove_all(replay);
}

// The pattern at the prompt: typed after its prompts, kaldo writes exactly the
// transcript, the pattern summary included.
TEST(Readme, PatternSessionRunsAsShown) {
  auto ex = examples(manual("dialogue.md"));
  fs::path dir = freshDirectory("readme-pattern");
  expectTranscript(exampleOf(ex, "pattern-session"), dir);
  fs::remove_all(dir);
}

struct ClaimRun {
  int status = 0;
  std::string console;
  std::string records;  // the element file, decoded
  std::uintmax_t bytes = 0;
};

// A run with keyboard lines only, on the element file r.kel at 1 GHz in inches.
ClaimRun run(const std::string& keys) {
  fs::path dir = freshDirectory("readme-claim");
  std::istringstream kb("0\nr.kel\n1\nyes\n1\n" + keys);
  std::ostringstream con, err;
  ClaimRun out;
  out.status = kaldo::runKaldo(kb, con, err, dir);
  out.console = con.str();
  out.records = decodeRecords(dir / "r.kel");
  out.bytes = fs::file_size(dir / "r.kel");
  fs::remove_all(dir);
  return out;
}

// "Zero spacings of ad,re and ad,he, and a zero radius of ad,ci, are not
// refused: every element of the batch then sits at the same point."
TEST(Readme, ZeroSpacingsStackTheElements) {
  const char* cases[] = {
      "ad,ci,3\n0 0\n0\n0\nex\n0\n",
      "ad,he,7\n0 0\n0\n0\nex\n0\n",
      "ad,re,4\n0 0\n2\n0 0\n1\n1\n0\n1\n1\n0\nex\n0\n",
  };
  const int counts[] = {3, 7, 4};
  for (size_t k = 0; k < 3; ++k) {
    ClaimRun r = run(std::string(cases[k]) + "ex\nno\n");
    EXPECT_EQ(r.status, 0) << cases[k];
    EXPECT_EQ(r.console.find("??"), std::string::npos) << cases[k];
    std::istringstream lines(r.records);
    std::string header, line;
    std::getline(lines, header);
    EXPECT_EQ(header, "header " + std::to_string(counts[k]) + " 1") << cases[k];
    int n = 0;
    while (std::getline(lines, line)) {
      ++n;
      float x = 1, y = 1, z = 1;
      ASSERT_EQ(std::sscanf(line.c_str(), "%*d: %f %f %f", &x, &y, &z), 3) << line;
      EXPECT_LT(std::fabs(x) + std::fabs(y) + std::fabs(z), 1e-6f) << cases[k] << " " << line;
    }
    EXPECT_EQ(n, counts[k]) << cases[k];
  }
}

// "a ch,fr to 0 GHz or below (refused, not asked again)"; "in a replay ... a
// frequency of 0 or below for a new file stops the run ... and the file is
// removed".
TEST(Readme, FrequencyChangeToZeroIsRefusedNotAskedAgain) {
  ClaimRun r = run("ad,el,1\n1 0 0\n0 0\n0 0 0\nch,fr\n0\nch,fr\n-2\nli,1\nex\nno\n");
  EXPECT_EQ(r.status, 0);
  const std::string refused =
      "\n Old Frequency (GHz) =    1.000\n Enter Frequency (GHz)  The frequency must be above 0 GHz: unchanged\n kaldo: ";
  EXPECT_EQ(r.console.find(refused + "\n Old"), r.console.find(refused)) << r.console;
  EXPECT_NE(r.console.find(refused + " Element No:      1\n           Location: X =      1.000"), std::string::npos)
      << r.console;
  EXPECT_EQ(r.records.substr(0, 11), "header 1 1\n");

  ClaimRun first = run("");
  (void)first;
  fs::path dir = freshDirectory("readme-new-frequency");
  std::istringstream kb("0\nf.kel\n1\nyes\n0\n-1\n2\nex\nno\n");
  std::ostringstream con, err;
  EXPECT_EQ(kaldo::runKaldo(kb, con, err, dir), 2);  // stopped at 0, not asked again
  EXPECT_EQ(err.str(),
            "kaldo: cannot create the element file \"f.kel\" at 0 GHz: the frequency must be above 0 GHz, after the "
            "prompt \"Enter Frequency (GHz)\" (the keyboard input, line 5)\n");
  EXPECT_FALSE(fs::exists(dir / "f.kel"));
  fs::remove_all(dir);
}

// "A removal that runs to the last element only lowers the count: the records
// cut off stay at the end of the file ... until later elements take their
// places.  A removal in the middle rewrites the file without them."
TEST(Readme, RemovalToTheEndLeavesTheRecordsPastTheCount) {
  const std::string five = "ad,el,5\n1 0 0\n0 0\n0 0 0\n2 0 0\n0 0\n0 0 0\n3 0 0\n0 0\n0 0 0\n"
                           "4 0 0\n0 0\n0 0 0\n5 0 0\n0 0\n0 0 0\n";
  ClaimRun cut = run(five + "ad,el,-2\n4\nex\nno\n");
  EXPECT_EQ(cut.records.substr(0, 11), "header 3 1\n");
  EXPECT_EQ(cut.bytes, 6u * 68u);  // the header, three elements and the two cut off
  ClaimRun refilled = run(five + "ad,el,-2\n4\nad,el,1\n9 0 0\n0 0\n0 0 0\nex\nno\n");
  EXPECT_EQ(refilled.records.substr(0, 11), "header 4 1\n");
  EXPECT_EQ(refilled.bytes, 6u * 68u);
  EXPECT_NE(refilled.records.find("\n4: 4.7911"), std::string::npos) << refilled.records;  // 9 in. at 1 GHz
  ClaimRun middle = run(five + "ad,el,-2\n2\nex\nno\n");
  EXPECT_EQ(middle.records.substr(0, 11), "header 3 1\n");
  EXPECT_EQ(middle.bytes, 4u * 68u);
}

// The options of each kaldo-view command in the manual's table of commands are
// those of its usage in kaldo-view --help.
TEST(Readme, ViewTableListsEveryOption) {
  const std::string readme = manual("kaldo-view.md");
  const std::string help = kaldo::testing::commandOutput(kaldo::testing::quote(KALDO_VIEW_BINARY) + " --help");
  ASSERT_FALSE(help.empty());
  auto options = [](const std::string& text) {
    std::set<std::string> out;
    for (size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 1)) {
      if (at > 0 && text[at - 1] != ' ' && text[at - 1] != '[' && text[at - 1] != '|') continue;
      size_t end = at + 1;
      if (end < text.size() && text[end] == '-') ++end;
      size_t word = end;
      while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
      if (end > word) out.insert(text.substr(at, end - at));
    }
    return out;
  };
  int rows = 0;
  for (const char* command : {"info", "export", "layout", "pattern"}) {
    // The usage: its first line and the lines continuing it.
    const size_t u = help.find(std::string("\nkaldo-view ") + command + " ");
    ASSERT_NE(u, std::string::npos) << command;
    size_t end = help.find('\n', u + 1);
    while (end != std::string::npos && help.compare(end + 1, 1, " ") == 0 &&
           help.find_first_not_of(' ', end + 1) != std::string::npos &&
           help[help.find_first_not_of(' ', end + 1)] == '[')
      end = help.find('\n', end + 1);
    const std::string usage = help.substr(u + 1, end - u - 1);
    // The manual's row: its first cell.
    const size_t r = readme.find(std::string("\n| `") + command + " FILE");
    ASSERT_NE(r, std::string::npos) << command;
    const std::string cell = readme.substr(r + 4, readme.find('`', r + 4) - r - 4);
    EXPECT_EQ(options(cell), options(usage)) << command << "\nmanual: " << cell << "\nhelp: " << usage;
    ++rows;
  }
  EXPECT_EQ(rows, 4);
}

}  // namespace
