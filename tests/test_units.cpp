// Where the dialogue's units and conventions are not the file's: the axis of
// ro,ax and the table of co,sp are in inches in any length unit, the BSC deck
// writes inches and no excitation, and ad,co and pr,co measure a cone's angle
// from different references.  The "?" explanations of those questions say so,
// and the runs below hold to what they say.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "input/prompt_help.hpp"
#include "main/kaldo.hpp"
#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo::testing;

namespace {

// Each question and the words its explanation must hold.
struct Explained {
  const char* prompt;  // as kaldo shows it
  std::vector<const char*> words;
};

TEST(UnitsAndConventions, TheExplanationsSayWhereTheUnitOrTheConventionDiffers) {
  const Explained cases[] = {
      {" Enter Lower End Point (X,Y,Z) of Axis of Rotation ", {"inches", "whatever the file's length unit"}},
      {" Enter Upper End Point (X,Y,Z) of Axis of Rotation ", {"inches", "whatever the file's length unit"}},
      {" Enter file with table of X and Y ", {"inches", "whatever the file's length unit"}},
      {" Enter X-axis shift, Y boundary increase ", {"length unit", "table", "inches"}},
      {" Enter size of array element X,Y ", {"length unit", "table", "inches"}},
      {" Enter output listing file ", {"inches", "amplitude", "phase"}},
      {" Enter interpolated receiver/source file ", {"every element", "no amplitude or phase", "this file"}},
      {" Enter translation after rotation  cm  ", {"length unit", "inches"}},
      {" Enter Cone Angle w.r.t. x-y plane ", {"x-y plane", "pr,co", "axis", "90 minus"}},
      {" Enter Cone Angle (0 for cylinder) ", {"axis", "ad,co", "x-y plane", "90 minus"}},
  };
  for (const Explained& e : cases) {
    SCOPED_TRACE(e.prompt);
    const char* help = kaldo::promptHelp(e.prompt);
    ASSERT_NE(help, nullptr);
    for (const char* w : e.words) EXPECT_NE(std::string(help).find(w), std::string::npos) << w << "\n" << help;
  }
}

const float K1 = 0.5323447f;  // the wavenumber at 1 GHz, radians per inch

// The elements of the element file of a run of keyboard lines (in inches at
// 1 GHz, or in the units given), positions in inches.
std::vector<kaldo::Record> elementsOf(const std::string& keys, const std::string& units = "1") {
  const fs::path dir = freshDirectory("units");
  std::istringstream kb("0\nu.kel\n" + units + "\nyes\n1\n" + keys + "ex\nno\n");
  std::ostringstream con, err;
  EXPECT_EQ(kaldo::runKaldo(kb, con, err, dir), 0) << err.str();
  const std::string bytes = readFile(dir / "u.kel");
  std::vector<kaldo::Record> out;
  for (std::size_t at = kaldo::RECORD_BYTES; at + kaldo::RECORD_BYTES <= bytes.size(); at += kaldo::RECORD_BYTES) {
    kaldo::Record r;
    std::memcpy(&r, bytes.data() + at, kaldo::RECORD_BYTES);
    r.X /= K1;
    r.Y /= K1;
    r.Z /= K1;
    out.push_back(r);
  }
  fs::remove_all(dir);
  return out;
}

// "The same cone is alpha at ad,co and 90 - alpha at pr,co": the rings of
// ad,co at 60 degrees from the x-y plane and a flat grid wrapped by pr,co at
// 30 degrees from the axis lie on one cone, radius 5 in. at z = 0 and
// shrinking towards +z, r = 5 - z tan 30, and every element points out of
// its surface, 60 degrees from +z.
TEST(UnitsAndConventions, AdCoAndPrCoMeasureTheConeAngleFromTheirOwnReferences) {
  const auto rings = elementsOf("ad,co,64\n0 0\n5\n60\n1\n0\n3\n0 360\nn\nex\n0\n");
  const auto wrapped = elementsOf("ad,re,9\n0 0\n3\n1 1\n1\n1\n0\n1\n1\n0\npr,co\ny\n5\n30\n0\n0 0\nex\n0\n");
  ASSERT_GT(rings.size(), 40u);
  ASSERT_EQ(wrapped.size(), 9u);
  const double t30 = std::tan(30.0 * M_PI / 180.0);
  for (const auto* batch : {&rings, &wrapped}) {
    SCOPED_TRACE(batch == &rings ? "ad,co" : "pr,co");
    bool belowZero = false;
    for (const kaldo::Record& e : *batch) {
      const double r = std::hypot(double(e.X), double(e.Y));
      EXPECT_NEAR(r + e.Z * t30, 5.0, 2e-5 * 5.0) << e.X << " " << e.Y << " " << e.Z;
      belowZero = belowZero || e.Z < -0.1f;
      // The pointing direction, row 3 of the matrix: 60 degrees from +z, outward.
      const double px = e.M[kaldo::mix(3, 1)], py = e.M[kaldo::mix(3, 2)], pz = e.M[kaldo::mix(3, 3)];
      EXPECT_NEAR(pz, 0.5, 1e-5);
      EXPECT_NEAR((px * e.X + py * e.Y) / r, std::sqrt(0.75), 1e-5);
    }
    EXPECT_TRUE(belowZero);  // the cone's slant is seen, not only its top ring
  }
}

// The end points of ro,ax are inches in a session in cm: an axis along z
// through x = 2 in. (5.08 cm) turns an element at the origin half a turn to
// x = 4 in. (10.16 cm).
TEST(UnitsAndConventions, TheAxisOfRoAxIsTypedInInchesInAnyUnit) {
  const auto turned = elementsOf("ad,ci,2\n0 0\n0\n0\nro,ax\ny\n2 0 0\n2 0 1\n180\nn\nex\n0\n", "3");
  ASSERT_EQ(turned.size(), 2u);
  for (const kaldo::Record& e : turned) {
    EXPECT_NEAR(e.X, 4.0, 1e-5);
    EXPECT_NEAR(e.Y, 0.0, 1e-5);
    EXPECT_NEAR(e.Z, 0.0, 1e-5);
  }
}

}  // namespace
