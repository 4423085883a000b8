#pragma once
// A run context as the main program leaves it on entering the move loop: the
// random generator in its start state, the listing open and a batch in the
// working file, with scripted keyboard answers.  For tests of move commands.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "session/context.hpp"
#include "numeric/random.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"

namespace kaldo::testing {

struct BatchSession {
  std::filesystem::path dir;
  std::istringstream kb;
  std::ostringstream con;
  std::unique_ptr<Ctx> c;

  BatchSession(const std::string& tag, const std::string& keyboard, const std::vector<Record>& batch,
               int lengthUnit = 1)
      : dir(freshDirectory(tag)), kb(keyboard) {
    c = std::make_unique<Ctx>(kb, con, dir);
    int seed = -1;
    uniformDeviate(c->ran, seed);
    c->io.openListing(dir / "kaldo.out");
    c->files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    for (size_t i = 0; i < batch.size(); ++i) c->files.write(KALDO_TTP, static_cast<int>(i) + 2, batch[i]);
    c->run.count = static_cast<int>(batch.size());
    c->run.workUnit = KALDO_TTP;
    c->run.base = 0;
    c->run.lengthUnit = lengthUnit;
  }
  int& count() { return c->run.count; }
  // Every answer from now on comes from a command file with this text.
  void answersFromFile(const std::string& text) {
    writeFile(dir / "answers.txt", text);
    c->io.openCommandFile("answers.txt", dir / "answers.txt");
    c->io.inputUnit = COMMAND_FILE;
  }
  // A new, empty element file for the merge.
  void newElementFile(const std::string& name, float freq) {
    c->files.open(ELEMENT_FILE, name, OpenMode::New);
    c->run.fileOpen = true;
    c->run.freq = freq;
    c->run.k = wavenumber(freq);
    setElementCount(*c, 0);
  }
  std::vector<Record> batch() {
    std::vector<Record> out(static_cast<size_t>(c->run.count));
    for (size_t i = 0; i < out.size(); ++i) c->files.read(KALDO_TTP, static_cast<int>(i) + 2, out[i]);
    return out;
  }
  std::string console() {
    c->io.flush();
    return con.str();
  }
  std::string listing() {
    c->io.flush();
    return readFile(dir / "kaldo.out");
  }
};

inline bool sameRecord(const Record& a, const Record& b) {
  return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.Are == b.Are && a.Aim == b.Aim && a.e1 == b.e1 &&
         a.e2 == b.e2 && a.e3 == b.e3 && a.M == b.M;
}

}  // namespace kaldo::testing
