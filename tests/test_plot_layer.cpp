// The HP-GL layer: instruction records, dash patterns, clamping, and the
// graph's building blocks (ticks, labels, axis titles, legend) against
// hand-worked records.  Plotter position of x inches: trunc(trunc(1000 x) *
// 10160 / 9999), so 1 -> 1016, 1.5 -> 1524, 2.25 -> 2286, 2.5 -> 2540.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "session/context.hpp"
#include "plot/plot.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo;
using kaldo::testing::countOf;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;

namespace {

struct PlotRun {
  std::istringstream kb{""};
  std::ostringstream con;
  fs::path dir = freshDirectory("plot-layer");
  Ctx c{kb, con, dir};
  PlotState& p = c.plot;

  void open(const std::string& name = "t.plt") { openPlotFile(c, 2, name); }
  std::string text(const std::string& name = "t.plt") {
    if (p.file.is_open()) p.file.flush();
    return readFile(dir / name);
  }
  // The page of the graph with binary-exact positions.
  void page() {
    p.page.originX = 1.5f;
    p.page.originY = 1.25f;
    p.page.endX = 9.0f;
    p.page.endY = 6.25f;
  }
  ~PlotRun() {
    p.file.close();
    fs::remove_all(dir);
  }
};

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

}  // namespace

TEST(PlotLayer, InstructionRecords) {
  PlotRun r;
  moveTo(r.p, 1, 1.0f, 1.0f);  // no plot file yet: nothing, and no file made
  EXPECT_FALSE(fs::exists(r.dir / "t.plt"));
  r.open();
  moveTo(r.p, -1, 0.0f, 0.0f);
  moveTo(r.p, 1, 1.5f, 1.2f);
  moveTo(r.p, 1, 10.0f, 10.0f);  // beyond 10 inches: not clipped
  moveTo(r.p, 0, 1.0f, 1.0f);    // neither up nor down: nothing
  selectPen(r.p, 3);
  selectPen(r.p, 12);  // does not fit the one-digit field: nothing
  setCharacterSize(r.p, 0.114f, 0.15f);
  EXPECT_EQ(r.text(),
            "IN;\n"
            "PU;PA     0,     0;\n"
            "PD;PA  1524,  1219;\n"
            "PD;PA 10161, 10161;\n"
            "SP3;\n"
            "SI 0.190, 0.250;\n");
  EXPECT_EQ(r.p.page.plotStream, PLOT_FILE);
  EXPECT_FLOAT_EQ(r.p.page.charWidth, 0.114f);
}

TEST(PlotLayer, SecondPlotFileKeepsTheFirst) {
  PlotRun r;
  r.open("one.plt");
  moveTo(r.p, -1, 1.0f, 1.0f);
  r.open("two.plt");
  moveTo(r.p, 1, 2.5f, 2.5f);
  EXPECT_EQ(r.text("one.plt"), "IN;\nPU;PA  1016,  1016;\n");
  EXPECT_EQ(r.text("two.plt"), "IN;\nPD;PA  2540,  2540;\n");
}

TEST(PlotLayer, DashStepsContinueFromTheLastStepPoint) {
  PlotRun r;
  r.open();
  r.p.page.dashLength = 0.25f;
  drawDashedTo(r.p, -1, 2.0f, 1.0f, 1);
  drawDashedTo(r.p, 1, 2.625f, 1.0f, 1);  // steps at 2.25 and 2.5; 0.125 left over
  drawDashedTo(r.p, 1, 3.0f, 1.0f, 1);    // measured from 2.5: steps at 2.75 and 3.0
  drawDashedTo(r.p, 1, 3.0f, 1.0f, 1);    // no length: nothing
  EXPECT_EQ(r.text(),
            "IN;\n"
            "PU;PA  2032,  1016;\n"
            "PD;PA  2286,  1016;\n"
            "PD;PA  2540,  1016;\n"
            "PD;PA  2794,  1016;\n"
            "PD;PA  3048,  1016;\n");
}

TEST(PlotLayer, DashOfOneTwentiethOverSmallSegments) {
  PlotRun r;
  r.open();
  ASSERT_FLOAT_EQ(r.p.page.dashLength, 0.05f);  // the start state
  drawDashedTo(r.p, -1, 1.0f, 1.0f, 1);
  drawDashedTo(r.p, 1, 1.12f, 1.0f, 1);  // two steps of 0.05; 0.02 left for the next segment
  EXPECT_EQ(countOf(r.text(), "PD;"), 2);
  EXPECT_NEAR(r.p.xl, 1.10f, 1e-5f);
  drawDashedTo(r.p, 1, 1.14f, 1.0f, 1);  // 0.04 from the last step point: nothing
  EXPECT_EQ(countOf(r.text(), "PD;"), 2);
  drawDashedTo(r.p, 1, 1.16f, 1.0f, 1);  // 0.06: one more step
  EXPECT_EQ(countOf(r.text(), "PD;"), 3);
}

TEST(PlotLayer, PatternCycles) {
  // Pen of each step k = 0, 1, 2, ... over two cycles: d down, u up.
  struct Case {
    int L;
    const char* pens;
  };
  const Case cases[] = {
      {1, "dddddddddddddd"},  {2, "dudududududu"},     {3, "dduddudd"},       {4, "ddduddduddd"},
      {5, "ddudu" "ddudu"},   {6, "ddudud" "ddudud"},     {7, "ddudududdududu"}, {8, "ddddudud" "ddddudud"},
      {0, "dddd"},            {-3, "dddd"},
  };
  for (const Case& cs : cases) {
    PlotRun r;
    r.open();
    r.p.page.dashLength = 0.0f;  // one pattern step per call
    drawDashedTo(r.p, -1, 0.0f, 0.0f, cs.L);
    std::string got;
    for (size_t k = 0; k < std::string(cs.pens).size(); ++k) {
      drawDashedTo(r.p, 1, static_cast<float>(k + 1), 0.0f, cs.L);
      got += lines(r.text()).back().starts_with("PU") ? 'u' : 'd';
    }
    EXPECT_EQ(got, cs.pens) << "pattern " << cs.L;
  }
}

TEST(PlotLayer, PenUpRestartsThePattern) {
  PlotRun r;
  r.open();
  r.p.page.dashLength = 0.0f;
  drawDashedTo(r.p, -1, 0.0f, 0.0f, 2);
  drawDashedTo(r.p, 1, 1.0f, 0.0f, 2);   // step 0: down
  drawDashedTo(r.p, -1, 0.0f, 1.0f, 2);  // restart
  drawDashedTo(r.p, 1, 1.0f, 1.0f, 2);   // step 0 again: down
  drawDashedTo(r.p, 1, 2.0f, 1.0f, 2);   // step 1: up
  auto l = lines(r.text());
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[2], "PD;PA  1016,     0;");
  EXPECT_EQ(l[3], "PU;PA     0,  1016;");
  EXPECT_EQ(l[4], "PD;PA  1016,  1016;");
  EXPECT_EQ(l[5], "PU;PA  2032,  1016;");
}

TEST(PlotLayer, ClampToAxisOnBothAxisDirections) {
  struct Case {
    float v, a, b, s, want;
  };
  const Case cases[] = {
      {7, 0, 5, 1, 5}, {-1, 0, 5, 1, 0}, {2, 0, 5, 1, 2},     // increasing axis
      {7, 5, 0, -1, 5}, {-1, 5, 0, -1, 0}, {2, 5, 0, -1, 2},  // reversed axis
  };
  for (const Case& cs : cases) EXPECT_EQ(clampToAxis(cs.v, cs.a, cs.b, cs.s), cs.want) << cs.v << " " << cs.s;
}

TEST(PlotLayer, NumberLabels) {
  struct Case {
    float w;
    int ni, nd;
    const char* text;
  };
  const Case cases[] = {
      {2.51f, 1, 1, "2.5 "},          // a tick value of 2.5
      {10.01f, 2, 1, "10"},           // 10
      {0.01f, 2, 1, " 0"},            // 0 in a two-position field
      {4.01f, 1, 1, "4 "},            // the trailing zero decimal is dropped
      {-5.01f, 1, 1, "-5"},           // minus sign in front
      {-12.5001f, 2, 3, "-12.5 "},    // minus sign before two positions
      {0.0501f, 0, 3, "0.05"},        // no integer positions: the digit 0
      {0.25001f, 1, 2, "0.25"},
      {123456.1f, 6, 0, "123456"},    // the widest integer field
      {-123456.1f, 6, 0, "-1.23456E+05"},   // too wide for (F12.5): exponent form
      {2.0e7f, 8, 0, "2E+07 "},             // more than six integer positions
      {3.0e-6f, 1, 7, "3E-06 "},            // more than five decimals
  };
  for (const Case& cs : cases) {
    std::string text;
    int nc = 0;
    numberLabel(cs.w, text, cs.ni, cs.nd, nc);
    EXPECT_EQ(text, cs.text) << cs.w;
    EXPECT_EQ(nc * 2, static_cast<int>(text.size())) << cs.w;
    EXPECT_LE(nc, 6) << cs.w;
  }
}

TEST(PlotLayer, TicksAndLabelsOfZeroToTenByTwo) {
  PlotRun r;
  r.open();
  r.page();
  r.p.page.startX = 0.0f;
  r.p.page.scaleX = 0.75f;  // 7.5 inches for 10
  drawXAxis(r.p, 0.0f, 2.0f, 10.0f);
  std::string t = r.text();
  // Axis line, then six major ticks of 0.2 inch (1.25 -> 1.45 inches).
  EXPECT_EQ(countOf(t, ",  1473;"), 6);
  // Four minor divisions: three minor ticks of 0.1 inch in each of five intervals.
  EXPECT_EQ(countOf(t, ",  1371;"), 15);
  auto l = lines(t);
  EXPECT_EQ(l[1], "PU;PA  1524,  1270;");
  EXPECT_EQ(l[2], "PD;PA  9144,  1270;");
  EXPECT_EQ(l[3], "PU;PA  1524,  1270;");   // tick at 0
  EXPECT_EQ(l[4], "PD;PA  1524,  1473;");
  EXPECT_EQ(l.back(), "PU;PA  8763,  1270;");  // foot of the last minor tick, at 9.5 (8.625 inches)

  // Labels: six X labels 0, 2, ..., 10 in two characters (ni = 2), a blank
  // before the single digits; no Y label at the start of the Y axis.
  PlotRun q;
  q.open();
  q.page();
  q.p.page.startX = 0.0f;
  q.p.page.scaleX = 0.75f;
  q.p.page.startY = 0.0f;
  q.p.page.scaleY = 1.25f;
  labelGrid(q.c, 2.0f, 1.0f, 0.0f, 0.0f, 10.0f, 4.0f, 1.0f, 1.0f);
  std::string g = q.text();
  for (const char* lb : {"LB 0\n", "LB 2\n", "LB 4\n", "LB 6\n", "LB 8\n", "LB10\n"}) EXPECT_EQ(countOf(g, lb), 1) << lb;
  EXPECT_EQ(countOf(g, "LB"), 6 + 4);  // and Y labels 1, 2, 3, 4
  EXPECT_EQ(countOf(g, "LB1 \n \x03\n"), 1);
  EXPECT_EQ(countOf(g, " \x03\n"), 10);
  EXPECT_NE(g.find(" DI0.,1.\n"), std::string::npos);
  EXPECT_TRUE(g.ends_with(" DI1.,0.\nPU;PA     0,     0;\n"));
  EXPECT_TRUE(q.con.str().empty());
}

TEST(PlotLayer, AxisTitleAndLegendRecords) {
  PlotRun r;
  r.open();
  r.page();
  setCharacterSize(r.p, 0.125f, 0.25f);
  drawXTitle(r.p, "ABCD", 4);  // at (5.25 - 4 * 0.125 / 2, 1.25 - 2.5 * 0.25) = (5.0, 0.625)
  drawYTitle(r.p, "AB\x03", 3);  // a control character in a title is drawn as a blank
  EXPECT_EQ(r.text(),
            "IN;\n"
            "SI 0.208, 0.417;\n"
            "PU;PA  5080,   635;\n"
            "LBABCD\n"
            " \x03\n"
            "PU;PA  1092,  3619;\n"  // (1.5 - 1.7 * 0.25, (1.25 + 6.25 - 3 * 0.125) / 2) = (1.075, 3.5625)
            " DI0.,1.\n"
            "LBAB \n"
            " \x03\n"
            " DI1.,0.\n");

  PlotRun q;
  q.open();
  q.page();
  setCharacterSize(q.p, 0.1875f, 0.375f);  // the legend's characters: 0.125 by 0.25
  q.p.page.dashLength = 0.25f;
  drawTraceLegend(q.p, 1, 1, "upper           ", "   ");
  auto l = lines(q.text());
  ASSERT_EQ(l.size(), 21u);
  EXPECT_EQ(l[2], "SI 0.208, 0.417;");
  EXPECT_EQ(l[3], "PU;PA  9334,  5969;");  // (9 + 1.5 * 0.125, 6.25 - 1.5 * 0.25)
  EXPECT_EQ(l[12], "PD;PA 11621,  5969;");  // nine steps: 0.45 inch with the dash of 0.05, here 2.25
  EXPECT_EQ(l[13], "PU;PA 11685,  5842;");  // label start (11.5, 5.75)
  EXPECT_EQ(l[14], "DI1.,0.;LBupper");
  EXPECT_EQ(l[15], "\x03");
  EXPECT_EQ(l[16], "PU;PA 11685,  5588;");  // one line lower
  EXPECT_EQ(l[17], "DI1.,0.;LB ");          // an all-blank label: one blank
  EXPECT_EQ(l[18], "\x03");
  EXPECT_EQ(l[19], "PU;PA 11685,  5588;");
  EXPECT_EQ(l[20], "SI 0.313, 0.625;");  // the kept size again
}

TEST(PlotLayer, TraceHeldInsideTheAxes) {
  PlotRun r;
  r.open();
  r.page();
  const std::vector<float> x = {0.0f, 1.0f, 2.0f}, y = {0.0f, 5.0f, -1.0f};
  drawTrace(r.p, x, y, 3, 0.0f, 0.0f, 2.0f, 1.0f, 0, 1);  // y beyond 0..1 runs along the frame
  EXPECT_EQ(r.text(),
            "IN;\n"
            "PU;PA  1524,  1270;\n"
            "PD;PA  5334,  6350;\n"
            "PD;PA  9144,  1270;\n");
  EXPECT_FLOAT_EQ(r.p.page.scaleX, 3.75f);
  EXPECT_FLOAT_EQ(r.p.page.scaleY, 5.0f);
  drawTrace(r.p, x, y, 3, 0.0f, 0.0f, 2.0f, 1.0f, 0, 0);  // pattern 0: nothing drawn
  EXPECT_EQ(countOf(r.text(), "\n"), 4);
}

TEST(PlotLayer, TraceKeepsOrResamplesTheData) {
  // Up to N (steps + 1) = 7001 the data points are kept (steps + 1 moves per
  // interval); beyond, trunc(7000 / (steps + 1) + 1) points are resampled.
  struct Case {
    int n, steps, moves;
  };
  const Case cases[] = {{7001, 0, 7000}, {7002, 0, 7000}, {100, 2, 297}, {2, 7000, 0}};
  for (const Case& cs : cases) {
    PlotRun r;
    r.open();
    r.page();
    std::vector<float> x(static_cast<size_t>(cs.n)), y(static_cast<size_t>(cs.n), 0.5f);
    for (int i = 0; i < cs.n; ++i) x[static_cast<size_t>(i)] = static_cast<float>(i);
    drawTrace(r.p, x, y, cs.n, 0.0f, 0.0f, static_cast<float>(cs.n - 1), 1.0f, cs.steps, 1);
    EXPECT_EQ(countOf(r.text(), "PD;"), cs.moves) << cs.n << " " << cs.steps;
  }
}
