// The text files a user names (polygon, table, level, coefficient and command
// files) when the name is a directory, a FIFO or a device: kaldo never waits
// in open() for such a file, says which file and why, and ends the command or
// the run as it would for a file that cannot be opened.  Only the command
// file may be a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <sstream>
#include <string>
#include <thread>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::testing::decodeRecords;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;
using kaldo::testing::runProgram;
using kaldo::testing::TypedLines;
using kaldo::testing::writeFile;

namespace {

// A new file e.kel at 1 GHz, then a ring of 8 (radius 2 in.) at " move: ".
const std::string RING = "0\ne.kel\n1\ny\n1\nad,ci,8\n0 0\n2\n0\n";

struct Use {
  const char* role;
  std::string keyboard;  // X stands for the file's name
  int status;            // 0: the command is refused, the run goes on; 2: the run stops
  const char* says;      // before the reason
  int elements;          // in e.kel afterwards
};

std::string named(std::string s, const std::string& name) {
  for (size_t at = s.find("@X"); at != std::string::npos; at = s.find("@X")) s.replace(at, 2, name);
  return s;
}

TEST(DataFiles, ADirectoryAFifoOrADeviceIsNoTextFile) {
  const Use uses[] = {
      {"polygon", RING + "po\n@X\n1\ny\nex\n0\nex\nn\n", 0, "Cannot open polygon file @X (", 8},
      {"table", RING + "co,sp\n@X\n1 2\n0 0\n0 0\n1\ny\nex\n0\nex\nn\n", 0, "Cannot open table file @X (", 8},
      {"level", RING + "qa\n2\n@X\nex\n0\nex\nn\n", 2, "the level file \"@X\": cannot open it (", 0},
      {"coefficient", "0\ne.kel\n1\ny\n1\nad,re,3\n0 0\n3\n1 1\n1\n8\n@X\n0\nex\nn\n", 2,
       "the coefficient file \"@X\": cannot open it (", 0},
      {"command", "1\n@X\nex\n", 2, "the command file \"@X\": cannot open it (", -1},
  };
  struct Kind {
    const char* what;
    const char* reason;
  };
  const Kind kinds[] = {{"dir", "it is a directory"}, {"fifo", "it is a FIFO"}, {"device", "it is a device"}};
  for (const Use& u : uses) {
    for (const Kind& k : kinds) {
      const std::string what = k.what;
      if (std::string(u.role) == "command" && what != "dir") continue;  // a pipe or a device may feed the answers
      const fs::path dir = freshDirectory("data-files");
      std::string name = "thing";
      if (what == "dir") fs::create_directory(dir / name);
      if (what == "fifo") {
        ASSERT_EQ(::mkfifo((dir / name).c_str(), 0644), 0);
      }
      if (what == "device") name = "/dev/null";
      writeFile(dir / "keyboard.txt", named(u.keyboard, name));
      const auto run = runProgram("timeout", dir, {"20", KALDO_BINARY}, dir / "keyboard.txt");
      const std::string label = std::string(u.role) + " file as a " + what;
      EXPECT_EQ(run.status, u.status) << label << ": " << run.err;
      const std::string says = named(u.says, name) + k.reason + ")";
      EXPECT_NE((run.out + run.err).find(says), std::string::npos) << label << "\n" << run.out << run.err;
      if (u.elements >= 0) {
        const std::string records = decodeRecords(dir / "e.kel");
        EXPECT_EQ(records.substr(0, records.find(' ', 7)), "header " + std::to_string(u.elements)) << label;
      }
      for (const char* scratch : {"kaldo.ttp", "kaldo.tmp", "KALDOT"}) EXPECT_FALSE(fs::exists(dir / scratch)) << label;
    }
  }
}

// A person who names a directory as the polygon file is told so and asked
// for the name again.
TEST(DataFiles, APersonIsAskedForTheNameAgain) {
  const fs::path dir = freshDirectory("data-files-person");
  fs::create_directory(dir / "adir");
  writeFile(dir / "square.txt", "4\n-1 -1\n1 -1\n1 1\n-1 1\n");
  TypedLines person({"0", "e.kel", "1", "y", "1", "ad,ci,8", "0 0", "2", "0", "po", "adir", "square.txt", "1", "y",
                     "ex", "0", "ex", "n"});
  std::istringstream none;
  std::ostringstream con, err;
  EXPECT_EQ(kaldo::runKaldo(none, con, err, dir, &person), 0) << err.str();
  EXPECT_NE(con.str().find(" The polygon file adir cannot be read (it is a directory): type another name"),
            std::string::npos)
      << con.str();
  EXPECT_NE(person.shown.find(" Enter Polygon file adir\n"), std::string::npos) << person.shown;
  EXPECT_NE(person.shown.find(" Enter Polygon file square.txt\n"), std::string::npos) << person.shown;
  EXPECT_NE(con.str().find("Polygon ranges"), std::string::npos) << con.str();
}

// The command file may be a FIFO that a script writes into.
TEST(DataFiles, ACommandFileMayBeAFifo) {
  const fs::path dir = freshDirectory("data-files-fifo");
  ASSERT_EQ(::mkfifo((dir / "answers").c_str(), 0644), 0);
  std::thread writer([&] { writeFile(dir / "answers", "e.kel\n1\ny\n2.5\nn\n"); });
  writeFile(dir / "keyboard.txt", "1\nanswers\nex\n");
  const auto run = runProgram("timeout", dir, {"20", KALDO_BINARY}, dir / "keyboard.txt");
  writer.join();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(decodeRecords(dir / "e.kel"), "header 0 2.5");
}

// A table that cannot be used in a replayed trial answered "no" leaves the
// next trial free to name one that can: the answers stay with their prompts.
TEST(DataFiles, AReplayedTrialAfterAnUnusableTableNamesAnother) {
  const fs::path dir = freshDirectory("data-files-retry");
  fs::create_directory(dir / "adir");
  writeFile(dir / "cut.txt", "-20 1\n20 1\n");
  const std::string kb =
      RING + "co,sp\nadir\n1 2\n0 0\n0 0\n1\nno\ncut.txt\n1 2\n0 0\n0 0\n1\ny\nex\n0\nex\nn\n";
  std::istringstream in(kb);
  std::ostringstream con, err;
  EXPECT_EQ(kaldo::runKaldo(in, con, err, dir), 0) << err.str() << con.str();
  // The ring of radius 2 in. keeps the elements at Y <= 1 in.: 5 of 8.
  const std::string records = decodeRecords(dir / "e.kel");
  EXPECT_EQ(records.substr(0, records.find(' ', 7)), "header 5") << con.str();
  EXPECT_EQ(con.str().find("array unchanged"), std::string::npos) << con.str();
}

}  // namespace

namespace {

// A FIFO command file that nothing writes into holds the run at its open,
// until a stop signal ends it; there is no element file yet to save.
TEST(DataFiles, AStopSignalWhileACommandFileWaitsEndsTheRun) {
  const fs::path dir = freshDirectory("data-files-wait");
  ASSERT_EQ(::mkfifo((dir / "answers").c_str(), 0644), 0);
  writeFile(dir / "keyboard.txt", "1\nanswers\nex\n");
  const auto run = runProgram("timeout", dir, {"--preserve-status", "-s", "TERM", "2", KALDO_BINARY},
                              dir / "keyboard.txt");
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_EQ(run.err, "kaldo: stopped by signal 15\n");
}

}  // namespace
