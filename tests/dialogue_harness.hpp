#pragma once
// Whole scripted runs of kaldo, driven in-process from fixture files.
//
// A fixture (tests/dialogues/*.dlg) is a sequence of sections, each opened by a
// line "=== <kind> [name]":
//
//   === file NAME        a text file placed in the run's directory before the
//                        next run (a command file, a polygon file, ...)
//   === keyboard         the lines typed at the keyboard; each keyboard section
//                        is one run of kaldo, in a directory shared by all the
//                        runs of the fixture
//   === console          the console transcript of that run, exactly
//   === errors           what the run reported on its error stream
//   === exit N           its exit status (0 when the section is absent)
//   === listing          the listing file kaldo.out after the run
//   === text NAME        a text file the run wrote (a BSC deck, a plot file)
//   === records NAME     an element file after the run, decoded: one line
//                        "header NEL FREQ", then one line per further record
//                        "r: X Y Z Are Aim e1 e2 e3 M11 M21 M31 M12 ... M33"
//                        (shortest decimal forms, which read back to the same
//                        binary32 values)
//   === absent NAME      a file that must not exist after the run
//
// A section's text is every line up to the next section line; the line end
// just before the next section line is not part of it.  Trailing blanks count.
// Lines before the first section are comments.
//
// With KALDO_UPDATE_DIALOGUES=1 in the environment the expected sections are
// rewritten from what the runs produced (check the result by eye).
#include <filesystem>
#include <string>
#include <vector>

namespace kaldo::testing {

struct Section {
  std::string kind;
  std::string name;
  std::string text;
};

std::vector<Section> parseFixture(const std::string& content);
std::string writeFixture(const std::vector<Section>& sections);

// Decoded text of an element file, as in a records section.
std::string decodeRecords(const std::filesystem::path& file);

// Runs the fixture in dir; returns a list of mismatches (empty when all match).
// When update is true, the expected sections are replaced by the actual ones.
std::vector<std::string> runFixture(std::vector<Section>& sections, const std::filesystem::path& dir, bool update);

// A fresh, empty directory under the system's temporary directory.
std::filesystem::path freshDirectory(const std::string& tag);

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& content);

}  // namespace kaldo::testing
