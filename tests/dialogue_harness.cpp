/*
 * Drives kaldo from fixture text and compares what it produced. parseFixture splits the text into
 * ordered sections; runFixture walks them, placing files and calling runKaldo in-process for each
 * keyboard section. check then records a mismatch or, when updating, overwrites the expected text,
 * which writeFixture can turn back into a fixture. The runs of a fixture share one directory, so a
 * later run sees the files of the earlier ones. The remaining helpers build element files and
 * temporary directories and run programs through the shell.
 */
#include "tests/dialogue_harness.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "main/kaldo.hpp"
#include "store/record.hpp"

namespace kaldo::testing {

namespace fs = std::filesystem;

std::vector<Section> parseFixture(const std::string& content) {
  std::vector<std::string> lines;
  {
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  std::vector<Section> out;
  std::vector<std::string> body;
  // Ends the section being read: the collected lines become the text of the last section opened,
  // or a comment section when none is open yet. Line ends go only between lines, so a line "a"
  // followed by an empty line gives "a\n", a text that ends in a line end.
  auto flush = [&]() {
    std::string text;
    for (size_t i = 0; i < body.size(); ++i) text += (i ? "\n" : "") + body[i];
    if (out.empty()) {
      if (!body.empty()) out.push_back(Section{"comment", "", text});
    } else {
      out.back().text = text;
    }
    body.clear();
  };
  bool any = false;
  for (const std::string& line : lines) {
    if (line.rfind("=== ", 0) == 0) {
      if (!any) {
        flush();
        any = true;
      } else {
        flush();
      }
      std::string head = line.substr(4);
      // Only the first blank splits, so a name may itself hold blanks.
      size_t sp = head.find(' ');
      Section s;
      s.kind = head.substr(0, sp);
      if (sp != std::string::npos) s.name = head.substr(sp + 1);
      out.push_back(s);
      continue;
    }
    body.push_back(line);
  }
  flush();
  return out;
}

std::string writeFixture(const std::vector<Section>& sections) {
  std::string s;
  for (const Section& sec : sections) {
    if (sec.kind == "comment") {
      s += sec.text + "\n";
      continue;
    }
    s += "=== " + sec.kind + (sec.name.empty() ? "" : " " + sec.name) + "\n";
    // The line end added here is the one parsing drops, so a text survives the round trip. An
    // empty text is written as one blank line, which reads back as empty.
    s += sec.text + "\n";
  }
  return s;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

namespace {
std::string shortest(float v) {
  char buf[48];
  // Without a precision, to_chars gives the shortest digits that read back to the same float, such
  // as 0.1.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace

std::string decodeRecords(const fs::path& file) {
  if (!fs::exists(file)) return "(absent)";
  std::string bytes = readFile(file);
  std::string s;
  size_t nrec = bytes.size() / RECORD_BYTES;
  for (size_t r = 0; r < nrec; ++r) {
    Record rec;
    std::memcpy(&rec, bytes.data() + r * RECORD_BYTES, RECORD_BYTES);
    if (r > 0) s += '\n';
    if (r == 0) {
      int nel = 0;
      float freq = 0;
      decodeHeader(rec, nel, freq);
      s += "header " + std::to_string(nel) + " " + shortest(freq);
      continue;
    }
    float w[17];
    std::memcpy(w, &rec, sizeof w);
    s += std::to_string(r) + ":";
    for (float x : w) s += " " + shortest(x);
  }
  // A file of 140 bytes shows two records and 4 stray bytes.
  if (bytes.size() % RECORD_BYTES != 0) s += "\n(" + std::to_string(bytes.size() % RECORD_BYTES) + " stray bytes)";
  return s;
}

fs::path freshDirectory(const std::string& tag) {
  static std::mt19937_64 rng(std::random_device{}());
  fs::path base = fs::temp_directory_path() / "kaldo-tests";
  fs::create_directories(base);
  // create_directory returns false when the name is taken, so another number is tried; the process
  // id helps keep parallel test programs apart.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = base / (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000000));
    if (fs::create_directory(p)) return p;
  }
  throw std::runtime_error("cannot make a temporary directory");
}

void writeElements(const fs::path& p, const std::vector<Record>& el, float freq, int nel) {
  std::ofstream f(p, std::ios::binary);
  // An explicit nel may disagree with the records written, which gives a file with a wrong count.
  const Record h = encodeHeader(nel < 0 ? static_cast<int>(el.size()) : nel, freq);
  f.write(reinterpret_cast<const char*>(&h), RECORD_BYTES);
  for (const auto& r : el) f.write(reinterpret_cast<const char*>(&r), RECORD_BYTES);
}

int countOf(const std::string& s, const std::string& what) {
  int n = 0;
  // Stepping by one finds overlaps: "aa" occurs twice in "aaa".
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

std::string pad76(const std::string& s) {
  std::string t = s;
  t.resize(76, ' ');
  return t;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

ProgramRun runProgram(const std::string& program, const fs::path& dir, const std::vector<std::string>& args,
                      const fs::path& input) {
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  ProgramRun r;
  // The redirections take effect after the cd, so a relative dir or input path would be looked up
  // from inside dir.
  r.command = "cd " + quote(dir.string()) + " && " + quote(program);
  for (const auto& a : args) r.command += " " + quote(a);
  if (!input.empty()) r.command += " <" + quote(input.string());
  r.command += " >" + quote(out.string()) + " 2>" + quote(err.string());
  const int raw = std::system(r.command.c_str());
  r.exited = WIFEXITED(raw);
  r.status = r.exited ? WEXITSTATUS(raw) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

namespace {

std::string firstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  int line = 1;
  while (true) {
    bool ha = static_cast<bool>(std::getline(a, la));
    bool hb = static_cast<bool>(std::getline(b, lb));
    // getline reads "a" and "a\n" alike, so two texts can differ without a differing line.
    if (!ha && !hb) return "(they differ only in the final line end)";
    if (!ha || !hb || la != lb) {
      return "line " + std::to_string(line) + ":\n    expected: [" + (ha ? la : "<end>") + "]\n    actual:   [" +
             (hb ? lb : "<end>") + "]";
    }
    ++line;
  }
}

void check(std::vector<std::string>& problems, Section& sec, const std::string& actual, bool update,
           const std::string& what) {
  if (update) {
    sec.text = actual;
    return;
  }
  if (sec.text != actual) problems.push_back(what + " differs at " + firstDifference(sec.text, actual));
}

}  // namespace

std::vector<std::string> runFixture(std::vector<Section>& sections, const fs::path& dir, bool update) {
  std::vector<std::string> problems;
  size_t i = 0;
  int run = 0;
  while (i < sections.size()) {
    Section& s = sections[i];
    if (s.kind == "file") {
      writeFile(dir / s.name, s.text + "\n");
      ++i;
      continue;
    }
    // Expected sections count only in the group that follows a keyboard section; one placed after
    // a file section is passed over.
    if (s.kind != "keyboard") {
      ++i;
      continue;
    }
    ++run;
    std::string tag = "run " + std::to_string(run) + ": ";
    // Parsing dropped the last line end, so it is put back; an empty section is a keyboard already
    // at end of input.
    std::istringstream keyboard(s.text.empty() ? std::string() : s.text + "\n");
    std::ostringstream console, errors;
    int status = runKaldo(keyboard, console, errors, dir);
    ++i;
    bool sawExit = false, sawErrors = false;
    // The expected sections here belong to the run just made; a file or keyboard section ends the
    // group. Kinds not named below are ignored.
    for (; i < sections.size() && sections[i].kind != "keyboard" && sections[i].kind != "file"; ++i) {
      Section& e = sections[i];
      if (e.kind == "console") {
        check(problems, e, console.str(), update, tag + "console");
      } else if (e.kind == "errors") {
        sawErrors = true;
        check(problems, e, errors.str(), update, tag + "errors");
      } else if (e.kind == "exit") {
        sawExit = true;
        if (update)
          e.name = std::to_string(status);
        else if (e.name != std::to_string(status))
          problems.push_back(tag + "exit status " + std::to_string(status) + ", expected " + e.name);
      } else if (e.kind == "listing") {
        check(problems, e, readFile(dir / "kaldo.out"), update, tag + "listing");
      } else if (e.kind == "text") {
        std::string got = fs::exists(dir / e.name) ? readFile(dir / e.name) : std::string("(absent)");
        check(problems, e, got, update, tag + "text file " + e.name);
      } else if (e.kind == "records") {
        check(problems, e, decodeRecords(dir / e.name), update, tag + "records of " + e.name);
      } else if (e.kind == "absent") {
        if (fs::exists(dir / e.name)) problems.push_back(tag + e.name + " exists after the run");
      }
    }
    // Without an exit or errors section the run must still end with status 0 and a silent error
    // stream. This holds when updating too, since updating rewrites sections but adds none.
    if (!sawExit && status != 0) problems.push_back(tag + "exit status " + std::to_string(status) + ", expected 0");
    if (!sawErrors && !errors.str().empty()) problems.push_back(tag + "unexpected errors: " + errors.str());
  }
  return problems;
}

}  // namespace kaldo::testing
