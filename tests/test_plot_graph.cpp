// The rectangular graph: its dialogue on the three paths (new layout, a second
// trace on the same page, a new page with the same layout), the guarded
// answers, and every plot file checked by an HP-GL viewer where one is
// installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "session/context.hpp"
#include "plot/plot.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo;
using kaldo::testing::countOf;
using kaldo::testing::pad76;
using kaldo::testing::readFile;

namespace {

const std::vector<float> XS = {0.0f, 1.0f, 2.0f};
const std::vector<float> YS = {0.0f, 1.0f, 4.0f};

// Three graphs in one run: a labelled first trace on a new layout, a second
// trace on the same page, then a new page with the same layout.  Returns the
// console text of each call; the files g.plt and h.plt are left in dir.
struct ThreeCalls {
  std::string console[3];
  std::string firstAfterOne, firstAfterTwo;  // g.plt after the first and second call
};

ThreeCalls threeCalls(const fs::path& dir) {
  std::istringstream kb(
      // call 1: new layout
      "0 2 1\n0 4 1\ng.plt\nX title\nY title\nyes\nLower page title\nno\n0 1\n2\nyes\nfirst\ntrace one\n"
      // call 2: same page, a labelled trace; its labels edited at the keyboard
      "yes\n0 2\n3\nyes\nRsecond\nE\nE\n"
      // call 3: a new page with the same layout, the lower title edited
      "no\nyes\nh.plt\nyes\nP///////////new\x14\nE\nno\n0 1\n1\nno\n");
  std::ostringstream con;
  Ctx c(kb, con, dir);
  ThreeCalls out;
  size_t mark = 0;
  auto cut = [&](int i) {
    out.console[i] = con.str().substr(mark);
    mark = con.str().size();
  };
  drawGraph(c, XS, YS, 3, KEYBOARD);
  cut(0);
  c.plot.file.flush();
  out.firstAfterOne = readFile(dir / "g.plt");
  drawGraph(c, XS, YS, 3, KEYBOARD);
  cut(1);
  c.plot.file.flush();
  out.firstAfterTwo = readFile(dir / "g.plt");
  drawGraph(c, XS, YS, 3, KEYBOARD);
  cut(2);
  return out;  // the context closes h.plt
}

// hp2xx's verdict on a plot file: "" when it renders it without complaint.
std::string viewerComplaint(const fs::path& plot) {
  fs::path png = plot;
  png += ".png";
  fs::path log = plot;
  log += ".log";
  std::string cmd = "hp2xx -m png -f '" + png.string() + "' '" + plot.string() + "' > '" + log.string() + "' 2>&1";
  int rc = std::system(cmd.c_str());
  std::string out = readFile(log);
  if (rc != 0) return "hp2xx exit status " + std::to_string(rc) + ":\n" + out;
  bool clean = out.find("HPGL command(s) ignored: 0") != std::string::npos &&
               out.find("Unexpected event(s):  0") != std::string::npos;
  for (const char* bad : {"rror", "arning", "nexpected end"})
    if (out.find(bad) != std::string::npos) clean = false;
  if (!clean) return "hp2xx complained:\n" + out;
  if (!fs::exists(png) || fs::file_size(png) == 0) return "hp2xx made no picture:\n" + out;
  return "";
}

bool viewerInstalled() { return std::system("command -v hp2xx > /dev/null 2>&1") == 0; }

}  // namespace

TEST(Graph, NewLayoutSamePageAndSameLayout) {
  fs::path dir = kaldo::testing::freshDirectory("graph");
  ThreeCalls r = threeCalls(dir);

  EXPECT_EQ(r.console[0],
            " X axis limits:    0.0000E+00   2.0000E+00\n Enter X axis: start,stop,label increment "
            " Y axis limits:    0.0000E+00   4.0000E+00\n Enter Y axis: start,stop,label increment "
            " Enter Plot File Name  Enter X axis title\n Enter Y axis title\n"
            " Add Title?  Enter Lower Title\n Add Upper Title? "
            " Enter # of steps between data, Plot Pattern  Enter Pen Number "
            " Label trace?  Enter upper trace label\n Enter lower trace label\n");
  // Same page: only the trace style and its legend are asked.
  EXPECT_EQ(r.console[1], " Plot on Same Page?  Enter # of steps between data, Plot Pattern  Enter Pen Number "
                          " Label trace?  Enter upper trace label\n   " +
                              pad76("first") + "\n / / Enter lower trace label\n   " + pad76("trace one") + "\n /");
  // Same layout: no axes and no axis titles asked; the page titles may change.
  EXPECT_EQ(r.console[2], " Plot on Same Page?  Use same plot layout?  Enter Plot File Name "
                          " Change lower title?  Enter Lower Title\n   " +
                              pad76("Lower page title") + "\n /   " + pad76("Lower page new") +
                              "\n / Change or add upper title? "
                              " Enter # of steps between data, Plot Pattern  Enter Pen Number  Label trace? ");

  // The first page: frame, grid and labels once, the legend of trace 1 at the
  // right of the frame (it ends at 8.7 by 6.0 inches with a legend).
  const std::string& one = r.firstAfterOne;
  EXPECT_TRUE(one.starts_with("IN;\nSI 0.190, 0.250;\nSP2;\nPU;PA  1524,  1219;\n"));
  EXPECT_NE(one.find("PD;PA  8840,  1219;\nPD;PA  8840,  6096;\n"), std::string::npos);  // frame corner (8.7, 6.0)
  EXPECT_NE(one.find("DI1.,0.;LBfirst\n\x03\n"), std::string::npos);
  EXPECT_NE(one.find("DI1.,0.;LBtrace one\n\x03\n"), std::string::npos);
  EXPECT_NE(one.find("LBX title\n \x03\n"), std::string::npos);
  EXPECT_NE(one.find("LBY title\n \x03\n"), std::string::npos);
  EXPECT_NE(one.find("LBLower page title\n \x03\n"), std::string::npos);
  EXPECT_EQ(countOf(one, "LB"), 3 + 4 + 2 + 2 + 1);  // X and Y labels, axis titles, legend, lower title

  // The second trace adds its pen, trace and legend one row lower, nothing else.
  ASSERT_TRUE(r.firstAfterTwo.starts_with(one));
  std::string added = r.firstAfterTwo.substr(one.size());
  EXPECT_TRUE(added.starts_with("SP3;\nPU;PA  1524,  1219;\n"));
  // Row 2 of the legend: (8.7 + 1.5 w, 6.0 - 3 h - 1.5 h) with w = 0.076, h = 0.1:
  // (8.814, 5.55); 5.55 comes out just below in single precision, 5549 thousandths.
  EXPECT_NE(added.find("PU;PA  8955,  5638;\n"), std::string::npos);
  EXPECT_NE(added.find("DI1.,0.;LBsecond\n\x03\n"), std::string::npos);
  EXPECT_NE(added.find("DI1.,0.;LBtrace one\n\x03\n"), std::string::npos);
  EXPECT_EQ(countOf(added, "LB"), 2);
  EXPECT_EQ(countOf(added, " DI"), 0);

  // The new page keeps the first file and starts its own with the old axes:
  // no legend now, so the frame ends at 9.0 by 6.2 inches.
  EXPECT_EQ(readFile(dir / "g.plt"), r.firstAfterTwo);
  std::string two = readFile(dir / "h.plt");
  EXPECT_TRUE(two.starts_with("IN;\nSI 0.190, 0.250;\nSP1;\n"));
  EXPECT_NE(two.find("PD;PA  9144,  1219;\nPD;PA  9144,  6299;\n"), std::string::npos);
  EXPECT_NE(two.find("LBLower page new\n \x03\n"), std::string::npos);
  EXPECT_NE(two.find("LBX title\n \x03\n"), std::string::npos);
  EXPECT_EQ(countOf(two, "LB"), 3 + 4 + 2 + 1);
  fs::remove_all(dir);
}

// Increments of the wrong sign or too fine to draw are answers like any other:
// the grid, the ticks and the labels show what they make of them.
TEST(Graph, WrongSignAndFineIncrementsAreDrawnAsDefined) {
  struct Case {
    const char* xAxis;
    bool gridError, xLabelsExceed;
    int verticalLines;  // grid lines drawn down from the top of the frame to its foot
  };
  const Case cases[] = {
      {"0 2 1", false, false, 2},
      {"0 2 -1", false, true, 0},      // wrong sign: no line and no tick; the labels never reach the stop
      {"2 0 1", false, true, 0},
      {"0 2 0.001", true, true, 100},  // too fine: 100 lines, then the grid stops
      {"2 0 -1", false, false, 2},     // a reversed axis, stepped the right way
  };
  for (const Case& k : cases) {
    fs::path dir = kaldo::testing::freshDirectory("graph-increments");
    std::istringstream kb(std::string(k.xAxis) + "\n0 4 1\ng.plt\n\n\nno\nno\n0 1\n2\nno\n");
    std::ostringstream con;
    {
      Ctx c(kb, con, dir);
      EXPECT_TRUE(drawGraph(c, XS, YS, 3, KEYBOARD)) << k.xAxis;
    }
    const std::string out = con.str();
    EXPECT_EQ(countOf(out, " Grid Error: more than 100 lines\n"), k.gridError ? 1 : 0) << k.xAxis;
    EXPECT_EQ(countOf(out, " Number of X-axis labels exceeds 100\n"), k.xLabelsExceed ? 1 : 0) << k.xAxis;
    std::string plot = readFile(dir / "g.plt");
    // A vertical grid line: pen up at the top of the frame, down at its foot.
    const std::regex vertical("PU;PA( *[0-9]+),  6299;\nPD;PA\\1,  1219;\n");
    const auto lines = std::distance(std::sregex_iterator(plot.begin(), plot.end(), vertical), std::sregex_iterator());
    EXPECT_EQ(lines, k.verticalLines) << k.xAxis;
    fs::remove_all(dir);
  }
}

// In a replay an answer that leaves nothing to draw is not asked again: the
// rest of the graph's questions are read, so the answers after them stay in
// step, and no plot is made.  The pen 0 exists (it puts the pen away).
TEST(Graph, ReplayOfUnusableAnswersReadsEveryQuestionAndDrawsNothing) {
  struct Case {
    const char* what;
    const char* answers;  // every answer of one new layout
    const char* message;
  };
  const Case cases[] = {
      {"stop equal to start", "1 1 1\n0 4 1\ng.plt\n\n\nno\nno\n0 1\n2\nno\n",
       " The stop must differ from the start, and the label increment must not be 0\n"},
      {"zero increment", "0 2 1\n0 4 0\ng.plt\n\n\nno\nno\n0 1\n2\nno\n",
       " The stop must differ from the start, and the label increment must not be 0\n"},
      {"no plot file name", "0 2 1\n0 4 1\n\n\n\nno\nno\n0 1\n2\nno\n", " Enter a name for the plot file\n"},
      {"kaldo's own file", "0 2 1\n0 4 1\nkaldo.out\n\n\nno\nno\n0 1\n2\nno\n",
       " That file is one kaldo is using; choose another name\n"},
      {"pen 12", "0 2 1\n0 4 1\ng.plt\n\n\nno\nno\n0 1\n12\nno\n", " The pen number must be 1 to 9\n"},
      {"pen -1, labelled", "0 2 1\n0 4 1\ng.plt\n\n\nno\nno\n0 1\n-1\nyes\nup\nlow\n", " The pen number must be 1 to 9\n"},
      // SP0 puts the pen away: a trace drawn with it would not show.
      {"pen 0", "0 2 1\n0 4 1\ng.plt\n\n\nno\nno\n0 1\n0\nno\n", " The pen number must be 1 to 9\n"},
  };
  for (const Case& k : cases) {
    fs::path dir = kaldo::testing::freshDirectory("graph-refused");
    std::istringstream kb(std::string(k.answers) + "next\n");
    std::ostringstream con;
    {
      Ctx c(kb, con, dir);
      EXPECT_FALSE(drawGraph(c, XS, YS, 3, KEYBOARD)) << k.what;
      EXPECT_EQ(c.plot.graph.traces, 0) << k.what;  // the next graph starts a layout of its own
      std::string rest;
      std::getline(kb, rest);
      EXPECT_EQ(rest, "next") << k.what << ": every answer read, and no more";
    }
    EXPECT_EQ(countOf(con.str(), k.message), 1) << k.what << "\n" << con.str();
    EXPECT_TRUE(con.str().ends_with(" No plot made\n")) << k.what;
    EXPECT_FALSE(fs::exists(dir / "g.plt")) << k.what;
    fs::remove_all(dir);
  }
}

// Steps below 0 count as 0; a pattern of 0 draws no trace but the page all the
// same.
TEST(Graph, StepsAndPatternAreKeptInRange) {
  fs::path dir = kaldo::testing::freshDirectory("graph-guard");
  std::istringstream kb("2 0 -1\n0 4 1\ng.plt\n\n\nno\nno\n-2 0\n3\nno\n");
  std::ostringstream con;
  {
    Ctx c(kb, con, dir);
    EXPECT_TRUE(drawGraph(c, XS, YS, 3, KEYBOARD));
    EXPECT_EQ(c.plot.graph.steps, 0);
    EXPECT_EQ(c.plot.graph.pattern, 0);
    EXPECT_EQ(c.plot.page.dashLength, 0.05f);
    EXPECT_EQ(c.plot.graph.pen, 3);
    EXPECT_LT(c.plot.page.scaleX, 0.0f);  // the reversed X axis
  }
  std::string plot = readFile(dir / "g.plt");
  // No trace after the pen: the frame follows at once.
  EXPECT_TRUE(plot.starts_with("IN;\nSI 0.190, 0.250;\nSP3;\nSP1;\nPU;PA  1524,  1219;\nPD;PA  9144,  1219;\n")) << plot;
  // Labels of the reversed axis run 2, 1, 0 from the left.
  EXPECT_LT(plot.find("LB2 \n"), plot.find("LB0 \n"));
  fs::remove_all(dir);
}

TEST(Graph, PlotFilesRenderInAnHpglViewer) {
  if (!viewerInstalled()) GTEST_SKIP() << "hp2xx is not installed";
  fs::path dir = kaldo::testing::freshDirectory("graph-view");
  threeCalls(dir);
  for (const char* name : {"g.plt", "h.plt"}) EXPECT_EQ(viewerComplaint(dir / name), "") << name;

  // The plot files that the dialogue fixtures hold.
  int checked = 0;
  for (const auto& e : fs::directory_iterator(KALDO_FIXTURE_DIR)) {
    std::string stem = e.path().stem().string();
    if (e.path().extension() != ".dlg" || !(stem.starts_with("plot_") || stem.starts_with("ring_filled_"))) continue;
    for (const auto& s : kaldo::testing::parseFixture(readFile(e.path()))) {
      if (s.kind != "text" || !s.name.ends_with(".plt")) continue;
      fs::path f = dir / (stem + "-" + s.name);
      kaldo::testing::writeFile(f, s.text);
      EXPECT_EQ(viewerComplaint(f), "") << e.path().filename() << " " << s.name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);

  // The verdict itself: a label left open is a complaint.
  kaldo::testing::writeFile(dir / "open-label.plt", "IN;\nPU;PA  1524,  1219;\nLBno end\nPD;PA  9144,  1219;\n");
  EXPECT_NE(viewerComplaint(dir / "open-label.plt"), "");
  fs::remove_all(dir);
}
