// What a person at a real terminal (tmux) is told and may do beyond a replay:
// "?" explains a question, numbers past those a question reads are noted, a
// menu answer out of range is asked again, CTRL C abandons a directive, CTRL D
// at " move: " warns before a batch is lost, and --record keeps a run that
// replays to the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dialogue_harness.hpp"
#include "tests/tmux_terminal.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kaldo::testing::tty;
using kaldo::testing::decodeRecords;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;

const std::vector<Step> kEnd = {{" kaldo:", "ex"}, {"Another file?", "n"}};

// A ring of four elements, up to its " move: ".
const std::vector<Step> kRing = {{" kaldo:", "ad,ci,4"},
                                 {"Enter Ampl (dB), Phase", "0 0"},
                                 {"Enter Radius", "1"},
                                 {"Enter Start Rotation Angle", "0"}};

// A uniform grid an inch apart, by the directive (as "ad,re,64") with the
// count along X, up to its merge.
std::vector<Step> uniformGrid(const char* directive, const char* alongX) {
  return {{" kaldo:", directive},
          {"Enter Ampl (dB), Phase", "0 0"},
          {"Enter Number of Elements along X-axis", alongX},
          {"Enter initial spacings in X,Y axes", "1 1"},
          {"Enter Axis Spacing", "1"},
          {"External coefficent input file", "1"},
          {"Enter Quadratic Phase Factor", "0"},
          {"Enter Axis Spacing", "1"},
          {"External coefficent input file", "1"},
          {"Enter Quadratic Phase Factor", "0"},
          {" move:", "ex"},
          {"Enter Final New Z axis Rotation", "0"}};
}

// The two axes of an ad,re grid after its count along X: 1.5 apart, a
// Taylor taper of 25 dB and n-bar 3 along X, uniform along Y.
const std::vector<Step> kTaylorAxes = {{"Enter initial spacings in X,Y axes", "1.5 1.5"},
                                       {"Enter Axis Spacing", "1"},
                                       {"External coefficent input file", "3"},
                                       {"Enter Sidelobe Level (dB)", "25"},
                                       {"Enter # of First Unchanged Zero", "3"},
                                       {"Enter Quadratic Phase Factor", "0"},
                                       {"Enter Axis Spacing", "1"},
                                       {"External coefficent input file", "1"},
                                       {"Enter Quadratic Phase Factor", "0"}};

// Plays the steps in a terminal in dir until the run ends with status 0;
// what the screen showed, with a failure when a step or the end did not come.
std::string screenOf(const fs::path& dir, const std::vector<Step>& steps) {
  Terminal t(dir, "help");
  if (!t.started()) {
    ADD_FAILURE() << "tmux did not start";
    return {};
  }
  const std::string missing = play(t, steps);
  EXPECT_EQ(missing, "") << t.screen();
  EXPECT_TRUE(missing.empty() && t.waitFor("EXIT=0")) << t.screen();
  return t.screen();
}

// "?" at any question shows what it means and asks it again; the answer then
// typed is the one taken.
TEST(TerminalHelp, AQuestionMarkExplainsTheQuestion) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* explained;  // a phrase of the explanation
  };
  const std::vector<Case> cases = {
      {"the units", {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "e.kel"}, {"Enter units", "?"},
                     {"Enter units", "1"}, {"New File?", "y"}, {"Enter Frequency (GHz)", "1"}},
       " The length unit of every length you type"},
      {"a yes/no question", {{"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "e.kel"},
                             {"Enter units", "1"}, {"New File?", "?"}, {"New File?", "y"},
                             {"Enter Frequency (GHz)", "1"}},
       " yes to make a new element file of that name"},
      {"a generator's question", kNewFile + std::vector<Step>{{" kaldo:", "ad,re,4"},
                                                              {"Enter Ampl (dB), Phase", "0 0"},
                                                              {"Enter Number of Elements along X-axis", "4"},
                                                              {"Enter initial spacings in X,Y axes", "1 1"},
                                                              {"Enter Axis Spacing", "1"},
                                                              {"External coefficent input file", "?"},
                                                              {"External coefficent input file", "1"},
                                                              {"Enter Quadratic Phase Factor", "0"},
                                                              {" move:", "ex"},
                                                              {"Enter Final New Z axis Rotation", "0"}},
       " The amplitude taper of this axis: 1 uniform;"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const fs::path dir = freshDirectory("tty-question");
    const std::string s = screenOf(dir, k.steps + kEnd);
    EXPECT_NE(s.find(k.explained), std::string::npos) << s;
    EXPECT_EQ(s.find("There is no explanation"), std::string::npos) << s;
    fs::remove_all(dir);
  }
}

// A line with more numbers than the question reads is taken as before, with a
// note of how many were used and ignored; a decimal comma gets its own hint.
TEST(TerminalHelp, NumbersPastTheQuestionAreNoted) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const fs::path dir = freshDirectory("tty-ignored");
  const std::string s = screenOf(dir, kNewFile + std::vector<Step>{{" kaldo:", "ad,el,2"},
                                                                  {"1 Enter Position X, Y, Z", "1,5 1,5 0"},
                                                                  {"1 Enter Ampl(dB), Phase", "0 0"},
                                                                  {"Enter Euler Angles", "0 0 0"},
                                                                  {"2 Enter Position X, Y, Z", "3 0 0 9 9"},
                                                                  {"2 Enter Ampl(dB), Phase", "0 0"},
                                                                  {"Enter Euler Angles", "0 0 0"}} +
                                          kEnd);
  EXPECT_NE(s.find(" 1,5 1,5 0\n 3 numbers used, 2 ignored (a comma separates numbers: type 1.5, not 1,5)\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" 3 0 0 9 9\n 3 numbers used, 2 ignored\n"), std::string::npos) << s;
  // The replay's reading, 1, 5 and 1 inches, in phase radians at 1 GHz.
  EXPECT_NE(decodeRecords(dir / "e.kel").find("\n1: 0.5323447 2.6617236 0.5323447 "), std::string::npos)
      << decodeRecords(dir / "e.kel");
  fs::remove_all(dir);
}

// A menu answer, a code or a count out of its range is explained and asked
// again; what was asked before stays, and the run ends normally.
TEST(TerminalHelp, AnAnswerOutOfItsRangeIsAskedAgain) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* told;
  };
  const std::vector<Step> oneElement = kNewFile + std::vector<Step>{{" kaldo:", "ad,el,1"},
                                                                   {"Enter Position X, Y, Z", "0 0 0"},
                                                                   {"Enter Ampl(dB), Phase", "0 0"},
                                                                   {"Enter Euler Angles", "0 0 0"}};
  const std::vector<Case> cases = {
      {"maybe at Another file?",
       kNewFile + std::vector<Step>{{" kaldo:", "ex"}, {"Another file?", "maybe"}, {"Another file?", "n"}},
       " Answer yes or no (y or n)"},
      {"an input choice of 2",
       {{"Enter input 0 keyboard, 1 file", "2"}, {"Enter input 0 keyboard, 1 file", "0"}, {"Enter File Name", "e.kel"},
        {"Enter units", "1"}, {"New File?", "y"}, {"Enter Frequency (GHz)", "1"}, {" kaldo:", "ex"},
        {"Another file?", "n"}},
       " Type 0 to answer the questions at the keyboard, or 1 to read them from a command file"},
      {"amplitude law 9",
       kNewFile + std::vector<Step>{{" kaldo:", "ad,re,4"},
                                    {"Enter Ampl (dB), Phase", "0 0"},
                                    {"Enter Number of Elements along X-axis", "4"},
                                    {"Enter initial spacings in X,Y axes", "1 1"},
                                    {"Enter Axis Spacing", "1"},
                                    {"External coefficent input file", "9"},
                                    {"External coefficent input file", "1"},
                                    {"Enter Quadratic Phase Factor", "0"},
                                    {" move:", "ex"},
                                    {"Enter Final New Z axis Rotation", "0"},
                                    {" kaldo:", "ex"},
                                    {"Another file?", "n"}},
       " The amplitude distribution must be 1 to 8"},
      {"BSC version 5",
       oneElement + std::vector<Step>{{" kaldo:", "li,fi,ri"},
                                      {"Enter output listing file", "deck.bsc"},
                                      {"Enter interpolated receiver/source file", "horn.paf"},
                                      {"Enter 3 rotation angles of array", "0 0 0"},
                                      {"Enter rotation axes:", "3 2 3"},
                                      {"Enter translation after rotation", "0 0 0"},
                                      {"Enter BSC version: 3 or 4", "5"},
                                      {"Enter BSC version: 3 or 4", "4"},
                                      {" kaldo:", "ex"},
                                      {"Another file?", "n"}},
       " The BSC version must be 3 or 4"},
      {"a plot pattern of 0",
       kNewFile + kRingsToTheirPlot + kRingPlotAxes +
           std::vector<Step>{{"Enter Plot File Name", "rings.plt"},
                             {"Enter X axis title", "Radius"},
                             {"Enter Y axis title", "Integral"},
                             {"Add Title?", "no"},
                             {"Add Upper Title?", "no"},
                             {"Enter # of steps between data, Plot Pattern", "1 0"},
                             {"Enter # of steps between data, Plot Pattern", "1 1"},
                             {"Enter Pen Number", "1"},
                             {"Label trace?", "no"},
                             {" move:", "ex"},
                             {"Enter Final New Z axis Rotation", "0"}} +
           kEnd,
       " The plot pattern must be 1 (solid) or more (dashed): 0 draws nothing"},
      {"a symmetry order of 0",
       kNewFile + std::vector<Step>{{" kaldo:", "ad,sp,20"},
                                    {"Enter Ampl (dB), Phase", "0 0"},
                                    {"Enter Sphere Radius", "10"},
                                    {"Enter symmetry order (6 for hexagon)", "0"},
                                    {"Enter symmetry order (6 for hexagon)", "2"},
                                    {"Enter spacing: 1 length, 2 Degrees", "1"},
                                    {"Enter spacing between elements", "2"},
                                    {"Enter Angular Extent of Array (theta)", "10"},
                                    {"Enter Final Rotation of E Plane", "90"},
                                    {" move:", "ex"},
                                    {"Enter Final New Z axis Rotation", "0"}} +
           kEnd,
       " Symmetry order must be 1 or more"},
      {"no levels at qa",
       kNewFile + kRing +
           std::vector<Step>{{" move:", "qa"},
                             {"Enter 1 uniform (dB), 2 Distr. from file", "1"},
                             {"Enter number of levels", "0"},
                             {"Enter number of levels", "2"},
                             {"Enter minimum, maximum", "-10 0"},
                             {" move:", "ex"},
                             {"Enter Final New Z axis Rotation", "0"}} +
           kEnd,
       " The number of levels must be 1 to 999"},
      {"a removal past the file",
       oneElement + std::vector<Step>{{" kaldo:", "ad,el,-1"},
                                      {"Enter Element Number to Start Removal", "9"},
                                      {"Enter Element Number to Start Removal", "1"},
                                      {" kaldo:", "ex"},
                                      {"Another file?", "n"}},
       " The elements are numbered 1 to 1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const fs::path dir = freshDirectory("tty-range");
    const std::string s = screenOf(dir, k.steps);
    EXPECT_NE(s.find(k.told), std::string::npos) << s;
    fs::remove_all(dir);
  }
}

// CTRL C at a question of a directive abandons it: nothing changes, and the
// loop it came from asks for the next line.  At " move: " it drops the batch
// once a second CTRL C confirms it; CTRL D there warns the same way, and ex
// then merges the batch.
TEST(TerminalHelp, CtrlCAbandonsADirectiveAndCtrlDAtMoveWarns) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* name;
    std::vector<Step> before;
    const char* at;    // the prompt where the keys are pressed
    const char* keys;  // tmux key names
    const char* told;
    std::vector<Step> after;
    const char* header;  // of the element file at the end
  };
  const std::vector<Step> oneElement = kNewFile + std::vector<Step>{{" kaldo:", "ad,el,1"},
                                                                   {"Enter Position X, Y, Z", "0 0 0"},
                                                                   {"Enter Ampl(dB), Phase", "0 0"},
                                                                   {"Enter Euler Angles", "0 0 0"}};
  const std::vector<Case> cases = {
      {"an ad,el part-way",
       oneElement + std::vector<Step>{{" kaldo:", "ad,el,2"},
                                      {"2 Enter Position X, Y, Z", "1 0 0"},
                                      {"2 Enter Ampl(dB), Phase", "0 0"},
                                      {"Enter Euler Angles", "0 0 0"}},
       "3 Enter Position X, Y, Z", "C-c", " Abandoned: nothing changed\n kaldo:", kEnd, "header 1 1\n"},
      {"a generator's question", oneElement + std::vector<Step>{{" kaldo:", "ad,ci,4"}, {"Enter Ampl (dB)", "0 0"}},
       "Enter Radius", "C-c", " Abandoned: nothing changed\n kaldo:", kEnd, "header 1 1\n"},
      {"a move command's question", oneElement + kRing + std::vector<Step>{{" move:", "ro,pl"}},
       "Enter angle of rotation about Z-axis", "C-c", " Abandoned: the batch is unchanged\n move:",
       {{" move:", "ex"}, {"Enter Final New Z axis Rotation", "0"}, {" kaldo:", "ex"}, {"Another file?", "n"}},
       "header 5 1\n"},
      {"the merge's question", oneElement + kRing + std::vector<Step>{{" move:", "ex"}},
       "Enter Final New Z axis Rotation", "C-c", " Abandoned: nothing merged\n move:",
       {{" move:", "ex"}, {"Enter Final New Z axis Rotation", "0"}, {" kaldo:", "ex"}, {"Another file?", "n"}},
       "header 5 1\n"},
      {"CTRL C twice at move", oneElement + kRing, " move:", "C-c",
       " 4 elements not merged: type ex to merge them, or CTRL C again to drop them\n move:",
       {{" move:", ""}, {" move:", "tr,pl"}, {"Enter Translation X,Y", "0 0"}}, "header 1 1\n"},
      {"CTRL D at move, then ex", oneElement + kRing, " move:", "C-d",
       " 4 elements not merged: type ex to merge them, or CTRL D again to leave without them\n move:",
       {{" move:", "ex"}, {"Enter Final New Z axis Rotation", "0"}, {" kaldo:", "ex"}, {"Another file?", "n"}},
       "header 5 1\n"},
      // The pattern engine leaves threads of its own behind; the keyboard's
      // wait must still give way.
      {"a generator's question after a pa",
       kNewFile + uniformGrid("ad,re,64", "8") + std::vector<Step>{{" kaldo:", "pa"},
                                              {"Element pattern: 1 isotropic, 2 cos**Q", "1"},
                                              {"Steer the beam?", "n"},
                                              {"Write the cuts to an SVG file?", "n"},
                                              {" kaldo:", "ad,ci,4"},
                                              {"Enter Ampl (dB)", "0 0"}},
       "Enter Radius", "C-c", " Abandoned: nothing changed\n kaldo:", kEnd, "header 64 1"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const fs::path dir = freshDirectory("tty-abandon");
    Terminal t(dir, "abandon");
    ASSERT_TRUE(t.started());
    ASSERT_EQ(play(t, k.before), "") << t.screen();
    ASSERT_TRUE(t.waitFor(k.at)) << t.screen();
    t.keys(k.keys);
    ASSERT_TRUE(t.waitFor(k.told)) << t.screen();
    ASSERT_EQ(play(t, k.after), "") << t.screen();
    if (std::string(k.name) == "CTRL C twice at move") {
      // Lines typed in between spend the warning: the next CTRL C warns again,
      // and one more drops the batch.
      ASSERT_TRUE(t.waitFor(" move:")) << t.screen();
      t.keys("C-c");
      ASSERT_TRUE(t.waitFor("or CTRL C again to drop them")) << t.screen();
      t.keys("C-c");
      ASSERT_TRUE(t.waitFor(" The batch is dropped: nothing merged\n kaldo:")) << t.screen();
      ASSERT_EQ(play(t, kEnd), "") << t.screen();
    }
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    EXPECT_EQ(decodeRecords(dir / "e.kel").substr(0, 11), k.header) << decodeRecords(dir / "e.kel");
    EXPECT_FALSE(fs::exists(dir / "kaldo.ttp"));
    fs::remove_all(dir);
  }
}

// The small things a person is told: why an array directive without a count
// does nothing, the element numbers there are, how many elements a generator
// made when they are not those asked for, and, once in a run, that a listing
// went into kaldo.out.
TEST(TerminalHelp, APersonIsToldWhatAReplayPassesOver) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const fs::path dir = freshDirectory("tty-told");
  const std::string s =
      screenOf(dir, kNewFile + std::vector<Step>{{" kaldo:", "ad,re"}, {" kaldo:", "ad,re,0"}, {" kaldo:", "li,0"}} +
                        uniformGrid("ad,re,100", "16") +
                        std::vector<Step>{{" kaldo:", "li,fi,pr"}, {" kaldo:", "??,pr"}} + kEnd);
  EXPECT_NE(s.find(" kaldo: ad,re\n An array directive needs its number of elements, as in ad,re,64: nothing done\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" kaldo: ad,re,0\n ??\n An array directive needs a count of 1 or more elements: nothing done\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" kaldo: li,0\n ??\n The file holds no elements\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" 96 elements made, of 100 asked for\n"), std::string::npos) << s;
  EXPECT_EQ(kaldo::testing::countOf(s, " This goes into the listing file kaldo.out, in the current directory\n"), 1)
      << s;
  EXPECT_NE(s.find(" kaldo: li,fi,pr\n This goes into the listing file kaldo.out"), std::string::npos) << s;
  fs::remove_all(dir);
}

// "pa" at a terminal, at " move: " and at " kaldo: ": an element pattern or
// an exponent out of range, and a picture over a file kaldo is using, are
// asked again; the summary and the picture follow.
TEST(TerminalHelp, ThePatternAtBothPrompts) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const fs::path dir = freshDirectory("tty-pa");
  const std::string s = screenOf(dir, kNewFile + std::vector<Step>{{" kaldo:", "ad,he,7"},
                                                                  {"Enter Ampl (dB), Phase", "0 0"},
                                                                  {"Enter Rotation of Hex", "0"},
                                                                  {"Enter Element Spacing", "6"},
                                                                  {" move:", "pa"},
                                                                  {"Element pattern: 1 isotropic, 2 cos**Q", "3"},
                                                                  {"Element pattern: 1 isotropic, 2 cos**Q", "2"},
                                                                  {"Enter exponent Q of cos**Q", "2000"},
                                                                  {"Enter exponent Q of cos**Q", "1.5"},
                                                                  {"Steer the beam?", "n"},
                                                                  {"Write the cuts to an SVG file?", "n"},
                                                                  {" move:", "ex"},
                                                                  {"Enter Final New Z axis Rotation", "0"},
                                                                  {" kaldo:", "pa"},
                                                                  {"Element pattern: 1 isotropic, 2 cos**Q", "2"},
                                                                  {"Enter exponent Q of cos**Q", "1"},
                                                                  {"Steer the beam?", "y"},
                                                                  {"Enter steering direction: Theta, Phi", "20 0"},
                                                                  {"Write the cuts to an SVG file?", "y"},
                                                                  {"Enter SVG file name", "KALDOT"},
                                                                  {"Enter SVG file name", "cuts.svg"}} +
                                          kEnd);
  EXPECT_NE(s.find(" The element pattern must be 1 (isotropic) or 2 (cos**Q)\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" The exponent Q must be 0 to 1000\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" Pattern of the batch, merged with a final rotation of 0:     7 elements, cos**1.5 elements\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" Pattern of e.kel:     7 elements, cos**1 elements\n Steered to theta   20.00, phi    0.00\n"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" That file is one kaldo is using: no picture is written\n"), std::string::npos) << s;
  EXPECT_NE(s.find(" The cuts are drawn in cuts.svg\n"), std::string::npos) << s;
  EXPECT_NE(readFile(dir / "cuts.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(decodeRecords(dir / "e.kel").substr(0, 11), "header 7 1\n");
  fs::remove_all(dir);
}

// A session typed at the terminal with --record, with an answer asked again,
// a "?", a directive abandoned and one refused at once, replays from its
// recording (kaldo < FILE) to the same element file and listing.
TEST(TerminalHelp, ARecordedSessionReplaysToTheSameFiles) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const fs::path dir = freshDirectory("tty-record");
  {
    Terminal t(dir, "record", "--record session.txt");
    ASSERT_TRUE(t.started());
    ASSERT_EQ(play(t, {{"Enter input 0 keyboard, 1 file", "0"},
                       {"Enter File Name", "KALDOT"},  // a name kaldo uses: asked again
                       {"Enter File Name", "r.kel"},
                       {"Enter units", "7"},  // asked again
                       {"Enter units", "3"},
                       {"New File?", "?"},
                       {"New File?", "y"},
                       {"Enter Frequency (GHz)", "ten"},  // asked again
                       {"Enter Frequency (GHz)", "10"},
                       {" kaldo:", "ad,el,1"},
                       {"Enter Position X, Y, Z", "1 2 3"},
                       {"Enter Ampl(dB), Phase", "-3 45"},
                       {"Enter Euler Angles", "0 30 0"},
                       {" kaldo:", "ed,am,9"},  // refused at once: no element 9
                       {" kaldo:", "li,fi,pr"},
                       {" kaldo:", "ad,ci,4"},
                       {"Enter Ampl (dB), Phase", "0 0"}}),
              "")
        << t.screen();
    ASSERT_TRUE(t.waitFor("Enter Radius"));
    t.keys("C-c");  // abandoned: a replay never sees it
    const std::vector<Step> grid = {{" kaldo:", "ad,re,6"},
                                    {"Enter Ampl (dB), Phase", "0 0"},
                                    {"Enter Number of Elements along X-axis", "0"},  // asked again
                                    {"Enter Number of Elements along X-axis", "3"}};
    const std::vector<Step> rest = {{" move:", "ro,pl"},
                                    {"Enter angle of rotation about Z-axis", "30"},
                                    {"Rotate z-axis of antenna elements as well?", "okay"},  // asked again
                                    {"Rotate z-axis of antenna elements as well?", "y"},
                                    {" move:", "ex"},
                                    {"Enter Final New Z axis Rotation", "0"},
                                    {" kaldo:", "li,fi,pr"},
                                    {" kaldo:", "ex"},
                                    {"Another file?", "n"}};
    ASSERT_EQ(play(t, grid + kTaylorAxes + rest), "") << t.screen();
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
  }
  const std::string recording = readFile(dir / "session.txt");
  EXPECT_EQ(recording,
            "0\nr.kel\n3\ny\n10\nad,el,1\n1 2 3\n-3 45\n0 30 0\nli,fi,pr\nad,re,6\n0 0\n3\n1.5 1.5\n1\n3\n25\n3\n0\n"
            "1\n1\n0\nro,pl\n30\ny\nex\n0\nli,fi,pr\nex\nn\n");
  const fs::path again = freshDirectory("tty-replay");
  fs::copy_file(dir / "session.txt", again / "session.txt");
  const kaldo::testing::ProgramRun r = kaldo::testing::runProgram(KALDO_BINARY, again, {}, again / "session.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(again / "r.kel"), readFile(dir / "r.kel"));
  EXPECT_EQ(readFile(again / "kaldo.out"), readFile(dir / "kaldo.out"));
  EXPECT_EQ(decodeRecords(again / "r.kel").substr(0, 11), "header 7 10");
  fs::remove_all(dir);
  fs::remove_all(again);
}

// kaldo -h at a terminal, the plain reason for an array directive whose count
// is not a number, the element numbers a 256-element file holds, and the
// listing's note given once, by the first move command that lists.
TEST(TerminalHelp, TheUsageTheRangeAndTheListingAtATerminal) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  for (const char* option : {"-h", "--help"}) {
    SCOPED_TRACE(option);
    const fs::path dir = freshDirectory("tty-usage");
    Terminal t(dir, "usage", option);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    const std::string s = t.screen();
    EXPECT_EQ(s.rfind("Usage: kaldo [--record FILE]\n", 0), 0u) << s;
    EXPECT_NE(s.find("  -h, --help     print this summary and exit\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("Enter input 0 keyboard"), std::string::npos) << s;
    fs::remove_all(dir);
  }

  const fs::path dir = freshDirectory("tty-range256");
  makeElementFile(dir, "big.kel", 256);
  const std::string before = readFile(dir / "big.kel");
  const std::string s = screenOf(dir, {{"Enter input 0 keyboard, 1 file", "0"},
                                       {"Enter File Name", "big.kel"},
                                       {"Enter units", "1"},
                                       {"New File?", "n"},
                                       {" kaldo:", "ad,re,abc"},
                                       {" kaldo:", "ed,am,300"},
                                       {" kaldo:", "li,0"},
                                       {" kaldo:", "ad,ci,4"},
                                       {"Enter Ampl (dB), Phase", "-3 0"},
                                       {"Enter Radius", "1"},
                                       {"Enter Start Rotation Angle", "0"},
                                       {" move:", "qa"},
                                       {"Enter 1 uniform (dB), 2 Distr. from file", "1"},
                                       {"Enter number of levels", "2"},
                                       {"Enter minimum, maximum", "-10 0"},
                                       {" move:", "ex"},
                                       {"Enter Final New Z axis Rotation", "0"},
                                       {" kaldo:", "li,fi,pr"},
                                       {" kaldo:", "ex"},
                                       {"Another file?", "n"}});
  EXPECT_NE(
      s.find(" kaldo: ad,re,abc\n An array directive needs its number of elements, as in ad,re,64: nothing done\n"),
      std::string::npos)
      << s;
  EXPECT_NE(s.find(" kaldo: ed,am,300\n ??\n The elements are numbered 1 to 256\n kaldo:"), std::string::npos) << s;
  EXPECT_NE(s.find(" kaldo: li,0\n ??\n The elements are numbered 1 to 256\n kaldo:"), std::string::npos) << s;
  EXPECT_NE(s.find(" Enter minimum, maximum -10 0\n This goes into the listing file kaldo.out, in the current directory\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(kaldo::testing::countOf(s, " This goes into the listing file kaldo.out"), 1) << s;
  // The four quantised to 0 dB went on the listing, and the ring was merged.
  EXPECT_NE(readFile(dir / "kaldo.out").find(" Quantized Amplitudes:  2 Levels\n Level dB   Number\n  -10.00        0\n"
                                             "    0.00        4\n"),
            std::string::npos)
      << readFile(dir / "kaldo.out");
  const std::string records = decodeRecords(dir / "big.kel");
  EXPECT_EQ(records.substr(0, 12), "header 260 1") << records;
  fs::remove_all(dir);
}

// The screen of a terminal session as a replay's console shows it: each line
// typed, which the terminal echoed after its prompt with a line end, taken
// out again.  Ends where the last answer was typed; empty, with a failure,
// when a prompt is not there or its line does not end in the answer.
std::string withoutEcho(const std::string& screen, const std::vector<Step>& steps) {
  std::string console;
  size_t at = 0;
  for (const Step& step : steps) {
    const std::string prompt = step.prompt, typed = step.typed;
    const size_t p = screen.find(prompt, at);
    const size_t end = p == std::string::npos ? p : screen.find('\n', p);
    if (end == std::string::npos || end - p < prompt.size() + typed.size() ||
        screen.compare(end - typed.size(), typed.size(), typed) != 0) {
      ADD_FAILURE() << "no line \"" << prompt << " ... " << typed << "\" after " << at << " in\n" << screen;
      return {};
    }
    console += screen.substr(at, end - typed.size() - at);
    at = end + 1;
  }
  return console;
}

// A session typed at the terminal with --record, through a generator with a
// Taylor taper, a pattern at " move: " and at " kaldo: ", a move command, a
// listing and the directive list, replays from its recording to the same
// console, apart from the echo of what was typed, and to the same files.
TEST(TerminalHelp, ARecordedSessionReplaysToTheSameConsole) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const std::vector<Step> start = {{"Enter input 0 keyboard, 1 file", "0"},
                                   {"Enter File Name", "s.kel"},
                                   {"Enter units", "3"},
                                   {"New File?", "y"},
                                   {"Enter Frequency (GHz)", "10"},
                                   {" kaldo:", "ad,re,16"},
                                   {"Enter Ampl (dB), Phase", "0 0"},
                                   {"Enter Number of Elements along X-axis", "4"}};
  const std::vector<Step> after = {{" move:", "pa"},
                                   {"Element pattern: 1 isotropic, 2 cos**Q", "2"},
                                   {"Enter exponent Q of cos**Q", "1.5"},
                                   {"Steer the beam?", "n"},
                                   {"Write the cuts to an SVG file?", "n"},
                                   {" move:", "ro,pl"},
                                   {"Enter angle of rotation about Z-axis", "30"},
                                   {"Rotate z-axis of antenna elements as well?", "y"},
                                   {" move:", "ex"},
                                   {"Enter Final New Z axis Rotation", "0"},
                                   {" kaldo:", "li,3"},
                                   {" kaldo:", "??"},
                                   {" kaldo:", "pa"},
                                   {"Element pattern: 1 isotropic, 2 cos**Q", "1"},
                                   {"Steer the beam?", "y"},
                                   {"Enter steering direction: Theta, Phi", "20 45"},
                                   {"Write the cuts to an SVG file?", "y"},
                                   {"Enter SVG file name", "cuts.svg"},
                                   {" kaldo:", "ex"},
                                   {"Another file?", "n"}};
  const std::vector<Step> session = start + kTaylorAxes + after;
  const fs::path dir = freshDirectory("tty-record-console");
  std::string screen;
  {
    Terminal t(dir, "record", "--record session.txt");
    ASSERT_TRUE(t.started());
    ASSERT_EQ(play(t, session), "") << t.screen();
    ASSERT_TRUE(t.waitFor("EXIT=0")) << t.screen();
    screen = t.screen();
  }
  std::string typed;
  for (const Step& step : session) typed += std::string(step.typed) + "\n";
  EXPECT_EQ(readFile(dir / "session.txt"), typed);

  const fs::path again = freshDirectory("tty-replay-console");
  fs::copy_file(dir / "session.txt", again / "session.txt");
  const kaldo::testing::ProgramRun r = kaldo::testing::runProgram(KALDO_BINARY, again, {}, again / "session.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string console = withoutEcho(screen, session);
  EXPECT_NE(console.find(" Pattern of s.kel:    16 elements, isotropic elements\n Steered to theta   20.00, phi   45.00\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(readFile(again / "s.kel"), readFile(dir / "s.kel"));
  EXPECT_EQ(readFile(again / "cuts.svg"), readFile(dir / "cuts.svg"));
  EXPECT_NE(readFile(again / "cuts.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(decodeRecords(again / "s.kel").substr(0, 12), "header 16 10");
  fs::remove_all(dir);
  fs::remove_all(again);
}

}  // namespace
