// kaldo-view and what stopped runs, full disks and other runs leave: a part
// record at the end of an element file, results that cannot be written, an
// output another run has open, and the owner and mode of an output replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::testing::freshDirectory;
using kaldo::testing::quote;
using kaldo::testing::readFile;
using kaldo::testing::runProgram;
using kaldo::testing::writeFile;

namespace {

kaldo::testing::ProgramRun view(const fs::path& dir, const std::vector<std::string>& args) {
  return runProgram(KALDO_VIEW_BINARY, dir, args);
}

// Two elements at 10 GHz, made by kaldo itself.
void makeTwo(const fs::path& dir) {
  writeFile(dir / "kb.txt", "0\ne.kel\n1\ny\n10\nad,el,2\n0 0 0\n0 0\n0 0 0\n1 0 0\n-3 45\n0 0 0\nex\nn\n");
  ASSERT_EQ(runProgram(KALDO_BINARY, dir, {}, dir / "kb.txt").status, 0);
}

// A kill during a merge can leave part of a record at the end: kaldo-view
// reads the counted records and warns; kaldo cuts the part off at its next
// open, after which there is nothing to warn of.
TEST(ViewReliability, APartRecordAtTheEndIsReadWithAWarning) {
  const fs::path dir = freshDirectory("view-torn");
  makeTwo(dir);
  const std::string whole = readFile(dir / "e.kel");
  writeFile(dir / "e.kel", whole + std::string(40, '\x11'));
  const auto exported = view(dir, {"export", "e.kel"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.err.find("warning: e.kel: it ends in 40 bytes of a record that a stopped run left unfinished"),
            std::string::npos)
      << exported.err;
  EXPECT_NE(exported.out.find("\n2,"), std::string::npos) << exported.out;
  for (const char* command : {"info", "pattern"}) EXPECT_EQ(view(dir, {command, "e.kel"}).status, 0) << command;
  writeFile(dir / "kb.txt", "0\ne.kel\n1\nn\nex\nn\n");
  ASSERT_EQ(runProgram(KALDO_BINARY, dir, {}, dir / "kb.txt").status, 0);
  EXPECT_EQ(readFile(dir / "e.kel"), whole);
  EXPECT_EQ(view(dir, {"info", "e.kel"}).err, "");
}

// Results that cannot be written are a failure with a message.
TEST(ViewReliability, AStandardOutputThatCannotBeWrittenFailsTheCommand) {
  const fs::path dir = freshDirectory("view-full");
  makeTwo(dir);
  for (const char* command : {"info", "export", "pattern"}) {
    const std::string line = "cd " + quote(dir.string()) + " && " + KALDO_VIEW_BINARY + " " + command +
                             " e.kel > /dev/full 2> err.txt";
    const int raw = std::system(line.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << command;
    EXPECT_EQ(WEXITSTATUS(raw), 1) << command;
    EXPECT_NE(readFile(dir / "err.txt").find("kaldo-view: cannot write the standard output"), std::string::npos)
        << command << ": " << readFile(dir / "err.txt");
  }
}

// steer --force and import --force over an existing file keep its owner,
// group and mode, as cp -p would; a new output gets the mode of a new file.
TEST(ViewReliability, ReplacedOutputsKeepTheirOwnerGroupAndMode) {
  const fs::path dir = freshDirectory("view-owner");
  makeTwo(dir);
  ASSERT_EQ(view(dir, {"export", "e.kel"}).status, 0);
  writeFile(dir / "t.csv", view(dir, {"export", "e.kel"}).out);
  const bool root = ::geteuid() == 0;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"steer", "e.kel", "-o", "o.kel", "--to", "1,1", "--force"},
           {"import", "t.csv", "-o", "o.kel", "--freq", "10", "--force"}}) {
    writeFile(dir / "o.kel", "old");
    ASSERT_EQ(::chmod((dir / "o.kel").c_str(), 0600), 0);
    if (root) {
      ASSERT_EQ(::chown((dir / "o.kel").c_str(), 65534, 65534), 0);
    }
    const auto run = view(dir, args);
    EXPECT_EQ(run.status, 0) << args[0] << ": " << run.err;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "o.kel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << args[0];
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u) << args[0];
      EXPECT_EQ(st.st_gid, 65534u) << args[0];
    }
    EXPECT_NE(readFile(dir / "o.kel"), "old") << args[0];
  }
  fs::remove(dir / "o.kel");
  ASSERT_EQ(view(dir, {"steer", "e.kel", "-o", "o.kel", "--to", "1,1"}).status, 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "o.kel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

// An output that a kaldo run has open as its element file is left to it.
TEST(ViewReliability, AnOutputAnotherRunHasOpenIsRefused) {
  const fs::path dir = freshDirectory("view-busy");
  makeTwo(dir);
  ASSERT_EQ(::mkfifo((dir / "keys").c_str(), 0644), 0);
  const std::string start = "cd " + quote(dir.string()) + " && (" + KALDO_BINARY +
                            " < keys > run.out 2>&1 &) && exec 3> keys && printf '0\\ne.kel\\n1\\nn\\n' >&3 && "
                            "for i in $(seq 300); do grep -q 'kaldo:' run.out && break; sleep 0.01; done && " +
                            KALDO_VIEW_BINARY + " steer e.kel -o e2.kel --to 1,1 > /dev/null && cp e.kel held.kel && " +
                            KALDO_VIEW_BINARY + " steer e2.kel -o e.kel --to 1,1 --force > view.out 2> view.err; "
                            "echo $? > view.status; printf 'ex\\nn\\n' >&3; exec 3>&-";
  ASSERT_EQ(std::system(("bash -c " + quote(start)).c_str()), 0);
  EXPECT_EQ(readFile(dir / "view.status"), "2\n") << readFile(dir / "view.err");
  EXPECT_NE(readFile(dir / "view.err").find("e.kel: another kaldo run (process "), std::string::npos)
      << readFile(dir / "view.err");
  EXPECT_EQ(readFile(dir / "e.kel"), readFile(dir / "held.kel"));
}

// A pen number far beyond any plotter's (and beyond an int) takes the last pen.
TEST(ViewReliability, APenNumberBeyondAnyPenTakesTheLast) {
  const fs::path dir = freshDirectory("view-pen");
  writeFile(dir / "p.hpgl", "IN;SP888888888888888888888888;PU;PA 0,0;PD;PA 1000,1000;\n");
  const auto run = view(dir, {"plot", "p.hpgl", "-o", "p.svg"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("1 pen strokes"), std::string::npos) << run.out;
  EXPECT_NE(readFile(dir / "p.svg").find("stroke=\"#707070\""), std::string::npos);  // pen 8, grey
}

}  // namespace
