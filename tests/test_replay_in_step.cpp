// A refusal keeps a replay in step: a directive or move command that refuses
// first reads every answer its dialogue asks for, then says why and changes
// nothing, so that the next directive gets its own answers.  Each case below
// is replayed from a command file and followed by ch,fr, whose answer (3.25)
// comes right after the refusal's answers: the file ends at 3.25 GHz only
// when the refusal read exactly its own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>

#include "main/kaldo.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using kaldo::testing::decodeRecords;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;
using kaldo::testing::writeFile;

namespace {

struct Refusal {
  const char* label;
  const char* keyboard;  // the directive lines, each ended by a line end
  const char* answers;   // the command file's answers to them
  const char* says;      // what the refusal says
};

// Typed in inches at 1 GHz, before each case: elements at (1, 0, 0) and (2, 0, 0).
constexpr const char* SETUP_KEYS = "ad,el,2\n";
constexpr const char* SETUP_ANSWERS = "1 0 0\n0 0\n0 0 0\n2 0 0\n0 0\n0 0 0\n";
// A ring of 8 elements, radius 2 in., for the move commands, merged by "ex" with a final rotation of 0.
#define RING "ad,ci,8\n"
#define RING_ANSWERS "0 0\n2\n0\n"

const Refusal CASES[] = {
    // The directive loop.
    {"edit element 0", "ed,am,0\n", "-7\n", " ??"},
    {"edit a negative element", "ed,ph,-2\n", "45\n", " ??"},
    {"edit past the end", "ed,lo,9\n", "1 1 1\n", " ??"},
    {"edit a group from element 0", "ed,eu,gr,0,2\n", "10 20 30\n", " ??"},
    {"array of 0 elements", "ad,ci,0\n", "-3 0\n5\n0\n", " ??"},
    {"array of a negative count", "ad,ar,-4\n", "-3 0\n5\n10\n0\n", " ??"},
    {"array word of no generator", "ad,zz,5\n", "0 0\n", " ??"},
    {"single feed of element 0", "si,fe,0\n", "copy.kel\n", " ??"},
    {"single feed past the end", "si,fe,3\n", "copy.kel\n", " ??"},
    {"single feed onto the element file", "si,fe,1\n", "e.kel\n", "nothing written"},
    {"removal from element 0", "ad,el,-1\n", "0\n", " ??"},
    {"frequency of 0", "ch,fr\n", "0\n", "must be above 0 GHz"},
    // Generators.
    {"rectangle wider than its count", "ad,re,6\n", "0 0\n7\n1 1\n1\n1\n0\n", "must be 1 to"},
    {"rectangle axis law 5", "ad,re,6\n", "0 0\n2\n1 1\n5\n1\n0\n1\n1\n0\n", "Axis Spacing must be 1, 2, 3 or 4"},
    {"rectangle Bratkovic K 3", "ad,re,6\n", "0 0\n3\n1 1\n2\n3\n2\n3\n1\n0\n1\n1\n0\n", "Constant K must be 0, 1 or 2"},
    {"rectangle n-bar 35", "ad,re,6\n", "0 0\n3\n1 1\n1\n3\n30\n35\n0\n1\n1\n0\n", "First Unchanged Zero must be 1 to"},
    {"rectangle coefficients for another count", "ad,re,6\n", "0 0\n3\n1 1\n1\n8\ncoef.txt\n0\n1\n1\n0\n",
     "Number of external elements:"},
    {"ellipse of major diameter 0", "ad,ep,4\n", "0 0\n0 2\n", "major diameter must not be 0"},
    {"cap of spacing 0", "ad,ca,8\n", "0 0\n1\n0\n0\n5\n", "Spacing must be above zero"},
    {"cone of spacing 0", "ad,co,8\n", "0 0\n5\n30\n0\n0\n2\n0 360\nn\n", "Spacing must be above zero"},
    {"trapezoid of spacing 0", "ad,tr,8\n", "0 0\n0 1\n4 4\n2\n0 0\n", "Spacings must not be zero"},
    {"sphere of radius 0", "ad,sp,8\n", "0 0\n0\n6\n2\n10\n30\n0\n", "Sphere radius must be above zero"},
    {"icosahedron of radius 0", "ad,ic,8\n", "0 0\n0\n2\n10\n2\n30\n0 0\n0\n", "Sphere radius must be above zero"},
    {"filled rings of 0 rings", "ad,ri,8\n", "0 0\n1 5\n0\n0\n1\n1\n1\n", "No rings made"},
    {"filled rings of n-bar 30", "ad,ri,8\n", "0 0\n1 5\n0\n2\n1\n1\n2\n25\n30\nn\n", "first unchanged zero"},
    // Move commands, on a ring of 8.
    {"circular sampling of n-bar 0", RING "ta\nex\n", RING_ANSWERS "30\n0\n2 2 0\ny\nn\n1\ny\n0\n",
     "first unchanged zero"},
    {"circular sampling of radius 0", RING "ta\nex\n", RING_ANSWERS "30\n4\n0 2 0\nn\n0\n", "radius of 0"},
    {"polygon file missing", RING "po\nex\n", RING_ANSWERS "nowhere.txt\n1\ny\n0\n", "Cannot open polygon file"},
    {"polygon in one line", RING "po\nex\n", RING_ANSWERS "line.txt\n1\ny\n0\n", "lie in one line"},
    {"table file missing", RING "co,sp\nex\n", RING_ANSWERS "nowhere.txt\n1 2\n0 0\n0 0\n1\ny\n0\n",
     "Cannot open table file"},
    {"table of one row", RING "co,sp\nex\n", RING_ANSWERS "one.txt\n1 2\n0 0\n0 0\n1\ny\n0\n", "at least 2 are needed"},
    {"space feed of beamwidth 360", RING "sp\nex\n", RING_ANSWERS "360 10\n30 10\n0 0 -10\n0 0\n0\n0\n", "too wide"},
    {"space feed of beamwidth 1200", RING "sp\nex\n", RING_ANSWERS "60 10\n1200 10\n0 0 -10\n0 0\n0\n0\n",
     "The receive beamwidth is too wide to give a pattern: nothing changed"},
    {"linear sampling of half-length 0", RING "li\nex\n", RING_ANSWERS "1\n30\n4\n0\n0 0\n0\n", "half-length of 0"},
    {"linear sampling of distribution 3", RING "li\nex\n", RING_ANSWERS "3\n2\n10\n0\n0 2\n0\n",
     "The distribution must be 1 or 2"},
    {"bullet of radius 0", RING "pr,bu\nex\n", RING_ANSWERS "0 1\n0.5\n1\n4\n1\n0\n", "must be above 0"},
    {"sub-array outside the file", "ad,ci,4,ar\nex\n", "0 0\n2\n0\n0\n5 9\n", "does not lie in the file: nothing merged"},
};

void PrintTo(const Refusal& k, std::ostream* os) { *os << k.label; }

class ReplayInStep : public ::testing::TestWithParam<Refusal> {};

TEST_P(ReplayInStep, TheNextDirectiveGetsItsOwnAnswers) {
  const Refusal& k = GetParam();
  const fs::path dir = freshDirectory("in-step");
  writeFile(dir / "line.txt", "3\n0 0\n1 1\n2 2\n");
  writeFile(dir / "one.txt", "0 5\n");
  writeFile(dir / "coef.txt", "5 0\n(1,0)\n(1,0)\n(1,0)\n(1,0)\n(1,0)\n");
  writeFile(dir / "cmd.txt", std::string("e.kel\n1\ny\n1\n") + SETUP_ANSWERS + k.answers + "3.25\nn\n");
  std::istringstream keyboard(std::string("1\ncmd.txt\n") + SETUP_KEYS + k.keyboard + "ch,fr\nex\n");
  std::ostringstream console, errors;
  const int status = kaldo::runKaldo(keyboard, console, errors, dir);
  EXPECT_EQ(status, 0) << k.label << "\n" << console.str() << errors.str();
  EXPECT_NE(console.str().find(k.says), std::string::npos) << k.label << "\n" << console.str();
  const std::string records = decodeRecords(dir / "e.kel");
  const std::string header = records.substr(0, records.find('\n'));
  EXPECT_EQ(header.substr(header.rfind(' ') + 1), "3.25") << k.label << "\n" << console.str();
  EXPECT_FALSE(fs::exists(dir / "copy.kel")) << k.label;
}

std::string caseName(const ::testing::TestParamInfo<Refusal>& info) {
  std::string s;
  for (const char* p = info.param.label; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(EveryRefusal, ReplayInStep, ::testing::ValuesIn(CASES), caseName);

}  // namespace
