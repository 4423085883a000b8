// kaldo at a real terminal (run inside tmux where tmux is installed): a
// directive is typed, recalled with the up-arrow, edited and carried out; the
// history is kept between runs in the home directory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tests/dialogue_harness.hpp"
#include "tests/tmux_terminal.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo::testing::tty;

// A wrong answer typed at the terminal is explained in one plain line and
// asked again; nothing typed before is lost and the run ends normally.
TEST(Terminal, AWrongAnswerIsAskedAgain) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<const char*> shown;  // lines the screen must hold
  };
  const std::vector<Case> cases = {
      {"text for a number",
       {{"Enter input 0 keyboard, 1 file", "zero"}, {"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "e.kel"},
        {"Enter units", "1"}, {"New File?", "y"}, {"Enter Frequency (GHz)", "one"}, {"Enter Frequency (GHz)", "1"},
        {" kaldo:", "ex"}, {"Another file?", "n"}},
       {" A whole number is expected here: type it again", " A number is expected here: type it again"}},
      {"text among three numbers",
       kNewFile + std::vector<Step>{{" kaldo:", "ad,el,2"},
                                    {"1 Enter Position X, Y, Z", "1 2 3"},
                                    {"1 Enter Ampl(dB), Phase", "0 0"},
                                    {"Enter Euler Angles", "0 0 0"},
                                    {"2 Enter Position X, Y, Z", "4 five 6"},
                                    {"2 Enter Position X, Y, Z", "4 5 6"},
                                    {"2 Enter Ampl(dB), Phase", "-3 10"},
                                    {"Enter Euler Angles", "0 0 0"},
                                    {" kaldo:", "li,fi"},
                                    {" kaldo:", "ex"},
                                    {"Another file?", "n"}},
       {" 3 numbers are expected here, separated by blanks or commas: type them again",
        "    1      1.000     2.000     3.000", "    2      4.000     5.000     6.000    -3.00   10.00"}},
      {"an existing file answered yes",
       {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "old.kel"}, {"Enter units", "1"},
        {"New File?", "y"}, {"Enter File Name", "old.kel"}, {"Enter units", "1"}, {"New File?", "n"},
        {" kaldo:", "ex"}, {"Another file?", "n"}},
       {" old.kel exists already: answer no to open it, or give another name", " Number of Elements:      2"}},
      {"a missing file answered no",
       {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "none.kel"}, {"Enter units", "1"},
        {"New File?", "n"}, {"Enter File Name", "old.kel"}, {"Enter units", "1"}, {"New File?", "n"},
        {" kaldo:", "ex"}, {"Another file?", "n"}},
       {" There is no file none.kel: answer yes to make it, or give another name", " Number of Elements:      2"}},
      {"no file name",
       {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", ""}, {"Enter File Name", "e.kel"},
        {"Enter units", "1"}, {"New File?", "y"}, {"Enter Frequency (GHz)", "1"}, {" kaldo:", "ex"},
        {"Another file?", "n"}},
       {" A file name is needed here: type it again"}},
      {"a name kaldo is using",
       {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "KALDOT"}, {"Enter File Name", "e.kel"},
        {"Enter units", "1"}, {"New File?", "y"}, {"Enter Frequency (GHz)", "1"}, {" kaldo:", "ex"},
        {"Another file?", "n"}},
       {" That name belongs to a file kaldo is using; choose another"}},
      {"a unit outside 1 to 4",
       {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "e.kel"}, {"Enter units", "7"},
        {"Enter units", "1"}, {"New File?", "y"}, {"Enter Frequency (GHz)", "1"}, {" kaldo:", "ex"},
        {"Another file?", "n"}},
       {" The units must be 1, 2, 3 or 4"}},
      {"a new file's frequency of 0",
       {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "e.kel"}, {"Enter units", "1"},
        {"New File?", "y"}, {"Enter Frequency (GHz)", "0"}, {"Enter Frequency (GHz)", "1"}, {" kaldo:", "ex"},
        {"Another file?", "n"}},
       {" The frequency must be above 0 GHz"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fs::path dir = kaldo::testing::freshDirectory("tty-wrong");
    makeElementFile(dir, "old.kel", 2);
    const std::string oldBytes = kaldo::testing::readFile(dir / "old.kel");
    Terminal t(dir, "wrong");
    ASSERT_TRUE(t.started());
    EXPECT_EQ(play(t, k.steps), "") << t.screen();
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    const std::string s = t.screen();
    for (const char* line : k.shown) EXPECT_NE(s.find(line), std::string::npos) << line << "\n" << s;
    EXPECT_EQ(s.find("stream"), std::string::npos) << s;  // no stream numbers for a person
    EXPECT_EQ(kaldo::testing::readFile(dir / "old.kel"), oldBytes);
    fs::remove_all(dir);
  }
}

// CTRL D on an empty line at " kaldo: " or " move: " ends the run as the end
// of its input does: the header counts what was added, the scratch files are
// gone, and the exit status is 0.  A batch still at " move: " is dropped once
// the second CTRL D confirms it.  CTRL C at " kaldo: " ends it the same way,
// with the status 128 + SIGINT.
TEST(Terminal, CtrlDOnAnEmptyLineEndsTheRun) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::vector<Step> oneElement = kNewFile + std::vector<Step>{{" kaldo:", "ad,el,1"},
                                                                   {"Enter Position X, Y, Z", "1 2 3"},
                                                                   {"Enter Ampl(dB), Phase", "0 0"},
                                                                   {"Enter Euler Angles", "0 0 0"}};
  const std::vector<Step> batch = {{" kaldo:", "ad,ci,4"},
                                   {"Enter Ampl (dB), Phase", "0 0"},
                                   {"Enter Radius", "1"},
                                   {"Enter Start Rotation Angle", "0"}};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* prompt;  // where the keys are typed
    const char* keys;
    const char* exit;
  };
  const std::vector<Case> cases = {
      // CTRL D on a line that is not empty ends nothing.
      {"CTRL D at kaldo", oneElement, " kaldo:", "x C-d BSpace C-d", "EXIT=0"},
      {"CTRL D at move", oneElement + batch, " move:", "C-d C-d", "EXIT=0"},
      {"CTRL C at kaldo", oneElement, " kaldo:", "C-c", "EXIT=130"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fs::path dir = kaldo::testing::freshDirectory("tty-ctrld");
    Terminal t(dir, "ctrld");
    ASSERT_TRUE(t.started());
    ASSERT_EQ(play(t, k.steps), "") << t.screen();
    ASSERT_TRUE(t.waitFor(k.prompt));
    t.keys(k.keys);
    ASSERT_TRUE(t.waitFor(k.exit)) << t.screen();
    EXPECT_EQ(kaldo::testing::decodeRecords(dir / "e.kel").substr(0, 11), "header 1 1\n");
    EXPECT_FALSE(fs::exists(dir / "KALDOT"));
    EXPECT_FALSE(fs::exists(dir / "kaldo.ttp"));
    fs::remove_all(dir);
  }
}

// A tab goes into the line, as when the lines are piped: "e<Tab>" is no
// directive, though a file "exotic" would complete it to a word that starts
// with ex.  An unknown directive keeps its " ??", an unknown move command its
// silence; at the terminal each adds a line naming the help.
TEST(Terminal, TabsStayInTheLineAndUnknownCommandsGetAHint) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = kaldo::testing::freshDirectory("tty-tab");
  kaldo::testing::writeFile(dir / "exotic", "");
  Terminal t(dir, "tab");
  ASSERT_TRUE(t.started());
  ASSERT_EQ(play(t, kNewFile), "") << t.screen();
  ASSERT_TRUE(t.waitFor(" kaldo:"));
  t.keys("e Tab x Enter");
  ASSERT_TRUE(t.waitFor(" Type ?? for the list of directives")) << t.screen();
  ASSERT_EQ(play(t, {{" kaldo:", "ad,zz,5"},  // no such array: " ??" after its excitation
                     {"Enter Ampl (dB), Phase", "0 0"},
                     {" kaldo:", "ad,ci,4"},
                     {"Enter Ampl (dB), Phase", "0 0"},
                     {"Enter Radius", "1"},
                     {"Enter Start Rotation Angle", "0"},
                     {" move:", "zz"},
                     {" move:", ""},
                     {" move:", "pr,co"},
                     {"the cone and Y axis along the cone axis?", "yes"},
                     {"Enter Radius of Cone", "10"},
                     {"Enter Cone Angle", "0"},
                     {"Enter Rotation from X-axis", "0"},
                     {"Enter Orientation of Cone Axis", "0 0"},
                     {" move:", "re"},  // a flat batch's command, gone after the projection
                     {" move:", "ex"},
                     {"Enter Final New Z axis Rotation", "0"},
                     {" kaldo:", "ex"},
                     {"Another file?", "n"}}),
            "")
      << t.screen();
  ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
  const std::string s = t.screen();
  EXPECT_NE(s.find(" kaldo: e       x\n ??\n Type ?? for the list of directives\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" Enter Ampl (dB), Phase 0 0\n ??\n Type ?? for the list of directives\n"), std::string::npos) << s;
  // An empty line at " move: " gets no hint.
  EXPECT_NE(s.find(" move: zz\n Type ? for the list of move commands\n move: \n move: pr,co\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" move: re\n After a projection only ro, tr, sp, pa and ex apply; type ? for the list of move commands\n"
                   " move: ex\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find("exotic"), std::string::npos) << s;
}

// The up arrow at " kaldo: " recalls earlier directives, not the answers typed
// between them; at a question it recalls earlier answers.  The directives are
// kept in the home directory for the next run, the answers are not.
TEST(Terminal, UpArrowRecallsDirectivesAndAnswersApart) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = kaldo::testing::freshDirectory("tty");
  {
    Terminal t(dir, "first");
    ASSERT_TRUE(t.started());
    ASSERT_EQ(play(t, kNewFile + std::vector<Step>{{" kaldo:", "ad,el,1"},
                                                  {"Enter Position X, Y, Z", "1 2 3"},
                                                  {"Enter Ampl(dB), Phase", "0 0"},
                                                  {"Enter Euler Angles", "0 0 0"},
                                                  {" kaldo:", "li,7"}}),
              "")
        << t.screen();
    ASSERT_TRUE(t.waitFor("Element No:      1"));  // clamped to the last element
    ASSERT_TRUE(t.waitFor(" kaldo:"));
    t.keys("Up");      // li,7
    t.keys("BSpace");  // li,
    t.type("fi");      // li,fi: the whole file
    ASSERT_TRUE(t.waitFor(" kaldo:"));
    t.keys("Up Up Up");  // li,fi, li,7, then ad,el,1: no answer in between
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor("Enter Position X, Y, Z"));
    t.keys("Up");  // the last answer: the Euler angles 0 0 0
    t.keys("Enter");
    ASSERT_EQ(play(t, {{"Enter Ampl(dB), Phase", "0 0"}, {"Enter Euler Angles", "0 0 0"}, {" kaldo:", "ex"},
                       {"Another file?", "n"}}),
              "")
        << t.screen();
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    std::string s = t.screen();
    EXPECT_NE(s.find(" kaldo: li,fi\n"), std::string::npos) << s;
    EXPECT_NE(s.find("    1      1.000     2.000     3.000"), std::string::npos) << s;
    EXPECT_NE(s.find(" kaldo: ad,el,1\n"), std::string::npos) << s;
    EXPECT_NE(s.find("    2 Enter Position X, Y, Z 0 0 0\n"), std::string::npos) << s;
  }
  std::string history = kaldo::testing::readFile(dir / ".kaldo_history");
  for (const char* directive : {"li,7", "li,fi", "ad,el,1", "ex"})
    EXPECT_NE(history.find(directive), std::string::npos) << directive << "\n" << history;
  for (const char* answer : {"e.kel", "1 2 3", "0 0"}) EXPECT_EQ(history.find(answer), std::string::npos) << history;
  {
    // A second run starts with the directives of the first.
    Terminal t(dir, "second");
    ASSERT_TRUE(t.started());
    ASSERT_EQ(play(t, {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "e.kel"}, {"Enter units", "1"},
                       {"New File?", "n"}}),
              "");
    ASSERT_TRUE(t.waitFor(" kaldo:"));
    t.keys("Up");  // ex
    t.keys("Enter");
    ASSERT_TRUE(t.answer("Another file?", "n"));
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    std::string s = t.screen();
    EXPECT_NE(s.find(" Number of Elements:      2\n kaldo: ex\n"), std::string::npos) << s;
  }
  fs::remove_all(dir);
}

// A person at the terminal is not asked for answers that a refused directive
// would throw away, and is asked a refused answer again (a replay reads on and
// then refuses, see the dialogue fixtures edit_past_end and
// ring_filled_replay_in_step).
TEST(Terminal, APersonIsAskedARefusedAnswerAgain) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = kaldo::testing::freshDirectory("tty-refused");
  {
    Terminal t(dir, "refused");
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.answer("Enter input 0 keyboard, 1 file", "0"));
    ASSERT_TRUE(t.answer("Enter File Name", "r.kel"));
    ASSERT_TRUE(t.answer("Enter units", "1"));
    ASSERT_TRUE(t.answer("New File?", "y"));
    ASSERT_TRUE(t.answer("Enter Frequency (GHz)", "1"));
    ASSERT_TRUE(t.answer(" kaldo:", "ad,el,1"));
    ASSERT_TRUE(t.answer("Enter Position X, Y, Z", "1 2 3"));
    ASSERT_TRUE(t.answer("Enter Ampl(dB), Phase", "0 0"));
    ASSERT_TRUE(t.answer("Enter Euler Angles", "0 0 0"));
    ASSERT_TRUE(t.answer(" kaldo:", "ed,am,5"));  // no element 5: refused at once, with the numbers there are
    ASSERT_TRUE(t.waitFor(" kaldo: ed,am,5\n ??\n The elements are numbered 1 to 1\n kaldo:")) << t.screen();
    t.type("ad,ri,1");
    ASSERT_TRUE(t.answer("Enter Ampl (dB), Phase", "0 0"));
    ASSERT_TRUE(t.answer("Enter Initial, Final Radius", "0 1"));
    ASSERT_TRUE(t.answer("Enter Start Rotation Angle", "0"));
    ASSERT_TRUE(t.answer("Enter number of rings", "0"));
    ASSERT_TRUE(t.answer(" The number of rings must be 1 to 32767\n Enter number of rings", "1")) << t.screen();
    ASSERT_TRUE(t.answer("Enter spacing between elements in rings", "1"));
    ASSERT_TRUE(t.answer("Enter phi symmetry", "1"));
    ASSERT_TRUE(t.answer("Enter spacing: 1 uniform, 2 Uneven Taylor", "1"));
    ASSERT_TRUE(t.answer(" move:", "ex")) << t.screen();
    ASSERT_TRUE(t.answer("Enter Final New Z axis Rotation", "0"));
    ASSERT_TRUE(t.answer(" kaldo:", "ex"));
    ASSERT_TRUE(t.answer("Another file?", "n"));
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    const std::string s = t.screen();
    EXPECT_EQ(s.find("Enter New Amplitude"), std::string::npos) << s;
    EXPECT_EQ(s.find("No rings made"), std::string::npos) << s;
  }
  EXPECT_EQ(kaldo::testing::decodeRecords(dir / "r.kel").substr(0, 11), "header 4 1\n");  // 1 + a ring of 3
  fs::remove_all(dir);
}

// Answers from a command file are a replay even at a terminal: a text where
// a number is asked stops the run as before.  The name of a command file that
// does not exist is asked again.
TEST(Terminal, ACommandFileIsAReplayEvenAtATerminal) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = kaldo::testing::freshDirectory("tty-replay");
  kaldo::testing::writeFile(dir / "answers", "e.kel\n1\ny\none\n");
  Terminal t(dir, "replay");
  ASSERT_TRUE(t.started());
  ASSERT_EQ(play(t, {{"Enter input 0 keyboard, 1 file", "1"}, {"Enter file", "missing"}, {"Enter file", "answers"}}), "")
      << t.screen();
  ASSERT_TRUE(t.waitFor("EXIT=2")) << t.screen();
  const std::string s = t.screen();
  EXPECT_NE(s.find(" There is no command file missing: type its name again\n"), std::string::npos) << s;
  EXPECT_NE(s.find("kaldo: the command file \"answers\", line 4: bad real number \"one\" for value 1, at the prompt "
                   "\"Enter Frequency (GHz)\""),
            std::string::npos)
      << s;
  fs::remove_all(dir);
}

// In the title editor of a plot, CTRL D, CTRL S and CTRL T are editing keys:
// they go into the edit line, and CTRL D ends nothing.  The second plot of a
// run asks its axis titles again through the editor.  Recorded with
// --record, the edit lines keep their keys, and the recording replays to the
// same plots.
TEST(Terminal, TheTitleEditorKeepsItsControlKeys) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = kaldo::testing::freshDirectory("tty-title");
  const std::vector<Step>& rings = kRingsToTheirPlot;
  const std::vector<Step>& axes = kRingPlotAxes;
  const std::vector<Step> rest = {{"Add Title?", "no"},   {"Add Upper Title?", "no"}, {"Enter # of steps", "0 1"},
                                  {"Enter Pen Number", "1"}, {"Label trace?", "no"},     {" move:", "ex"},
                                  {"Enter Final New Z axis Rotation", "0"}};
  Terminal t(dir, "title", "--record session.txt");
  ASSERT_TRUE(t.started());
  ASSERT_EQ(play(t, kNewFile + rings + axes +
                        std::vector<Step>{{"Enter Plot File Name", "first.plt"},
                                          {"Enter X axis title", "Radius (in.)"},
                                          {"Enter Y axis title", "Integral"}} +
                        rest + rings +
                        std::vector<Step>{{"Plot on Same Page?", "no"}, {"Use same plot layout?", "no"}} + axes +
                        std::vector<Step>{{"Enter Plot File Name", "second.plt"}}),
            "")
      << t.screen();
  ASSERT_TRUE(t.waitFor("   Radius (in.)")) << t.screen();
  ASSERT_TRUE(t.waitForLastLine(" /")) << t.screen();
  t.keys("P / / C-d C-d Enter");  // keep R and a, delete d and i
  ASSERT_TRUE(t.waitFor("   Raus (in.)")) << t.screen();
  ASSERT_TRUE(t.waitForLastLine(" /")) << t.screen();
  t.keys("P / C-s x Enter");  // keep R, insert x before the rest
  ASSERT_TRUE(t.waitFor("   Rxaus (in.)")) << t.screen();
  ASSERT_TRUE(t.waitForLastLine(" /")) << t.screen();
  t.keys("P / / / C-t Enter");  // keep Rxa, delete the rest
  ASSERT_TRUE(t.waitFor("   Rxa    ")) << t.screen();
  ASSERT_TRUE(t.waitForLastLine(" /")) << t.screen();
  t.type("E");
  ASSERT_TRUE(t.waitFor("Enter Y axis title")) << t.screen();
  ASSERT_TRUE(t.waitForLastLine(" /")) << t.screen();
  t.type("E");
  ASSERT_EQ(play(t, rest + std::vector<Step>{{" kaldo:", "ex"}, {"Another file?", "n"}}), "") << t.screen();
  ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
  const std::string second = kaldo::testing::readFile(dir / "second.plt");
  EXPECT_NE(second.find("Rxa"), std::string::npos) << second;
  EXPECT_EQ(second.find("Radius"), std::string::npos) << second;

  const std::string recording = kaldo::testing::readFile(dir / "session.txt");
  EXPECT_NE(recording.find("\nsecond.plt\nP//\x04\x04\nP/\x13x\nP///\x14\nE\nE\n"), std::string::npos) << recording;
  const fs::path again = kaldo::testing::freshDirectory("tty-title-replay");
  fs::copy_file(dir / "session.txt", again / "session.txt");
  const kaldo::testing::ProgramRun r = kaldo::testing::runProgram(KALDO_BINARY, again, {}, again / "session.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* file : {"first.plt", "second.plt", "e.kel"})
    EXPECT_EQ(kaldo::testing::readFile(again / file), kaldo::testing::readFile(dir / file)) << file;
  fs::remove_all(dir);
  fs::remove_all(again);
}

}  // namespace
