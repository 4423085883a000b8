// Every fixture in tests/dialogues is one scripted session of kaldo, checked
// against the console transcript, the listing and the files it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo::testing;

namespace {

// Directory order is unspecified, so the names are sorted to keep the test order stable. The
// extension is dropped here and put back by the test.
std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(KALDO_FIXTURE_DIR))
    if (e.path().extension() == ".dlg") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Dialogue : public ::testing::TestWithParam<std::string> {};

TEST_P(Dialogue, RunsAsRecorded) {
  fs::path file = fs::path(KALDO_FIXTURE_DIR) / (GetParam() + ".dlg");
  auto sections = parseFixture(readFile(file));
  bool update = std::getenv("KALDO_UPDATE_DIALOGUES") != nullptr;
  fs::path dir = freshDirectory(GetParam());
  // A set variable, even an empty one, turns on update: the fixture is then rewritten from
  // sections after the run.
  auto problems = runFixture(sections, dir, update);
  if (update) writeFile(file, writeFixture(sections));
  for (const auto& p : problems) ADD_FAILURE() << p;
  // A session with problems keeps its directory, so the files it left can be looked at.
  if (problems.empty()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Dialogue, ::testing::ValuesIn(fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           std::string n = p.param;
                           // gtest accepts only letters, digits and underscores here: "a-b"
                           // becomes "a_b", and "a.b" would clash with it.
                           std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return n;
                         });

}  // namespace
