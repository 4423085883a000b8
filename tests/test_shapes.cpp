// Triangular, cap, cone, spherical and icosahedron generators: the layouts they
// make, the geometry every element must satisfy, and the inputs they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "generators/generators.hpp"
#include "geometry/rotations.hpp"
#include "session/context.hpp"
#include "main/kaldo.hpp"
#include "store/units.hpp"
#include "tests/dialogue_harness.hpp"

namespace kaldo {
namespace {

namespace fs = std::filesystem;

// The expected ring counts in RingsFallAndWidenAlongTheConeLine are worked out in single precision
// with this value.
const float kPi = 3.14159274f;

// Selects the call made in generate's switch. The switch has no default, so an enumerator added
// here without a case would leave done at 0 and the batch empty.
enum class Gen { triangularArray, capArray, coneArray, sphericalArray, icosahedronArray };

// The tests fill this by position, so the order of the fields matters: {triangularArray, "...", 1,
// 99, -6, 90} means length unit 1, directive count 99, -6 dB and 90 degrees. Fields left out keep
// their defaults.
struct Call {
  Gen gen;
  // The answers must stand in the order of the prompts, since the generator reads them from a
  // plain input stream.
  std::string answers;  // every prompted answer, one per line
  // 1 is inches and 3 is centimetres, as the prompts show. With 2 a typed radius of 1.5 becomes 18
  // inches.
  int lengthUnit = 1;
  int count = 1;  // the count of the directive
  // The excitation is 10^(ampDb / 20) at phaseDeg, so the defaults give every element an amplitude
  // of 1 on the real axis.
  float ampDb = 0, phaseDeg = 0;
};

// What one call leaves behind, copied out before its scratch directory is removed.
struct Result {
  std::string console;
  int count = 0;
  // 1 when the generator carried the directive out, even if it added no element; a cap of unknown
  // type leaves it at 0. The batch is read back only when it is 1.
  int done = 0;
  // In inches whatever the length unit. Only the spherical and icosahedron calls receive it, so it
  // stays 0 for the others.
  float sphereRadius = 0;
  long recordsInFile = 0;    // records in the scratch file after the call
  std::vector<Record> recs;  // the batch, records 2 .. count + 1
};

// Calls one generator on a fresh scratch file, the way the directive loop does.
Result generate(const Call& call) {
  fs::path dir = testing::freshDirectory("shapes");
  Result out;
  {
    // The streams are declared before the Ctx and so outlive it. The enclosing block ends all
    // three before the scratch directory is removed.
    std::istringstream kb(call.answers);
    std::ostringstream con;
    Ctx c(kb, con, dir);
    c.run.lengthUnit = call.lengthUnit;
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    Record tmpl;
    // An identity orientation makes it visible which generators turn their elements and which keep
    // the template's matrix.
    tmpl.M = identity3();
    // Both are handed over as variables for the generator to change: n goes in as the directive's
    // count and comes back as the number of elements made, for example 99 in and 13 out.
    int n = call.count, done = 0;
    const int lu = call.lengthUnit;
    switch (call.gen) {
      case Gen::triangularArray: triangularArray(c, 0, n, tmpl, call.ampDb, call.phaseDeg, done, KALDO_TTP, lu); break;
      case Gen::capArray: capArray(c, 0, n, tmpl, call.ampDb, call.phaseDeg, done, KALDO_TTP, lu); break;
      case Gen::coneArray: coneArray(c, 0, n, tmpl, call.ampDb, call.phaseDeg, done, KALDO_TTP, lu); break;
      case Gen::sphericalArray: sphericalArray(c, 0, n, tmpl, call.ampDb, call.phaseDeg, done, KALDO_TTP, lu, out.sphereRadius); break;
      case Gen::icosahedronArray: icosahedronArray(c, 0, n, tmpl, call.ampDb, call.phaseDeg, done, KALDO_TTP, lu, out.sphereRadius); break;
    }
    // The flush comes before the string is taken, so that no pending console text is missing from
    // the result.
    c.io.flush();
    out.console = con.str();
    out.count = n;
    out.done = done;
    out.recordsInFile = c.files.unit(KALDO_TTP).records();
    // Without this guard a call that wrote nothing would still be read back: n may hold a count
    // with no records behind it.
    if (done == 1) {
      for (int i = 1; i <= n; ++i) {
        Record r;
        c.files.read(KALDO_TTP, i + 1, r);
        out.recs.push_back(r);
      }
    }
    c.files.close(KALDO_TTP, false);
  }
  fs::remove_all(dir);
  return out;
}

// mix takes indices from 1, so row 3 is the last row. The invariant tests read that row as the
// direction an element points in.
Vec3 row(const Mat3& m, int i) { return {m[mix(i, 1)], m[mix(i, 2)], m[mix(i, 3)]}; }
float deg(float rad) { return rad / DEG; }
// atan2 gives -180 to 180 degrees, so an element expected at 210 shows up as -150. Comparisons
// that can pass 180 therefore go through angleDiff.
float azimuthDeg(const Record& r) { return deg(std::atan2(r.Y, r.X)); }
// The distance from the Z axis, not from the origin: Z plays no part.
float radial(const Record& r) { return std::hypot(r.X, r.Y); }

// Angle difference folded into -180..180 degrees.
float angleDiff(float a, float b) {
  // fmod leaves a value strictly between -360 and 360 with the sign of a - b, so a single
  // correction is enough: 170 against -170 gives 340 and then -20.
  float d = std::fmod(a - b, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// ---------------------------------------------------------------- triangularArray

TEST(TriangularArray, FillsTheTrapezoidRowByRowWithStaggeredRows) {
  // Spacing 1 in a 4 by 2 rectangle gives rows of 4, 5 and 4 elements at y = -1, 0 and 1. The
  // count of 99 is there to show that it is ignored.
  Result r = generate({Gen::triangularArray, "1 1\n4 4\n2\n0 0\n", 1, 99, -6, 90});
  EXPECT_EQ(r.console,
            " Triangularly Spaced Array within Trapezoid\n"
            " Enter Spacings: X-axis, Y-axis in.  Enter Lower, Upper X-axis widths in.  Enter Y-axis Width in. "
            " Enter initial position X,Y in.   13 Elements Added\n");
  ASSERT_EQ(r.done, 1);
  ASSERT_EQ(r.count, 13);  // the directive's count plays no part
  // The order is part of the check: rows from the lowest y upward, and within a row from the
  // smallest x.
  const float want[13][2] = {{-1.5f, -1}, {-0.5f, -1}, {0.5f, -1}, {1.5f, -1}, {-2, 0}, {-1, 0}, {0, 0},
                             {1, 0},      {2, 0},      {-1.5f, 1}, {-0.5f, 1}, {0.5f, 1}, {1.5f, 1}};
  // -6 dB is an amplitude of about 0.501. At 90 degrees all of it falls in the imaginary part, and
  // the real part is only rounding error.
  const float a = std::pow(10.0f, -6.0f / 20.0f);
  for (int i = 0; i < 13; ++i) {
    const Record& e = r.recs[static_cast<size_t>(i)];
    EXPECT_FLOAT_EQ(e.X, want[i][0]) << "element " << i + 1;
    EXPECT_FLOAT_EQ(e.Y, want[i][1]) << "element " << i + 1;
    EXPECT_EQ(e.Z, 0);
    EXPECT_NEAR(e.Are, 0, 1e-6f);
    EXPECT_FLOAT_EQ(e.Aim, a);
    EXPECT_EQ(e.e1, 0);
    EXPECT_EQ(e.e2, 0);
    EXPECT_EQ(e.e3, 0);
    EXPECT_EQ(e.M, identity3());
  }
}

TEST(TriangularArray, NarrowsTowardTheUpperWidth) {
  // Lower width 4, upper width 0, height 3: rows at y = -1.5, -0.5, 0.5, 1.5 of
  // widths 4, 8/3, 4/3 and 0; the top row is even and keeps only x = 0.
  Result r = generate({Gen::triangularArray, "1 1\n4 0\n3\n0 0\n"});
  // The rows hold 4, 3, 1 and 1 elements. Odd rows start half a spacing in from their own left
  // edge and even rows start on it, so the third row, from -2/3 to 2/3, has -1/6 and no room for
  // 5/6.
  ASSERT_EQ(r.count, 9);
  const float wantY[9] = {-1.5f, -1.5f, -1.5f, -1.5f, -0.5f, -0.5f, -0.5f, 0.5f, 1.5f};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(r.recs[static_cast<size_t>(i)].Y, wantY[i]) << "element " << i + 1;
  EXPECT_NEAR(r.recs[4].X, -4.0f / 3.0f, 1e-6f);  // the row's own left edge
  EXPECT_NEAR(r.recs[7].X, -1.0f / 6.0f, 1e-6f);
  EXPECT_EQ(r.recs[8].X, 0);
}

TEST(TriangularArray, StartPositionActsAsItsRemainder) {
  struct Case {
    const char* start;
    const char* reduced;
  };
  // The remainder keeps its sign, so -3.6 acts as -0.6. Two of the Y starts drop an odd number of
  // spacings, 5.25 and -7.5, which shows that the reduction does not swap the staggered rows with
  // the others.
  const Case cases[] = {{"2.3 0", "0.3 0"}, {"-2.3 0", "-0.3 0"}, {"0 5.25", "0 0.25"}, {"-3.6 -7.5", "-0.6 -0.5"}};
  for (const Case& k : cases) {
    Result a = generate({Gen::triangularArray, std::string("1 1\n4 3\n2\n") + k.start + "\n"});
    Result b = generate({Gen::triangularArray, std::string("1 1\n4 3\n2\n") + k.reduced + "\n"});
    // Equal counts are asserted, not just expected, because the loop indexes the second batch by
    // the size of the first.
    ASSERT_EQ(a.count, b.count) << k.start;
    for (size_t i = 0; i < a.recs.size(); ++i) {
      EXPECT_NEAR(a.recs[i].X, b.recs[i].X, 1e-5f) << k.start << " element " << i + 1;
      EXPECT_NEAR(a.recs[i].Y, b.recs[i].Y, 1e-5f) << k.start << " element " << i + 1;
    }
  }
}

TEST(TriangularArray, LengthsAreTypedInTheLengthUnit) {
  Result in = generate({Gen::triangularArray, "1 1\n4 4\n2\n0 0\n"});
  // The same trapezoid typed in centimetres: 2.54 is 1 inch, 10.16 is 4 and 5.08 is 2. The records
  // must agree because they hold inches in either case.
  Result cm = generate({Gen::triangularArray, "2.54 2.54\n10.16 10.16\n5.08\n0 0\n", 3});
  EXPECT_NE(cm.console.find("Spacings: X-axis, Y-axis cm  "), std::string::npos);
  ASSERT_EQ(cm.count, in.count);
  for (size_t i = 0; i < in.recs.size(); ++i) {
    EXPECT_NEAR(cm.recs[i].X, in.recs[i].X, 1e-5f);
    EXPECT_NEAR(cm.recs[i].Y, in.recs[i].Y, 1e-5f);
  }
}

// ---------------------------------------------------------------- capArray

TEST(CapArray, FlatDiscRingsAreStaggeredOnOddRings) {
  Result r = generate({Gen::capArray, "1\n1\n0\n2\n"});
  EXPECT_EQ(r.console,
            " Cap Array \n Enter Type: 1 Planar, 2 Spherical, 3 Cone  Enter Spacing between Elements in.  Enter Start "
            "Rotation Angle  Enter Radius in.      20 Elements added\n");
  ASSERT_EQ(r.done, 1);
  // One centre element, then each ring's circumference over the spacing, rounded: 6.28 gives 6 and
  // 12.57 gives 13, so 1 + 6 + 13.
  ASSERT_EQ(r.count, 20);
  EXPECT_EQ(r.recs[0].X, 0);
  EXPECT_EQ(r.recs[0].Y, 0);
  // The 30 degrees are half of this ring's pitch of 60; the even ring below starts at the start
  // angle itself.
  for (int m = 0; m < 6; ++m) {  // ring 1: six elements from 30 degrees
    const Record& e = r.recs[static_cast<size_t>(1 + m)];
    EXPECT_NEAR(radial(e), 1, 1e-6f);
    EXPECT_NEAR(angleDiff(azimuthDeg(e), 30.0f + 60.0f * static_cast<float>(m)), 0, 1e-4f) << "ring 1 element " << m;
    // e1 records the azimuth even on a flat disc, although the orientation matrix stays the
    // template's.
    EXPECT_NEAR(angleDiff(deg(e.e1), azimuthDeg(e)), 0, 1e-4f);
  }
  for (int m = 0; m < 13; ++m) {  // ring 2: thirteen elements from 0 degrees
    const Record& e = r.recs[static_cast<size_t>(7 + m)];
    EXPECT_NEAR(radial(e), 2, 1e-6f);
    EXPECT_NEAR(angleDiff(azimuthDeg(e), 360.0f / 13.0f * static_cast<float>(m)), 0, 1e-4f) << "ring 2 element " << m;
  }
  for (const Record& e : r.recs) {
    EXPECT_EQ(e.Z, 0);
    EXPECT_EQ(e.e2, 0);
    EXPECT_EQ(e.e3, 0);
    EXPECT_EQ(e.M, identity3());  // a flat disc keeps the template's orientation matrix
  }
}

TEST(CapArray, StartAngleTurnsEveryRing) {
  Result r = generate({Gen::capArray, "1\n1\n45\n2\n"});
  ASSERT_EQ(r.count, 20);
  // Record 0 is the centre, 1 opens ring 1 and 7 opens ring 2. The 45 degrees are added to each
  // ring's own start, giving 30 + 45 and 0 + 45.
  EXPECT_NEAR(azimuthDeg(r.recs[1]), 75, 1e-4f);
  EXPECT_NEAR(azimuthDeg(r.recs[7]), 45, 1e-4f);
}

TEST(CapArray, SphericalCapOfOneRing) {
  // d = Rs pi / 6 and an edge at 45 degrees: one ring at 30 degrees of radius Rs / 2.
  Result r = generate({Gen::capArray, "2\n1.0471976\n0\n2\n45\n"});
  EXPECT_EQ(r.console,
            " Cap Array \n Enter Type: 1 Planar, 2 Spherical, 3 Cone  Enter Spacing between Elements in.  Enter Start "
            "Rotation Angle  Enter Radius of Cap in.  Enter Angle to Edge of Cap       7 Elements added\n");
  // The ring's circumference is 2 pi and the spacing 1.047, so it takes 6 elements beside the
  // centre one. The next ring would lie at 60 degrees, past the edge at 45.
  ASSERT_EQ(r.count, 7);
  for (int m = 1; m <= 6; ++m) {
    const Record& e = r.recs[static_cast<size_t>(m)];
    EXPECT_NEAR(radial(e), 1, 1e-5f);
    // The apex is at the origin and the sphere's centre at z = -2, so the cap hangs down from z =
    // 0; this ring is at about -0.268.
    EXPECT_NEAR(e.Z, 2 * (std::cos(30 * DEG) - 1), 1e-5f);
    EXPECT_NEAR(deg(e.e2), 30, 1e-4f);
    EXPECT_NEAR(angleDiff(deg(e.e1), 30.0f + 60.0f * static_cast<float>(m - 1)), 0, 1e-4f);
    EXPECT_FLOAT_EQ(e.e3, -e.e1);
  }
}

TEST(CapArray, RadiusBelowTheSpacingOrNoEdgeAngleLeavesTheCentreAlone) {
  // In order: a flat radius of 0.9 under a spacing of 1, a spherical cap with an edge angle of 0,
  // and a cone of base radius 0.5 and height 2. The cone's slant is about 2.06, longer than the
  // spacing, so it is the base radius that decides.
  for (const char* answers : {"1\n1\n0\n0.9\n", "2\n1\n0\n5\n0\n", "3\n1\n0\n0.5\n2\n"}) {
    Result r = generate({Gen::capArray, answers});
    EXPECT_EQ(r.done, 1) << answers;
    EXPECT_EQ(r.count, 1) << answers;
    EXPECT_NE(r.console.find("      1 Elements added\n"), std::string::npos) << answers;
  }
}

TEST(CapArray, SphericalCapEndsAtTheOppositePole) {
  // Past the opposite pole the rings would wrap round the sphere again.
  Result whole = generate({Gen::capArray, "2\n0.5\n0\n1\n180\n"});
  // A step of 0.5 on radius 1 is 28.65 degrees. Ring 6 lies at 171.9 and ring 7 would lie at
  // 200.5, so 400 degrees must stop where 180 does.
  Result beyond = generate({Gen::capArray, "2\n0.5\n0\n1\n400\n"});
  // Rules out equal counts that come from two nearly empty caps.
  ASSERT_GT(whole.count, 20);
  EXPECT_EQ(beyond.count, whole.count);
}

TEST(CapArray, UnknownTypeAsksSpacingAndAngleThenAddsNothing) {
  // Spacing and start angle are read before the type is acted on, so the script has to supply them
  // even for type 4.
  Result r = generate({Gen::capArray, "4\n1\n0\n", 1, 5});
  EXPECT_EQ(r.console,
            " Cap Array \n Enter Type: 1 Planar, 2 Spherical, 3 Cone  Enter Spacing between Elements in.  Enter Start "
            "Rotation Angle       0 Elements added\n");
  EXPECT_EQ(r.done, 0);
  EXPECT_EQ(r.recordsInFile, 0);
}

// ---------------------------------------------------------------- coneArray

TEST(ConeArray, AzimuthLimitsKeepTheSectorIncludingItsStart) {
  // Ring 1 (radius 1, odd): 30, 90, ..., 330 degrees; ring 2 (radius 2, even): 13 from 0 degrees.
  Result r = generate({Gen::coneArray, "1\n0\n1\n0\n2\n0 85\nno\n"});
  EXPECT_EQ(r.console,
            " Conical Array\n Enter Initial Radius in.  Enter Cone Angle w.r.t. x-y plane  Enter Spacing between "
            "Elements in.  Enter Start Rotation Angle  Enter Number of Rings  Enter Limits of Phi for Array "
            "Start,Stop  Biconical Horn Feed?       5 Elements added\n");
  // Ring 1 gives only the element at 30 degrees, since its next is at 90. Ring 2, with a pitch of
  // 27.7, gives 0, 27.7, 55.4 and 83.1.
  ASSERT_EQ(r.count, 5);
  const float want[5] = {30, 0, 360.0f / 13, 720.0f / 13, 1080.0f / 13};
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(azimuthDeg(r.recs[static_cast<size_t>(i)]), want[i], 1e-4f) << "element " << i + 1;
  EXPECT_EQ(r.recs[1].Y, 0);  // exactly at the start limit, and kept
}

TEST(ConeArray, EqualLimitsKeepWholeRings) {
  // In each pair the limits are the same direction, a multiple of 360 degrees apart. That must be
  // read as the full circle and not as an empty sector.
  for (const char* limits : {"0 360", "45 45", "-90 270"}) {
    Result r = generate({Gen::coneArray, std::string("1\n0\n1\n0\n2\n") + limits + "\nno\n"});
    EXPECT_EQ(r.count, 6 + 13) << limits;
  }
}

TEST(ConeArray, RingsFallAndWidenAlongTheConeLine) {
  struct Case {
    const char* answers;
    int rings;
    float r0, alphaDeg, d;
  };
  const Case cases[] = {
      {"2\n90\n1\n0\n3\n0 360\nno\n", 3, 2, 90, 1},  // a cylinder
      {"1\n0\n1\n0\n3\n0 360\nno\n", 3, 1, 0, 1},    // flat concentric rings
      {"0.5\n40\n0.7\n0\n4\n0 360\nno\n", 4, 0.5f, 40, 0.7f},
  };
  for (const Case& k : cases) {
    Result r = generate({Gen::coneArray, k.answers});
    ASSERT_EQ(r.done, 1);
    const float a = k.alphaDeg * DEG;
    int expected = 0;
    for (int i = 1; i <= k.rings; ++i) {
      // Each ring lies one spacing further down the cone line, which widens its radius by d
      // cos(alpha): not at all for the cylinder, by a whole d for the flat rings.
      const float rho = k.r0 + static_cast<float>(i - 1) * k.d * std::cos(a);
      // Adding 0.5 before the cast rounds the circumference over the spacing to the nearest whole
      // number. The flat case has radii 1, 2 and 3 and so 6 + 13 + 19 = 38 elements.
      expected += static_cast<int>(2 * rho * kPi / k.d + 0.5f);
    }
    ASSERT_EQ(r.count, expected) << k.answers;
    float lowest = 0;
    for (const Record& e : r.recs) {
      // At a cone angle of 0 the sine is 0, so 1 takes its place to avoid a division by zero; t is
      // not used in that case.
      const float t = -e.Z / std::sin(a == 0 ? 1 : a);  // distance down the cone line
      if (k.alphaDeg == 0) {
        EXPECT_EQ(e.Z, 0);
      } else {
        EXPECT_NEAR(radial(e), k.r0 + t * std::cos(a), 1e-5f) << k.answers;
      }
      lowest = std::min(lowest, e.Z);
    }
    // The first ring is at Z = 0, so the last is rings - 1 steps lower: the cylinder of three
    // rings ends at -2.
    EXPECT_NEAR(lowest, -static_cast<float>(k.rings - 1) * k.d * std::sin(a), 1e-5f) << k.answers;
  }
}

TEST(ConeArray, BiconicalFeedTapersByAngleAndDistance) {
  // A cylinder of three rings of radius 1 spaced 1 apart, fed at the height of
  // the middle ring: the middle ring sees sin 90 / 1 = 1, the outer rings
  // sin 45 / sqrt 2 = 1/2.
  Result r = generate({Gen::coneArray, "1\n90\n1\n0\n3\n0 360\nyes\n1\n", 1, 1, 0, 30});
  EXPECT_NE(r.console.find(" Biconical Horn Feed?  Cone Height =    2.000 Enter Feed Location in.      18 Elements added\n"),
            std::string::npos)
      << r.console;
  ASSERT_EQ(r.count, 18);
  for (int i = 0; i < 18; ++i) {
    const Record& e = r.recs[static_cast<size_t>(i)];
    // Each ring of radius 1 has 6 elements, so indices 6 to 11 are the middle ring, level with the
    // feed. The taper scales the amplitude alone and leaves the phase at 30 degrees.
    const float g = (i >= 6 && i < 12) ? 1.0f : 0.5f;
    EXPECT_NEAR(e.Are, g * std::cos(30 * DEG), 1e-6f) << "element " << i + 1;
    EXPECT_NEAR(e.Aim, g * std::sin(30 * DEG), 1e-6f) << "element " << i + 1;
  }
}

TEST(ConeArray, FeedPromptShowsTheHeightInTheLengthUnit) {
  Result one = generate({Gen::coneArray, "1\n30\n1\n0\n1\n0 360\nyes\n-1\n"});
  EXPECT_NE(one.console.find(" Cone Height =    0.000 Enter Feed Location in. "), std::string::npos);
  // Two steps of 2.54 cm at 30 degrees drop 2.54 cm. The prompt has to show that figure and not
  // the 1 inch it amounts to.
  Result cm = generate({Gen::coneArray, "2.54\n30\n2.54\n0\n3\n0 360\nyes\n0\n", 3});
  EXPECT_NE(cm.console.find(" Cone Height =    2.540 Enter Feed Location cm  "), std::string::npos);
}

TEST(ConeArray, RingOfZeroRadiusAddsNothing) {
  Result r = generate({Gen::coneArray, "0\n0\n1\n0\n2\n0 360\nno\n"});
  // A circumference of 0 rounds to 0 elements, so a cone starting at its apex has no element
  // there, unlike a cap, which always has its centre.
  EXPECT_EQ(r.count, 6);  // ring 1 has no element; ring 2 (radius 1) has six
  for (const Record& e : r.recs) EXPECT_NEAR(radial(e), 1, 1e-6f);
}

// ---------------------------------------------------------------- sphericalArray

TEST(SphericalArray, HexagonalRingsOfTheExample) {
  Result r = generate({Gen::sphericalArray, "1\n6\n2\n10\n35\n0\n"});
  EXPECT_EQ(r.console,
            " Spherical Array \n Enter Sphere Radius in.  Enter symmetry order (6 for hexagon)  Enter spacing: 1 "
            "length, 2 Degrees  Enter angle increment  Enter Angular Extent of Array (theta)  Enter Final Rotation "
            "of E Plane  Elements in Array:    37\n");
  ASSERT_EQ(r.done, 1);
  // The extent of 35 degrees admits rings at 10, 20 and 30: 1 + 6 + 12 + 18. The pole comes first
  // in the batch.
  ASSERT_EQ(r.count, 37);
  EXPECT_EQ(r.sphereRadius, 1);
  EXPECT_EQ(r.recs[0].Z, 1);
  // Ring k holds 6k elements: k per sector, the sector's corner first.
  int start = 1;
  for (int k = 1; k <= 3; ++k) {
    for (int m = 0; m < 6; ++m) {
      const Record& corner = r.recs[static_cast<size_t>(start + m * k)];
      // Compared without folding, so e1 must run on from 0 to 300 and not jump to negative angles
      // after 180.
      EXPECT_NEAR(deg(corner.e1), 60.0f * static_cast<float>(m), 1e-3f) << "ring " << k << " sector " << m;
      EXPECT_NEAR(deg(corner.e2), 10.0f * static_cast<float>(k), 1e-3f) << "ring " << k << " sector " << m;
      EXPECT_NEAR(deg(corner.e3), -60.0f * static_cast<float>(m), 1e-3f) << "ring " << k << " sector " << m;
    }
    // Only the corners reach the ring's full angle; the points between them lie nearer the pole.
    // For ring 3 the middle of a side is at atan(tan 30 cos 30) = 26.57 degrees, which is why 3.5
    // degrees are allowed below the corner.
    for (int i = 0; i < 6 * k; ++i) {
      const float th = deg(r.recs[static_cast<size_t>(start + i)].e2);
      EXPECT_LE(th, 10.0f * static_cast<float>(k) + 1e-3f);
      EXPECT_GT(th, 10.0f * static_cast<float>(k) - 3.5f);
    }
    start += 6 * k;
  }
  // Ring 2 starts at index 7 with a corner, so index 8 is halfway along a side: atan(tan 20 cos
  // 30) is about 17.49.
  EXPECT_NEAR(deg(r.recs[8].e2), 17.49f, 0.01f);  // middle of ring 2's first side
}

TEST(SphericalArray, LengthSpacingEqualsItsAngle) {
  Result byAngle = generate({Gen::sphericalArray, "2\n6\n2\n10\n35\n0\n"});
  // The length is measured along the arc: radius 2 times 10 degrees in radians is 0.34906584.
  Result byLength = generate({Gen::sphericalArray, "2\n6\n1\n0.34906584\n35\n0\n"});
  EXPECT_NE(byLength.console.find(" Enter spacing between elements in.  "), std::string::npos);
  ASSERT_EQ(byLength.count, byAngle.count);
  for (size_t i = 0; i < byAngle.recs.size(); ++i) {
    EXPECT_NEAR(byLength.recs[i].X, byAngle.recs[i].X, 1e-5f);
    EXPECT_NEAR(byLength.recs[i].Y, byAngle.recs[i].Y, 1e-5f);
    EXPECT_NEAR(byLength.recs[i].Z, byAngle.recs[i].Z, 1e-5f);
  }
}

TEST(SphericalArray, ExtentBelowTheStepLeavesThePole) {
  Result r = generate({Gen::sphericalArray, "1\n6\n2\n10\n8\n25\n"});
  // The first ring would be at 10 degrees, beyond the extent of 8.
  ASSERT_EQ(r.count, 1);
  EXPECT_NEAR(r.recs[0].e3, 25 * DEG, 1e-7f);  // the final rotation of the E plane
}

TEST(SphericalArray, WholeSphereEndsAtTheOppositePole) {
  // Order 3, step 40: cos(beta) = sin^2(theta) cos 120 + cos^2(theta) gives sides of
  // 67.7, 117.1, 97.2 and 34.5 degrees for the rings at 40, 80, 120 and 160, so
  // 2, 3, 2 and 1 points per sector.  A ring at 200 degrees would wrap round and
  // cover the sphere a second time.
  Result r = generate({Gen::sphericalArray, "1\n3\n2\n40\n180\n0\n"});
  ASSERT_EQ(r.done, 1);
  // Each side is divided by the step of 40 and rounded: 1.69, 2.93, 2.43 and 0.86 give 2, 3, 2 and
  // 1 points, three times over, plus the pole: 25.
  EXPECT_EQ(r.count, 1 + 3 * (2 + 3 + 2 + 1));
  float deepest = 0;
  for (const Record& e : r.recs) deepest = std::max(deepest, deg(e.e2));
  EXPECT_NEAR(deepest, 160, 1e-3f);
}

TEST(SphericalArray, RadiusIsReturnedInInches) {
  Result r = generate({Gen::sphericalArray, "25.4\n6\n2\n10\n15\n0\n", 3});
  // 25.4 cm is 10 inches, both in the radius handed back and in the pole's Z.
  EXPECT_FLOAT_EQ(r.sphereRadius, 10);
  EXPECT_FLOAT_EQ(r.recs[0].Z, 10);
}

// ---------------------------------------------------------------- icosahedronArray

TEST(IcosahedronArray, WholeSphereCountsFollowTheSubdivision) {
  // From n = 1 on these are 20 (n^2 + (n - 1)(n - 2) / 2). For n = 0 that expression would give
  // 20, but the generator adds nothing and still reports the directive as done.
  const int want[] = {0, 20, 80, 200, 380};
  for (int n = 0; n <= 4; ++n) {
    Result r = generate({Gen::icosahedronArray, "1\n2\n10\n" + std::to_string(n) + "\n180\n0 0\n0\n"});
    EXPECT_EQ(r.done, 1) << "n = " << n;
    EXPECT_EQ(r.count, want[n]) << "n = " << n;
  }
}

TEST(IcosahedronArray, PromptsAndCountLine) {
  Result r = generate({Gen::icosahedronArray, "1\n2\n10\n1\n180\n0 0\n0\n"});
  // The suggestion is about 31.7 degrees, half the angle between neighbouring vertices of an
  // icosahedron, over the step: 31.7 / 10 = 3.17. It is only shown; the 1 typed after it decides
  // the layout.
  EXPECT_EQ(r.console,
            " Spherical Array \n Enter Sphere Radius in.  Enter spacing: 1 length, 2 Degrees  Enter angle increment  "
            "Needed subdivision:  3.17 Enter Integer  Enter Angular Extent of Array (theta)  Enter Direction of "
            "Vertex: Theta, Phi  Enter Final Rotation of E Plane  Elements in Array:    20\n");
  // An extent of 0 leaves no face centre inside, and the count line must still appear.
  Result none = generate({Gen::icosahedronArray, "1\n2\n10\n3\n0\n0 0\n0\n"});
  EXPECT_EQ(none.count, 0);
  EXPECT_NE(none.console.find(" Elements in Array:     0\n"), std::string::npos);
}

TEST(IcosahedronArray, VertexNearTheAxisLeavesItUnturned) {
  Result a = generate({Gen::icosahedronArray, "1\n2\n10\n2\n180\n0 0\n0\n"});
  Result b = generate({Gen::icosahedronArray, "1\n2\n10\n2\n180\n5 123\n0\n"});
  ASSERT_EQ(a.count, b.count);
  for (size_t i = 0; i < a.recs.size(); ++i) {
    // Exact equality is meant: for a vertex 5 degrees off the axis the turn is left out
    // altogether, whatever its phi, so not even rounding may differ.
    EXPECT_EQ(a.recs[i].X, b.recs[i].X);
    EXPECT_EQ(a.recs[i].Y, b.recs[i].Y);
    EXPECT_EQ(a.recs[i].Z, b.recs[i].Z);
  }
}

TEST(IcosahedronArray, VertexTurnedToTheDirectionAsked) {
  // With n = 1 the first five elements are the centres of the faces around
  // vertex 1; their mean lies along that vertex.
  struct Case {
    float theta, phi;
  };
  // Covers a vertex below the equator, a negative phi and a phi above 180.
  for (const Case& k : {Case{30, 90}, Case{120, -45}, Case{60, 200}}) {
    Result r = generate({Gen::icosahedronArray, "1\n2\n10\n1\n180\n" + std::to_string(k.theta) + " " + std::to_string(k.phi) +
                                         "\n0\n"});
    ASSERT_EQ(r.count, 20);
    Vec3 mean{0, 0, 0};
    for (int i = 0; i < 5; ++i) {
      mean[0] += r.recs[static_cast<size_t>(i)].X;
      mean[1] += r.recs[static_cast<size_t>(i)].Y;
      mean[2] += r.recs[static_cast<size_t>(i)].Z;
    }
    // The mean of five points around the vertex lies inside the sphere, so it is scaled to unit
    // length and only its direction is compared.
    const float len = std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
    const float th = k.theta * DEG, ph = k.phi * DEG;
    EXPECT_NEAR(mean[0] / len, std::sin(th) * std::cos(ph), 1e-5f);
    EXPECT_NEAR(mean[1] / len, std::sin(th) * std::sin(ph), 1e-5f);
    EXPECT_NEAR(mean[2] / len, std::cos(th), 1e-5f);
  }
}

TEST(IcosahedronArray, ExtentIsMeasuredFromZ) {
  Result r = generate({Gen::icosahedronArray, "1\n2\n10\n3\n70\n30 90\n0\n"});
  ASSERT_GT(r.count, 0);
  // 200 is the whole sphere for n = 3, so the extent must have cut some elements. With the vertex
  // turned 30 degrees away, an extent measured from the vertex would let in elements beyond 70
  // degrees from Z.
  ASSERT_LT(r.count, 200);
  for (const Record& e : r.recs) EXPECT_LE(deg(e.e2), 70.0001f);
}

// ---------------------------------------------------------------- geometry of every element

// Elements on a sphere: each lies on it and points along its outward normal.
TEST(ShapeInvariants, SphereElementsLieOnTheSphereAndPointOutward) {
  struct Case {
    Call call;
    // A cap's apex is at the origin, so the centre of its sphere is one radius below, at (0, 0,
    // -radius).
    Vec3 centre;
    float radius;  // inches
    // Keeps the loop over the elements from passing on a batch that is almost empty.
    int atLeast;   // elements expected at least
  };
  const Case cases[] = {
      {{Gen::sphericalArray, "1\n6\n2\n10\n35\n0\n"}, {0, 0, 0}, 1, 37},
      {{Gen::sphericalArray, "5\n5\n2\n7\n180\n30\n"}, {0, 0, 0}, 5, 100},
      {{Gen::sphericalArray, "12.7\n4\n1\n1.5\n90\n-45\n", 3}, {0, 0, 0}, 5, 50},
      {{Gen::sphericalArray, "3\n3\n2\n12\n100\n10\n"}, {0, 0, 0}, 3, 20},
      {{Gen::icosahedronArray, "1\n2\n10\n3\n180\n0 0\n0\n"}, {0, 0, 0}, 1, 200},
      {{Gen::icosahedronArray, "3\n1\n0.5\n4\n120\n30 90\n15\n"}, {0, 0, 0}, 3, 100},
      {{Gen::icosahedronArray, "2\n2\n5\n2\n180\n100 -40\n0\n"}, {0, 0, 0}, 2, 80},
      {{Gen::capArray, "2\n1\n0\n2\n45\n"}, {0, 0, -2}, 2, 7},
      {{Gen::capArray, "2\n0.3\n17\n5\n120\n"}, {0, 0, -5}, 5, 100},
      {{Gen::capArray, "2\n0.25\n0\n1.5\n180\n", 2}, {0, 0, -18}, 18, 100},
  };
  for (const Case& k : cases) {
    Result r = generate(k.call);
    ASSERT_EQ(r.done, 1) << k.call.answers;
    ASSERT_GE(r.count, k.atLeast) << k.call.answers;
    for (size_t i = 0; i < r.recs.size(); ++i) {
      const Record& e = r.recs[i];
      const Vec3 p{e.X - k.centre[0], e.Y - k.centre[1], e.Z - k.centre[2]};
      const float dist = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      // The tolerance grows with the radius because single-precision rounding does: 2e-6 inches on
      // a radius of 1, 3.6e-5 on 18.
      ASSERT_NEAR(dist, k.radius, 2e-6f * k.radius) << k.call.answers << " element " << i + 1;
      // Being equal to the position over its distance from the centre makes the pointing direction
      // a unit vector along the outward normal.
      const Vec3 z = row(e.M, 3);
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(z[static_cast<size_t>(c)], p[static_cast<size_t>(c)] / dist, 2e-6f)
            << k.call.answers << " element " << i + 1 << " component " << c;
      // The matrix is the one of the element's Euler angles.
      const Mat3 m = orientationOf(e.e1, e.e2, e.e3);
      // Files may be read through either the matrix or the angles, so all nine numbers are
      // compared to keep the two forms in step.
      for (int c = 0; c < 9; ++c) ASSERT_NEAR(e.M[static_cast<size_t>(c)], m[static_cast<size_t>(c)], 1e-6f);
    }
  }
}

// Elements on a cone: each points at the cone angle, in its own azimuth.
TEST(ShapeInvariants, ConeElementsPointAtTheConeAngle) {
  struct Case {
    Call call;
    // For a cone this is the cone angle as typed; for a cap it is atan(height / radius), so radius
    // 3 and height 4 give 53.13 degrees.
    float tiltDeg;  // polar angle of the pointing direction
  };
  const Case cases[] = {
      {{Gen::coneArray, "1\n30\n0.5\n0\n4\n0 360\nno\n"}, 30},
      {{Gen::coneArray, "0\n60\n1\n10\n5\n-45 45\nno\n"}, 60},
      {{Gen::coneArray, "3\n15\n0.4\n0\n6\n0 360\nyes\n2\n"}, 15},
      {{Gen::coneArray, "2\n90\n1\n7\n3\n0 360\nno\n"}, 90},
      {{Gen::capArray, "3\n0.5\n0\n3\n4\n"}, std::atan(4.0f / 3.0f) / DEG},
      {{Gen::capArray, "3\n1\n5\n5\n1\n"}, std::atan(1.0f / 5.0f) / DEG},
  };
  for (const Case& k : cases) {
    Result r = generate(k.call);
    ASSERT_EQ(r.done, 1) << k.call.answers;
    const bool cap = k.call.gen == Gen::capArray;
    // A cap must have more than its apex, or the loop below would check nothing.
    ASSERT_GT(r.count, cap ? 1 : 0) << k.call.answers;
    // Starting after the apex also avoids dividing by its radial distance of 0. Cones need no such
    // step, since a ring of zero radius has no elements.
    for (size_t i = cap ? 1 : 0; i < r.recs.size(); ++i) {  // the cap's apex points along Z
      const Record& e = r.recs[i];
      const Vec3 z = row(e.M, 3);
      ASSERT_NEAR(z[2], std::cos(k.tiltDeg * DEG), 2e-6f) << k.call.answers << " element " << i + 1;
      // The length of the horizontal part of the pointing direction. Scaled by the element's own X
      // and Y over its radial distance, it must give back both components, which fixes the azimuth
      // and its sign.
      const float h = std::hypot(z[0], z[1]);
      ASSERT_NEAR(z[0], h * e.X / radial(e), 2e-6f) << k.call.answers << " element " << i + 1;
      ASSERT_NEAR(z[1], h * e.Y / radial(e), 2e-6f) << k.call.answers << " element " << i + 1;
      if (cap) {
        // The cap's surface starts from its apex at the origin, so the depth follows from the
        // radial distance alone. A cone starts at its initial radius and is not held to this.
        ASSERT_NEAR(e.Z, -radial(e) * std::tan(k.tiltDeg * DEG), 1e-5f);
      }
    }
  }
}

TEST(ShapeInvariants, IcosahedronElementsNeverCoincide) {
  struct Case {
    int n;
    const char* vertex;
  };
  const Case cases[] = {{1, "0 0"}, {3, "0 0"}, {4, "30 90"}, {5, "100 -40"}, {6, "170 10"}};
  for (const Case& k : cases) {
    Result r = generate({Gen::icosahedronArray, "1\n2\n10\n" + std::to_string(k.n) + "\n180\n" + k.vertex + "\n0\n"});
    // Per face, n^2 is the number of small triangles and (n - 1)(n - 2) / 2 the number of grid
    // points strictly inside it: n = 6 gives 36 + 10 = 46, so 920 elements.
    ASSERT_EQ(r.count, 20 * (k.n * k.n + (k.n - 1) * (k.n - 2) / 2));
    // Neighbours lie about a third of a small triangle's edge (1.05 / n) apart at the least.
    const float minimum = 0.25f / static_cast<float>(k.n);
    // Every pair is compared, about 423000 of them for n = 6, so elements that meet across the
    // edge of two faces are caught as well.
    for (size_t i = 0; i < r.recs.size(); ++i)
      for (size_t j = i + 1; j < r.recs.size(); ++j) {
        const float d = std::hypot(r.recs[i].X - r.recs[j].X, r.recs[i].Y - r.recs[j].Y, r.recs[i].Z - r.recs[j].Z);
        ASSERT_GT(d, minimum) << "n = " << k.n << ": elements " << i + 1 << " and " << j + 1;
      }
  }
}

// ---------------------------------------------------------------- refused inputs

// A whole run: a file with one element typed in, then `bad` (a directive and
// its answers), then a good trapezoid, then ex.
std::string script(const std::string& bad) {
  // The bad directive must bring exactly the answers it is asked for: one too many or too few
  // would shift all the input that follows. The good trapezoid after it shows that the program
  // still works normally, and adds 13 elements to the typed one.
  return "0\ng.kel\n1\nyes\n1.0\nad,el,1\n1 2 3\n0 0\n0 0 0\n" + bad + "ad,tr,1\n0 0\n1 1\n4 4\n2\n0 0\nex\n0\nex\nno\n";
}

struct RunOutput {
  std::string console;
  std::string file;  // the element file, decoded
  int status;
};

// Runs the whole program on typed keys. The element file is decoded before the directory is
// removed, and the text sent to the error stream is not kept.
RunOutput runScript(const std::string& keys) {
  fs::path dir = testing::freshDirectory("shapes-guard");
  std::istringstream kb(keys);
  std::ostringstream con, err;
  RunOutput out;
  out.status = runKaldo(kb, con, err, dir);
  out.console = con.str();
  out.file = testing::decodeRecords(dir / "g.kel");
  fs::remove_all(dir);
  return out;
}

TEST(ShapeGuards, BadInputsAddNothingAndLeaveTheFileAsItWas) {
  struct Case {
    const char* what;
    // The lines after the directive include the excitation, \"0 0\", before the generator's own
    // answers.
    const char* directive;  // the directive and every answer it asks for
    const char* message;
  };
  const Case cases[] = {
      {"triangular, zero X spacing", "ad,tr,1\n0 0\n0 1\n4 4\n2\n0 0\n", " Spacings must not be zero"},
      {"triangular, zero Y spacing", "ad,tr,1\n0 0\n1 0\n4 4\n2\n0 0\n", " Spacings must not be zero"},
      {"triangular, spacing far too small", "ad,tr,1\n0 0\n1e-9 1\n4 4\n2\n0 0\n", " Spacings too small"},
      {"flat cap, zero spacing", "ad,ca,1\n0 0\n1\n0\n0\n2\n", " Spacing must be above zero"},
      {"spherical cap, negative spacing", "ad,ca,1\n0 0\n2\n-1\n0\n2\n45\n", " Spacing must be above zero"},
      {"cone cap, negative spacing", "ad,ca,1\n0 0\n3\n-0.5\n0\n3\n4\n", " Spacing must be above zero"},
      {"spherical cap, zero radius", "ad,ca,1\n0 0\n2\n1\n0\n0\n45\n", " Radius of cap must be above zero"},
      {"flat cap, spacing far too small", "ad,ca,1\n0 0\n1\n1e-7\n0\n2\n", " Spacing too small"},
      {"cap of unknown type", "ad,ca,5\n0 0\n5\n1\n0\n", "      0 Elements added"},
      {"cone, zero spacing", "ad,co,1\n0 0\n1\n30\n0\n0\n3\n0 360\nno\n", " Spacing must be above zero"},
      {"cone, negative spacing with feed", "ad,co,1\n0 0\n1\n30\n-1\n0\n3\n0 360\nyes\n0\n",
       " Spacing must be above zero"},
      {"cone, feed on the ring of zero radius", "ad,co,1\n0 0\n0\n30\n1\n0\n3\n0 360\nyes\n1\n",
       " Feed point lies on a ring of zero radius"},
      {"cone, spacing far too small", "ad,co,1\n0 0\n1000\n30\n1e-6\n0\n3\n0 360\nno\n", " Spacing too small"},
      {"spherical, symmetry order 0", "ad,sp,1\n0 0\n1\n0\n2\n10\n35\n0\n", " Symmetry order must be 1 or more"},
      {"spherical, negative symmetry order", "ad,sp,1\n0 0\n1\n-2\n2\n10\n35\n0\n",
       " Symmetry order must be 1 or more"},
      {"spherical, zero step", "ad,sp,1\n0 0\n1\n6\n2\n0\n35\n0\n", " Spacing must be above zero"},
      {"spherical, negative length spacing", "ad,sp,1\n0 0\n1\n6\n1\n-0.2\n35\n0\n", " Spacing must be above zero"},
      {"spherical, zero radius", "ad,sp,1\n0 0\n0\n6\n1\n0.2\n35\n0\n", " Sphere radius must be above zero"},
      {"spherical, step far too small", "ad,sp,1\n0 0\n1\n6\n2\n1e-6\n35\n0\n", " Spacing too small"},
      {"icosahedron, negative radius", "ad,ic,1\n0 0\n-1\n2\n10\n2\n180\n0 0\n0\n",
       " Sphere radius must be above zero"},
  };
  // The same session without a bad directive. Each case must end with an identical decoded file,
  // which catches stray records as well as a wrong count.
  const RunOutput reference = runScript(script(""));
  ASSERT_EQ(reference.status, 0);
  // 14 is the typed element plus the trapezoid's 13.
  ASSERT_NE(reference.file.find("header 14 1"), std::string::npos) << reference.file;
  for (const Case& k : cases) {
    RunOutput r = runScript(script(k.directive));
    EXPECT_EQ(r.status, 0) << k.what;
    const size_t at = r.console.find(k.message);
    // Asserted because the search for the end of the line below starts from this position.
    ASSERT_NE(at, std::string::npos) << k.what << "\n" << r.console;
    // The directive ends as one not carried out, and nothing of it reaches the file.
    const size_t eol = r.console.find('\n', at);
    EXPECT_EQ(r.console.substr(eol, 13), "\n ??\n kaldo: ") << k.what;
    // First and last occurrence coincide, so there is no second move prompt: the good trapezoid
    // opens the move loop and the refused directive must not.
    EXPECT_EQ(r.console.find(" move: "), r.console.rfind(" move: ")) << k.what << ": one move loop only";
    EXPECT_EQ(r.file, reference.file) << k.what;
  }
}

// The step of the icosahedron only suggests a subdivision, shown whatever its
// sign (asterisks for a zero step, which suggests none); the layout follows the
// subdivision typed, here 2: 80 elements.
TEST(ShapeGuards, IcosahedronStepOnlySuggestsTheSubdivision) {
  struct Case {
    const char* step;  // the spacing answers: mode and value
    const char* shown;
  };
  // The same 31.7 degrees over the step: -5 gives -6.34, and a length of -0.1 on radius 1 is -5.73
  // degrees and gives -5.54.
  const Case cases[] = {
      {"2\n-5\n", " Enter angle increment  Needed subdivision: -6.34 Enter Integer "},
      {"2\n0\n", " Enter angle increment  Needed subdivision:****** Enter Integer "},
      {"1\n-0.1\n", " Enter spacing between elements in.  Needed subdivision: -5.54 Enter Integer "},
  };
  for (const Case& k : cases) {
    // This directive succeeds, unlike the refused ones, so it enters the move loop and needs its
    // own \"ex\" and final rotation of 0 before the trapezoid follows.
    RunOutput r = runScript(script(std::string("ad,ic,1\n0 0\n1\n") + k.step + "2\n180\n0 0\n0\nex\n0\n"));
    EXPECT_NE(r.console.find(k.shown), std::string::npos) << r.console;
    EXPECT_NE(r.console.find(" Elements in Array:    80\n"), std::string::npos) << r.console;
    // 1 typed element, 80 from the icosahedron and 13 from the trapezoid.
    EXPECT_NE(r.file.find("header 94 1"), std::string::npos) << k.step << r.file.substr(0, 20);
  }
}

}  // namespace
}  // namespace kaldo
