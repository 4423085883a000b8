// The layout formatter, the free-format reader and the directive tokenizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "input/dialogue.hpp"
#include "input/fatal.hpp"
#include "input/freeformat.hpp"
#include "input/layout.hpp"
#include "input/line_editor.hpp"
#include "input/tokens.hpp"
#include "tests/dialogue_harness.hpp"

using namespace kaldo;
using kaldo::testing::TypedLines;

namespace {

struct FieldCase {
  const char* layout;
  double value;
  const char* text;
};

// Single numeric fields, worked by hand.
TEST(Layout, NumericFields) {
  const FieldCase cases[] = {
      {"(I5)", 42, "   42"},
      {"(I3)", -7, " -7"},
      {"(I3)", -99, "-99"},
      {"(I3)", 1234, "***"},
      {"(I2)", -100, "**"},
      {"(I6)", 0, "     0"},
      {"(F10.3)", 1.0, "     1.000"},
      {"(F7.2)", -3.0, "  -3.00"},
      {"(F7.2)", 90.0, "  90.00"},
      {"(F7.2)", 0.125, "   0.13"},    // an exact tie goes away from zero
      {"(F7.2)", -0.125, "  -0.13"},
      {"(F7.2)", 0.375, "   0.38"},
      {"(F7.2)", 2.675, "   2.67"},    // 2.675 is just below the tie in binary
      {"(F4.2)", 0.5, "0.50"},
      {"(F3.2)", 0.5, ".50"},          // no room for the leading zero
      {"(F3.2)", 1.5, "***"},
      {"(F9.3)", 12345.6789, "12345.679"},
      {"(F8.3)", 12345.6789, "********"},
      {"(F6.0)", 2.5, "    3."},
      {"(F6.0)", 0.4, "    0."},
      {"(F7.2)", -0.001, "  -0.00"},
      {"(F9.4)", 0.0, "   0.0000"},
      {"(F7.2)", -1.0 / 0.0, "   -Inf"},
      {"(F11.5)", 10.0, "   10.00000"},
      {"(1P,E13.5)", 1234.5678, "  1.23457E+03"},
      {"(1P,E13.4)", -0.000123456, "  -1.2346E-04"},
      {"(1P,E13.5)", 0.0, "  0.00000E+00"},
      {"(1P,E13.4)", 9.99996, "   1.0000E+01"},  // rounding carries into the exponent
      {"(E12.4)", 0.5, "  0.5000E+00"},
      {"(E12.4)", -12.5, " -0.1250E+02"},
      {"(E8.2)", 1e100, "0.10+101"},
      {"(E9.2)", 1e100, " 0.10+101"},
      {"(E7.2)", 0.5, ".50E+00"},
      {"(E6.2)", 0.5, "******"},
      {"(I6.3)", 7, "   007"},
      {"(I4.3)", -7, "-007"},
      {"(I3.3)", -7, "***"},
      {"(F25.1)", 1e20, "  100000000000000000000.0"},     // past 64 bits, still exact
      {"(F27.1)", -1e22, " -10000000000000000000000.0"},   // past the exact integer path
      {"(F8.3)", 5e-324, "   0.000"},                      // the smallest subnormal
      {"(2P,F8.1)", 1e307, "********"},                    // the scale factor overflows
  };
  for (const auto& c : cases) {
    std::string got = formatLayout(c.layout, {c.value});
    EXPECT_EQ(got, std::string(c.text) + "\n") << c.layout << " of " << c.value;
  }
}

// Negative values in F fields: each is shown whenever it fits, the zero before
// the point giving way first; only when even that is too wide do asterisks come.
TEST(Layout, NegativeFixedFields) {
  const FieldCase cases[] = {
      {"(F5.1)", -12.3, "-12.3"},
      {"(F6.1)", -12.3, " -12.3"},
      {"(F4.1)", -12.3, "****"},
      {"(F4.1)", -0.5, "-0.5"},
      {"(F3.1)", -0.5, "-.5"},      // the leading zero is dropped to fit
      {"(F2.1)", -0.5, "**"},
      {"(F4.2)", -0.5, "-.50"},
      {"(F4.3)", -0.5, "****"},
      {"(F3.1)", -0.04, "-.0"},     // a negative value that rounds to zero keeps its sign
      {"(F5.1)", -9.96, "-10.0"},   // rounding adds a digit, which still fits
      {"(F4.1)", -9.96, "****"},    // and here it does not
      {"(F6.2)", -3.17, " -3.17"},
      {"(F6.2)", -99.994, "-99.99"},
      {"(F6.2)", -99.995, "******"},
      {"(F3.0)", -0.4, "-0."},
      {"(F2.0)", -0.4, "**"},       // no decimals: the zero is the only digit and stays
      {"(F1.0)", 0.4, "*"},
      {"(F2.0)", 0.4, "0."},
      {"(F3.0)", -7.0, "-7."},
  };
  for (const auto& c : cases) {
    std::string got = formatLayout(c.layout, {c.value});
    EXPECT_EQ(got, std::string(c.text) + "\n") << c.layout << " of " << c.value;
  }
}

struct LayoutCase {
  const char* layout;
  std::vector<FmtArg> args;
  const char* text;
};

TEST(Layout, Records) {
  const LayoutCase cases[] = {
      {"(' Element No: ',I6)", {5}, " Element No:      5\n"},
      {"(I4,' Elements Added')", {13}, "  13 Elements Added\n"},
      {"(' Enter Radius',A4,' ',$)", {" cm "}, " Enter Radius cm  "},
      {"(/,' File:',A5)", {"a.kel"}, "\n File:a.kel\n"},
      {"('it''s')", {}, "it's\n"},
      {"('a',/)", {}, "a\n\n"},
      {"(A4,'|')", {"in"}, "in  |\n"},
      {"(A2,'|')", {"abc"}, "ab|\n"},
      {"(A,'|')", {"abc"}, "abc|\n"},
      {"(3(1X,F4.1))", {1.0, 2.0, 3.0}, "  1.0  2.0  3.0\n"},
      {"(2X,I3,' Enter Ampl(dB), Phase ',$)", {12}, "   12 Enter Ampl(dB), Phase "},
      {"(10X,' Location: X = ',F10.3)", {-1.5}, "           Location: X =     -1.500\n"},
      // values run out: the line ends at the next data item, after the text before it
      {"(' X = ',F5.1,' Y = ',F5.1)", {1.0}, " X =   1.0 Y = \n"},
      {"(I5,' Elements in array, OK? ',$)", {7}, "    7 Elements in array, OK? "},
      // more values than items: new line, the layout starts again at its last group
      {"(F8.2,I9)", {1.5, 3, 2.5, 4}, "    1.50        3\n    2.50        4\n"},
      {"(' L',3(I2))", {1, 2, 3, 4, 5, 6}, " L 1 2 3\n 4 5 6\n"},
      {"(1P,E13.5,2X,E13.5)", {1.0, -2.0}, "  1.00000E+00   -2.00000E+00\n"},
      {"('SP',I1,';')", {3}, "SP3;\n"},
      {"('PU;PA',I6,',',I6,';')", {1524, 1219}, "PU;PA  1524,  1219;\n"},
      {"(1X,A1,'',$)", {"/"}, " /"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatLayout(c.layout, c.args), c.text) << c.layout;
}

TEST(Layout, FreeFormatEcho) {
  EXPECT_EQ(freeFormatValue(2.54f), "2.54");
  EXPECT_EQ(freeFormatValue(1.0f), "1");
  EXPECT_EQ(freeFormatValue(-0.1f), "-0.1");
}

// Reads from text and returns the values (ints i, reals r); prior values are 9.
struct ReadResult {
  int i[3] = {9, 9, 9};
  float r[3] = {9, 9, 9};
};

ReadResult readInts(const std::string& text, std::string* rest = nullptr) {
  std::istringstream in(text);
  TextInput t(5, "keyboard", in);
  ReadResult res;
  readList(t, {listItem(res.i[0]), listItem(res.i[1]), listItem(res.i[2])});
  if (rest) t.getLine(*rest);
  return res;
}

ReadResult readReals(const std::string& text) {
  std::istringstream in(text);
  TextInput t(5, "keyboard", in);
  ReadResult res;
  readList(t, {listItem(res.r[0]), listItem(res.r[1]), listItem(res.r[2])});
  return res;
}

TEST(FreeFormat, Separators) {
  struct Case {
    const char* text;
    int a, b, c;
  } cases[] = {
      {"1 2 3", 1, 2, 3},    {"1,2,3", 1, 2, 3},     {" 1 , 2 ,3", 1, 2, 3}, {"1,,3", 1, 9, 3},
      {",5,7", 9, 5, 7},       {"1\n2\n3", 1, 2, 3},   {"\n\n1 2\n 3", 1, 2, 3}, {"2*7 1", 7, 7, 1},
      {"1 2*", 1, 9, 9},     {"1 / 5", 1, 9, 9},     {"1\r\n2 3\r\n", 1, 2, 3}, {"+4 -5 0", 4, -5, 0},
      {"1\n,2 3", 1, 2, 3},  // a comma after a line end still separates only once
      {"1\t2\t3", 1, 2, 3},
  };
  for (const auto& c : cases) {
    ReadResult r = readInts(c.text);
    EXPECT_EQ(r.i[0], c.a) << c.text;
    EXPECT_EQ(r.i[1], c.b) << c.text;
    EXPECT_EQ(r.i[2], c.c) << c.text;
  }
}

TEST(FreeFormat, RestOfTheLastLineIsDropped) {
  std::string rest;
  ReadResult r = readInts("1 2 3 4 5\nnext line\n", &rest);
  EXPECT_EQ(r.i[2], 3);
  EXPECT_EQ(rest, "next line");
}

TEST(FreeFormat, RealForms) {
  struct Case {
    const char* text;
    float a, b, c;
  } cases[] = {
      {"1.5e2 1.5d2 1.5+2", 150, 150, 150},
      {".25 3. -2.5", 0.25f, 3, -2.5f},
      {"2.54 1E-2 7", 2.54f, 0.01f, 7},
      {"1.0e-3,-0.0,1D0", 0.001f, -0.0f, 1},
  };
  for (const auto& c : cases) {
    ReadResult r = readReals(c.text);
    EXPECT_EQ(r.r[0], c.a) << c.text;
    EXPECT_EQ(r.r[1], c.b) << c.text;
    EXPECT_EQ(r.r[2], c.c) << c.text;
  }
}

TEST(FreeFormat, Complex) {
  std::istringstream in("  (0.5,-1.0)\n( 2 , 3e1 ) 7\n");
  TextInput t(42, "coef.txt", in);
  std::complex<double> a, b;
  readList(t, {listItem(a)});
  readList(t, {listItem(b)});
  EXPECT_EQ(a, std::complex<double>(0.5, -1.0));
  EXPECT_EQ(b, std::complex<double>(2.0, 30.0));
}

TEST(FreeFormat, UnreadableAnswersAreFatalAndNameTheFile) {
  const char* bad[] = {"abc", "2.5", "1e", "--3", "0*4", "1 2"};
  for (const char* text : bad) {
    std::istringstream in(text);
    TextInput t(50, "cmds.txt", in);
    int a = 0, b = 0, c = 0;
    try {
      readList(t, {listItem(a), listItem(b), listItem(c)});
      ADD_FAILURE() << "no failure for " << text;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find("the command file \"cmds.txt\""), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("stream"), std::string::npos) << e.what();
    }
  }
}

// A number too large for its item would be an infinity: it is a bad answer,
// as fatal as text.  One too small is the nearest the item holds.
TEST(FreeFormat, OverflowIsABadNumberUnderflowIsNot) {
  const char* overflow[] = {"1e39", "-1e39", "3.5e38", "1e309"};
  for (const char* text : overflow) {
    std::istringstream in(text);
    TextInput t(50, "cmds.txt", in);
    float f = 0;
    double d = 0;
    const bool wide = std::string(text) == "1e309";
    try {
      if (wide)
        readList(t, {listItem(d)});
      else
        readList(t, {listItem(f)});
      ADD_FAILURE() << "no failure for " << text << ": read " << f << " " << d;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find("bad real number"), std::string::npos) << e.what();
    }
  }
  ReadResult r = readReals("1e-50 3.4e38 -1e-45");
  EXPECT_EQ(r.r[0], 0.0f);
  EXPECT_EQ(r.r[1], 3.4e38f);
  EXPECT_EQ(r.r[2], -std::numeric_limits<float>::denorm_min());
}

// A line is read up to 64 KiB; a longer one (a file of zeros has no line end at
// all) is fatal after reading no more than that.
TEST(FreeFormat, LinesAreBounded) {
  {
    std::istringstream in(std::string(MAX_LINE_BYTES, 'x') + "\r\nnext\n");
    TextInput t(5, "keyboard", in);
    std::string line;
    ASSERT_TRUE(t.getLine(line));
    EXPECT_EQ(line.size(), MAX_LINE_BYTES);
    ASSERT_TRUE(t.getLine(line));
    EXPECT_EQ(line, "next");
  }
  std::istringstream in(std::string(MAX_LINE_BYTES + 1, '1') + "\n");
  TextInput t(50, "cmds.txt", in);
  std::string line;
  try {
    t.getLine(line);
    ADD_FAILURE() << "a line of " << line.size() << " characters was read";
  } catch (const FatalError& e) {
    EXPECT_NE(std::string(e.what()).find("the command file \"cmds.txt\", line 1: line longer than 65536 characters"), std::string::npos)
        << e.what();
  }
  EXPECT_LE(static_cast<size_t>(in.tellg()), MAX_LINE_BYTES + 2);
}

// At a terminal a line past the bound, a directive or an answer, is typed again.
TEST(FreeFormat, APersonTypesATooLongLineAgain) {
  const std::string tooLong(MAX_LINE_BYTES + 1, 'x');
  // Only the start of each line is kept in what is shown.
  TypedLines typed({tooLong, "li,1", tooLong, "7"}, 20);
  std::istringstream kb;
  std::ostringstream con;
  Dialogue io(kb, con);
  io.attachLineEditor(&typed);
  io.prompt(" kaldo: ");
  EXPECT_EQ(io.readLine(KEYBOARD), "li,1");
  io.prompt(" Enter Count ");
  int n = 0;
  io.read(n);
  EXPECT_EQ(n, 7);
  io.flush();
  EXPECT_EQ(std::count(typed.shown.begin(), typed.shown.end(), '\n'), 4) << typed.shown;
  EXPECT_NE(con.str().find(" That line is too long: type it again\n"), std::string::npos) << con.str();
}

TEST(FreeFormat, EndOfStream) {
  std::istringstream empty("");
  TextInput t(15, "poly.txt", empty);
  int n = 0;
  EXPECT_FALSE(readListOrEnd(t, {listItem(n)}));
  std::istringstream one("4\n");
  TextInput u(15, "poly.txt", one);
  float x = 0, y = 0;
  EXPECT_THROW(readList(u, {listItem(x), listItem(y)}), FatalError);
}

struct TokenCase {
  const char* line;
  int count;
  std::vector<std::string> tokens;
};

TEST(DirectiveTokens, CutsLinesIntoTokens) {
  const TokenCase cases[] = {
      {"ad,re,5,ar", 4, {"ad", "re", "5", "ar"}},
      {"ad, re,5", 4, {"ad", "", "re", "5"}},
      {"  li,3", 4, {"", "", "li", "3"}},
      {"LI,FI,PR", 3, {"li", "fi", "pr"}},
      {"", 1, {""}},
      {"ad,,5", 3, {"ad", "", "5"}},
      {"abcdefghijklmno,x", 2, {"abcdefghij", "x"}},
      {"a;b\tc", 1, {"a;b\tc"}},
      {"1,2,3,4,5,6,7,8,9,10", 10, {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"ex   ", 1, {"ex"}},
  };
  for (const auto& c : cases) {
    Tokens t;
    int n = 0;
    cutTokens(c.line, t, n);
    EXPECT_EQ(n, c.count) << c.line;
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      std::string want = c.tokens[i];
      want.resize(10, ' ');
      EXPECT_EQ(std::string(t[static_cast<int>(i) + 1]), want) << c.line << " token " << i + 1;
    }
  }
}

TEST(DirectiveTokens, LongLinesAreCutAtColumn80) {
  std::string line(79, ' ');
  line += "xy";  // column 80 holds x, y lies beyond
  Tokens t;
  int n = 0;
  cutTokens(line, t, n);
  EXPECT_EQ(n, 80);
}

TEST(TokenValue, Values) {
  struct Case {
    const char* token;
    float value;
  } cases[] = {
      {"-2.5", -2.5f}, {"+7", 7.0f}, {"3.", 3.0f},   {".25", 0.25f}, {"1 2", 12.0f}, {"12a", 120.0f},
      {"abc", 0.0f},   {"1e3", 103.0f}, {"--5", -5.0f}, {"0.125", 0.125f}, {"", 0.0f}, {"4.99", 4.99f},
  };
  for (const auto& c : cases) {
    std::string tok = c.token;
    tok.resize(10, ' ');
    EXPECT_FLOAT_EQ(tokenValue(tok, 10), c.value) << c.token;
  }
  EXPECT_EQ(digitValue('0'), 0);
  EXPECT_EQ(digitValue('7'), 7);
  EXPECT_EQ(digitValue('x'), 0);
}

// Truncation toward zero, saturated symmetrically so that a count's negation
// is always an int.
TEST(TokenValue, TruncationSaturates) {
  EXPECT_EQ(truncateToInt(1e10f), 2147483647);
  EXPECT_EQ(truncateToInt(-1e10f), -2147483647);
  EXPECT_EQ(truncateToInt(-2147483648.0f), -2147483647);
  EXPECT_EQ(truncateToInt(2147483520.0f), 2147483520);
  EXPECT_EQ(truncateToInt(-7.9f), -7);
  EXPECT_EQ(truncateToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(truncateToInt(std::numeric_limits<float>::infinity()), 2147483647);
}

TEST(TokenValue, Counts) {
  struct Case {
    const char* token;
    int count;
  } cases[] = {{"4.99", 5}, {"5", 5}, {"-2", -2}, {"-1.95", -2}, {"0.05", 0}, {"re", 0},
               // beyond the int range: its largest value
               {"9999999999", 2147483647}, {"4000000000", 2147483647}};
  for (const auto& c : cases) {
    std::string tok = c.token;
    tok.resize(10, ' ');
    EXPECT_EQ(tokenCount(tok), c.count) << c.token;
  }
}

TEST(YesNo, FirstDecidingLetterWins) {
  struct Case {
    const char* answer;
    int value;
  } cases[] = {{"", 0},      {"  N", -1},  {"Ja", 1},   {"yes", 1},  {"si", 1}, {"no", -1},
               {"any", -1},  {"okay", 1},  {"x?!", 0},  {"D", 1},    {"    y", 1}};
  for (const auto& c : cases) EXPECT_EQ(yesNoOf(c.answer), c.value) << c.answer;
  // only the first 20 characters count
  EXPECT_EQ(yesNoOf(std::string(20, ' ') + "y"), 0);
}

TEST(YesNo, EchoesTwentyCharactersFromTheCommandFile) {
  std::istringstream kb;
  std::ostringstream con;
  Dialogue io(kb, con);
  auto dir = kaldo::testing::freshDirectory("yes-no");
  {
    std::ofstream f(dir / "a.txt");
    f << "yes please\n";
  }
  io.openCommandFile("a.txt", dir / "a.txt");
  io.inputUnit = COMMAND_FILE;
  int ans = 0;
  EXPECT_EQ(readYesNo(io, ans), 1);
  EXPECT_EQ(ans, 1);
  EXPECT_EQ(con.str(), "yes please          \n");
  std::filesystem::remove_all(dir);
}

TEST(Dialogue, FixedWidthTextIsEchoedInItsWidth) {
  std::istringstream kb;
  std::ostringstream con;
  Dialogue io(kb, con);
  auto dir = kaldo::testing::freshDirectory("text");
  {
    std::ofstream f(dir / "a.txt");
    f << "short\n" << std::string(60, 'x') << "\n";
  }
  io.openCommandFile("a.txt", dir / "a.txt");
  io.inputUnit = COMMAND_FILE;
  EXPECT_EQ(io.readText(10), "short     ");
  EXPECT_EQ(io.readText(51), std::string(51, 'x'));
  EXPECT_EQ(con.str(), "short     \n" + std::string(51, 'x') + "\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
