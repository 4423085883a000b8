// Amplitude post-processing move commands: normalise ("no"), quantise ("qa"),
// spiral-mode phase ("mo") and twist ("tw"), on batches written straight into
// the working file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/fatal.hpp"
#include "amplitude/amplitude.hpp"
#include "session/context.hpp"
#include "main/kaldo.hpp"
#include "numeric/random.hpp"
#include "store/units.hpp"
#include "tests/batch_session.hpp"
#include "tests/dialogue_harness.hpp"

using namespace kaldo;
using kaldo::testing::freshDirectory;
using kaldo::testing::readFile;
using kaldo::testing::writeFile;

namespace {

namespace fs = std::filesystem;

// Z is a fixed nonzero 0.5, so a command that reset it would show up where a test compares Z. M is
// the identity, and e1 is the angle in radians that the twist command adds to; the fields not set
// here keep the defaults of Record.
Record element(float x, float y, float re, float im, float e1 = 0.0f) {
  Record r;
  r.X = x;
  r.Y = y;
  r.Z = 0.5f;
  r.Are = re;
  r.Aim = im;
  r.e1 = e1;
  r.M = identity3();
  return r;
}

// The record is first built with a zero excitation, then excitationOf fills Are and Aim through
// its last two arguments from the level in dB and the phase in degrees.
Record elementDb(float x, float y, float db, float deg = 0.0f) {
  Record r = element(x, y, 0.0f, 0.0f);
  excitationOf(db, deg, r.Are, r.Aim);
  return r;
}

// An amplitude of 0.5 gives -6.02 dB. A zero excitation gives minus infinity, so tests that expect
// one compare Are and Aim with zero instead of calling this.
float dbOf(const Record& r) { return 20.0f * std::log10(std::hypot(r.Are, r.Aim)); }

using kaldo::testing::sameRecord;

// The keyboard string holds every answer the command will ask for, each ended by a newline, in the
// order of the prompts. A test then runs the command over records 0 to count() of KALDO_TTP and
// reads the result back through batch(), console() and listing().
struct Session : kaldo::testing::BatchSession {
  Session(const std::string& keyboard, const std::vector<Record>& batch, int lengthUnit = 1)
      : BatchSession("amp", keyboard, batch, lengthUnit) {}
};


// Covers position, excitation and the three angles but not M. An empty batch passes.
bool allFinite(const std::vector<Record>& rs) {
  for (const Record& r : rs) {
    for (float v : {r.X, r.Y, r.Z, r.Are, r.Aim, r.e1, r.e2, r.e3})
      if (!std::isfinite(v)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- normalisePower

struct NormalCase {
  const char* name;
  std::vector<Record> in;
  std::vector<float> re, im;  // expected excitations
  // The whole console output, compared exactly, so an empty string means that nothing may be
  // printed.
  std::string console;
};

TEST(Normal, ScalesToUnitPower) {
  // Close to the largest float, about 3.4e38. For two such elements the divisor is 4.24e38, which
  // no float can hold either, so both the sum and its root need double precision before the
  // quotient 0.7071 is stored.
  const float big = 3.0e38f;
  const std::vector<NormalCase> cases = {
      // Four 0 dB elements: amplitude 0.5 each, -6.02 dB.
      {"four 0 dB",
       {element(0, 0, 1, 0), element(1, 0, 1, 0), element(2, 0, 0, 1), element(3, 0, 0, -1)},
       {0.5f, 0.5f, 0.0f, 0.0f},
       {0.0f, 0.0f, 0.5f, -0.5f},
       ""},
      // |A|^2 = 9 + 16 = 25: S = 5.
      {"3+4i and 0", {element(0, 0, 3, 4), element(1, 0, 0, 0)}, {0.6f, 0.0f}, {0.8f, 0.0f}, ""},
      // Squares beyond single precision: the sum is taken in double precision.
      {"huge", {element(0, 0, big, 0), element(1, 0, 0, big)}, {0.70710677f, 0.0f}, {0.0f, 0.70710677f}, ""},
      // Every excitation zero: a message, nothing written.
      {"all zero",
       {element(0, 0, 0, 0), element(1, 0, 0, 0)},
       {0.0f, 0.0f},
       {0.0f, 0.0f},
       " Every excitation is zero: array not normalized\n"},
      {"empty batch: nothing to scale, nothing said", {}, {}, {}, ""},
  };
  for (const NormalCase& k : cases) {
    SCOPED_TRACE(k.name);
    Session run("", k.in);
    normalisePower(*run.c, 0, run.count(), KALDO_TTP);
    auto out = run.batch();
    // The sizes must agree before the loop, which uses i to index the input and the expected
    // values as well as the output.
    ASSERT_EQ(out.size(), k.in.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_FLOAT_EQ(out[i].Are, k.re[i]) << i;
      EXPECT_FLOAT_EQ(out[i].Aim, k.im[i]) << i;
      // Only the excitation may change; X also shows that the records kept their order.
      EXPECT_EQ(out[i].X, k.in[i].X);
    }
    EXPECT_EQ(run.console(), k.console);
  }
}

TEST(Normal, FourElementsAtZeroDbBecomeMinusSixDb) {
  // The four phases differ but each power is 1, so the sum is 4, the divisor 2 and each amplitude
  // 0.5. Summing the complex excitations instead of their powers would give another divisor.
  Session run("", {elementDb(0, 0, 0), elementDb(1, 0, 0, 90), elementDb(2, 0, 0, -45), elementDb(3, 0, 0, 180)});
  normalisePower(*run.c, 0, run.count(), KALDO_TTP);
  for (const Record& r : run.batch()) EXPECT_NEAR(dbOf(r), -6.0206f, 1e-4f);
}

// ---------------------------------------------------------------- quantiseAmplitudes

// An excitation whose amplitude the program measures as exactly db.
Record exactlyDb(float x, float db) {
  // The power function may land a few floats away from the value whose level comes out as exactly
  // db. The loop then steps one float at a time, up while the level is too low and down while it
  // is too high, and gives up after 64 steps.
  float a = std::pow(10.0f, db / 20.0f);
  for (int n = 0; n < 64 && 20.0f * std::log10(a) != db; ++n)
    a = std::nextafter(a, 20.0f * std::log10(a) < db ? 2.0f : 0.0f);
  // Reports a level that the search did not hit; without this the tie test could pass or fail for
  // a reason that has nothing to do with ties.
  EXPECT_EQ(20.0f * std::log10(a), db);
  // The phase of 0.3 radian is about 17.19 degrees, the value the caller expects back unchanged.
  return element(x, 0, a * std::cos(0.3f), a * std::sin(0.3f));
}

TEST(QuantiseAmplitudes, ThreeUniformLevelsWithTheTieToTheFirst) {
  // Levels -20, -10, 0.  -15 lies halfway between -20 and -10 and goes to the
  // first listed; -14.9 goes to -10.
  Session run("1\n3\n-20 0\n", {exactlyDb(0, -15.0f), elementDb(1, 0, -14.9f, 30), elementDb(2, 0, -3, -60),
                             elementDb(3, 0, -25, 90), elementDb(4, 0, -5.5f, 10)});
  quantiseAmplitudes(*run.c, 0, run.count(), KALDO_TTP);
  auto out = run.batch();
  // Nearest level for each element: -3 goes to 0, -25 lies below the lowest level and takes -20,
  // and -5.5 is 4.5 from -10 but 5.5 from 0... so it is the distance in dB that decides.
  const float want[] = {-20, -10, 0, -20, -10};
  // Quantising moves the amplitude only, so these are the phases the elements were built with.
  const float phase[] = {0.3f / DEG, 30, -60, 90, 10};
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_NEAR(dbOf(out[i]), want[i], 1e-4f) << i;
    EXPECT_NEAR(phaseDegOf(out[i].Are, out[i].Aim), phase[i], 1e-3f) << i;
  }
  EXPECT_EQ(run.console(),
            " Range of amplitudes (dB):  -25.00  -3.00\n"
            " Enter 1 uniform (dB), 2 Distr. from file  Enter number of levels  Enter minimum, maximum ");
  EXPECT_EQ(run.listing(),
            " Quantized Amplitudes:  3 Levels\n"
            " Level dB   Number\n"
            "  -20.00        2\n"
            "  -10.00        2\n"
            "    0.00        1\n");
}

TEST(QuantiseAmplitudes, LevelFileInTheOrderGivenAndAnswersFromTheKeyboard) {
  // The answers come from the keyboard even when the input unit is the command
  // file, and nothing is echoed.  Levels need not be sorted; anything after the
  // first value of a line is ignored.
  Session run("2\nlevels.txt\n", {elementDb(0, 0, -1), elementDb(1, 0, -4), elementDb(2, 0, -7), elementDb(3, 0, -30)});
  writeFile(run.dir / "levels.txt", "3\n-6 dB\n0\n-12, -100\n");
  // The command file is empty: if the command took its answers from the input unit instead of the
  // keyboard, it would find none here.
  writeFile(run.dir / "answers.txt", "");
  run.c->io.openCommandFile("answers.txt", run.dir / "answers.txt");
  run.c->io.inputUnit = COMMAND_FILE;
  quantiseAmplitudes(*run.c, 0, run.count(), KALDO_TTP);
  auto out = run.batch();
  // -4 is 2 dB from -6 and 4 dB from 0, so it joins -7 at -6, while -30 takes the lowest level,
  // -12.
  const float want[] = {0, -6, -6, -12};
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(dbOf(out[i]), want[i], 1e-4f) << i;
  EXPECT_EQ(run.console(),
            " Range of amplitudes (dB):  -30.00  -1.00\n"
            " Enter 1 uniform (dB), 2 Distr. from file  Enter file ");
  // The table follows the order of the file, -6, 0, -12, not the size of the levels.
  EXPECT_EQ(run.listing(),
            " Quantized Amplitudes:  3 Levels\n"
            " Level dB   Number\n"
            "   -6.00        2\n"
            "    0.00        1\n"
            "  -12.00        1\n");
}

// The points left open: each a sound result or a message with the batch as it was.
struct QuantiseCase {
  const char* name;
  std::string firstKeyboard;  // a qa before the one checked ("" for none)
  std::string keyboard;
  std::vector<Record> in;
  std::vector<float> wantDb;  // -1000: excitation stays zero; 1000: unchanged
  std::string consoleTail;    // the end of the console
  // An empty string demands an empty listing, not just an empty ending, which any text would have.
  std::string listingTail;
};

TEST(QuantiseAmplitudes, OpenPoints) {
  // Both markers lie outside the -700 to 700 dB that the command accepts, so neither can be
  // mistaken for a level an element was moved to.
  const float Z = -1000, U = 1000;
  const std::vector<QuantiseCase> cases = {
      {"one level is the minimum",
       "",
       "1\n1\n-6 0\n",
       {elementDb(0, 0, -1), elementDb(1, 0, -20)},
       {-6, -6},
       " Enter minimum, maximum ",
       "   -6.00        2\n"},
      {"zero excitations stay off and are not counted",
       "",
       "1\n2\n-10 0\n",
       {element(0, 0, 0, 0), elementDb(1, 0, -2), element(2, 0, 0, 0)},
       {Z, 0, Z},
       " Range of amplitudes (dB):   -2.00  -2.00\n"
       " Enter 1 uniform (dB), 2 Distr. from file  Enter number of levels  Enter minimum, maximum ",
       "  -10.00        0\n    0.00        1\n"},
      {"every excitation zero: the levels are still read, and no element counted",
       "",
       "1\n2\n-10 0\n",
       {element(0, 0, 0, 0), element(1, 0, 0, 0)},
       {Z, Z},
       " Enter minimum, maximum  Every excitation is zero: no amplitude quantized\n",
       "  -10.00        0\n    0.00        0\n"},
      {"empty batch: no range, the levels read, the table all zero",
       "",
       "1\n3\n-20 0\n",
       {},
       {},
       " Range of amplitudes (dB): none, no element is on\n"
       " Enter 1 uniform (dB), 2 Distr. from file  Enter number of levels  Enter minimum, maximum ",
       " Quantized Amplitudes:  3 Levels\n Level dB   Number\n  -20.00        0\n  -10.00        0\n    0.00        0\n"},
      {"another choice before any levels",
       "",
       "3\n",
       {elementDb(0, 0, -1)},
       {U},
       " No levels set up yet: amplitudes not quantized\n",
       ""},
      {"another choice re-uses the last levels, counts carried on",
       "1\n2\n-10 0\n",
       "7\n",
       {elementDb(0, 0, -1), elementDb(1, 0, -9)},
       {0, -10},
       " Enter 1 uniform (dB), 2 Distr. from file ",
       " Quantized Amplitudes:  2 Levels\n Level dB   Number\n  -10.00        2\n    0.00        2\n"},
      {"no levels",
       "",
       "1\n0\n0 0\n",
       {elementDb(0, 0, -1)},
       {U},
       " Enter 1 to 999 levels: amplitudes not quantized\n",
       ""},
      {"a level out of reach",
       "",
       "1\n2\n-10 800\n",
       {elementDb(0, 0, -1)},
       {U},
       " Levels must lie between -700 and 700 dB: amplitudes not quantized\n",
       ""},
      {"a level file of no levels",
       "",
       "2\nnone.txt\n",
       {elementDb(0, 0, -1)},
       {U},
       " The level file must give 1 to 999 levels: amplitudes not quantized\n",
       ""},
  };
  for (const QuantiseCase& k : cases) {
    SCOPED_TRACE(k.name);
    // The two runs read from one keyboard, so the second starts at the line where the first
    // stopped. In the re-use case the first takes 1, 2 and "-10 0", and the second takes 7.
    Session run(k.firstKeyboard + k.keyboard, k.in);
    writeFile(run.dir / "none.txt", "0\n");
    // In the re-use case this run already moves -1 to 0 and -9 to -10, counting one element at
    // each level. The checked run finds them on their levels and adds one more to each count,
    // hence the 2 and 2 in its table.
    if (!k.firstKeyboard.empty()) quantiseAmplitudes(*run.c, 0, run.count(), KALDO_TTP);
    quantiseAmplitudes(*run.c, 0, run.count(), KALDO_TTP);
    auto out = run.batch();
    // Zero excitations have no finite level in dB, so this catches an infinity or NaN carried from
    // the logarithm into the records.
    ASSERT_TRUE(allFinite(out));
    for (size_t i = 0; i < out.size(); ++i) {
      if (k.wantDb[i] == Z)
        EXPECT_TRUE(out[i].Are == 0.0f && out[i].Aim == 0.0f) << i;
      else if (k.wantDb[i] == U)
        EXPECT_TRUE(sameRecord(out[i], k.in[i])) << i;
      else
        EXPECT_NEAR(dbOf(out[i]), k.wantDb[i], 1e-4f) << i;
    }
    std::string con = run.console(), lst = run.listing();
    EXPECT_TRUE(con.ends_with(k.consoleTail)) << con;
    EXPECT_TRUE(lst.ends_with(k.listingTail)) << lst;
    if (k.listingTail.empty()) {
      EXPECT_EQ(lst, "");
    }
  }
}

TEST(QuantiseAmplitudes, UnreadableLevelFileIsFatal) {
  // short.txt promises three levels and gives two, and missing.txt does not exist. The second call
  // can only reach its own two answers if the first has taken exactly two lines before it throws.
  Session run("2\nshort.txt\n2\nmissing.txt\n", {elementDb(0, 0, -1)});
  writeFile(run.dir / "short.txt", "3\n0\n-6\n");
  EXPECT_THROW(quantiseAmplitudes(*run.c, 0, run.count(), KALDO_TTP), FatalError);
  EXPECT_THROW(quantiseAmplitudes(*run.c, 0, run.count(), KALDO_TTP), FatalError);
}

// ---------------------------------------------------------------- imposeSpiralMode

TEST(SpiralMode, PhaseFallsByTheModeTimesTheAzimuth) {
  struct Case {
    const char* answer;
    // The number typed in answer, repeated as a float for working out the expected phase.
    float m;
  };
  for (Case k : {Case{"1\n", 1.0f}, Case{"0\n", 0.0f}, Case{"-2\n", -2.0f}}) {
    SCOPED_TRACE(k.answer);
    // A ring at azimuths 0, 90, 180 and 270 degrees, of various excitations.
    std::vector<Record> ring = {elementDb(2, 0, 0, 10), elementDb(0, 2, -3, 0), elementDb(-2, 0, -6, -40),
                                elementDb(0, -2, 0, 170)};
    Session run(k.answer, ring);
    imposeSpiralMode(*run.c, 0, run.count(), KALDO_TTP);
    auto out = run.batch();
    // The last azimuth is written as -90 rather than 270; the two differ by a full turn, which the
    // remainder below removes for whole mode numbers.
    const float az[] = {0, 90, 180, -90};
    for (size_t i = 0; i < out.size(); ++i) {
      float change = phaseDegOf(out[i].Are, out[i].Aim) - phaseDegOf(ring[i].Are, ring[i].Aim);
      float want = -k.m * az[i];
      // Phases are compared modulo 360. For mode 1 the last element starts at 170 and should gain
      // 90; if it is read back as -100, the change is -270, which is 360 away from the wanted 90
      // and leaves a remainder of 0.
      float diff = std::remainder(change - want, 360.0f);
      EXPECT_NEAR(diff, 0.0f, 2e-4f) << i;
      EXPECT_NEAR(dbOf(out[i]), dbOf(ring[i]), 1e-5f) << i;
      // Mode 0 must leave the record itself alone, not just bring the phase back within the
      // tolerance.
      if (k.m == 0.0f) {
        EXPECT_TRUE(sameRecord(out[i], ring[i]));
      }
    }
    EXPECT_EQ(run.console(), " Enter mode number (positive RHC) ");
  }
}

// ---------------------------------------------------------------- twistBatch

TEST(TwistBatch, RingAboutItsCentreTurnsByTheTwist) {
  std::vector<Record> ring;
  for (int j = 0; j < 6; ++j) {
    // The offset of 0.1 radian keeps the six elements off both axes, so X and Y are nonzero in
    // each of them.
    float a = static_cast<float>(j) * 60.0f * DEG + 0.1f;
    ring.push_back(element(5.0f * std::cos(a), 5.0f * std::sin(a), 1, 0, 0.2f));
  }
  Session run("30\n0 0\n", ring);
  // Each element is at the largest radius, 5, where the logarithmic term of the twist is zero, so
  // the whole ring turns by the full 30 degrees.
  twistBatch(*run.c, 0, run.count(), KALDO_TTP, 1);
  auto out = run.batch();
  for (size_t i = 0; i < out.size(); ++i) {
    float a = static_cast<float>(i) * 60.0f * DEG + 0.1f;
    EXPECT_NEAR(out[i].X, 5.0f * std::cos(a + 30.0f * DEG), 2e-5f) << i;
    EXPECT_NEAR(out[i].Y, 5.0f * std::sin(a + 30.0f * DEG), 2e-5f) << i;
    // e1 gains the new polar angle about the rotation point.
    EXPECT_NEAR(std::remainder(out[i].e1 - 0.2f - (a + 30.0f * DEG), 2.0f * 3.1415927f), 0.0f, 2e-6f) << i;
    EXPECT_EQ(out[i].Z, ring[i].Z);
    EXPECT_EQ(out[i].Are, ring[i].Are);
    EXPECT_EQ(out[i].M, ring[i].M);
  }
  EXPECT_EQ(run.console(), " Enter Twist of Array  Enter Location of Rotation Point from Center (X,Y) in. ");
}

TEST(TwistBatch, LogarithmicLawAboutAnOffsetPoint) {
  // rmax = 10 (the element at (10, 0)).  Rotation point (2, 0) typed in cm.
  // The element at distance rmax from the point, (-8, 0), turns by the twist,
  // one at rmax/e not at all, one at rmax/e^2 by minus the twist.
  const float e = std::exp(1.0f);
  const float x0 = 2.0f;
  std::vector<Record> in = {element(10, 0, 1, 0), element(-8, 0, 1, 0), element(x0 + 10 / e, 0, 1, 0),
                            element(x0, -10 / (e * e), 1, 0)};
  // 5.08 cm is 2 inches, matching x0, while the records hold inches whatever unit the point is
  // typed in.
  Session run("40\n5.08 0\n", in, 3);
  twistBatch(*run.c, 0, run.count(), KALDO_TTP, 3);
  auto out = run.batch();
  // The factor is ln(r / rmax) + 1, with r measured from the rotation point but rmax from the
  // origin. The first element is 8 from the point, so its factor is ln 0.8 + 1 = 0.777 and it
  // turns by about 31.1 degrees.
  const float turn[] = {std::log(8.0f / 10.0f) + 1.0f, 1.0f, 0.0f, -1.0f};
  // Polar angles about the rotation point before the twist: (-8, 0) lies to its left, at pi, and
  // the last element straight below it.
  const float phi0[] = {0.0f, 3.1415927f, 0.0f, -90.0f * DEG};
  for (size_t i = 0; i < out.size(); ++i) {
    float r = std::hypot(in[i].X - x0, in[i].Y);
    float psi = turn[i] * 40.0f * DEG + phi0[i];
    EXPECT_NEAR(out[i].X, x0 + r * std::cos(psi), 1e-4f) << i;
    EXPECT_NEAR(out[i].Y, r * std::sin(psi), 1e-4f) << i;
    // e1 started at 0, so it must equal the new polar angle. There is no remainder here: the
    // second element has to hold 220 degrees, 3.84 radians, not its equivalent of -140.
    EXPECT_NEAR(out[i].e1, psi, 1e-5f) << i;
  }
}

// Twist 0 and the points left open.
TEST(TwistBatch, TwistZeroAndOpenPoints) {
  struct Case {
    const char* name;
    std::string keyboard;
    std::vector<Record> in;
    std::vector<bool> untouched;  // record exactly as it was
    std::string consoleTail;
    // The unit code for the typed rotation point. 3e38 still fits a float as typed; under code 4
    // the conversion to inches is what takes it out of range.
    int lengthUnit = 1;
  };
  const std::vector<Case> cases = {
      {"twist 0 keeps positions, e1 gains the polar angle",
       "0\n1 1\n",
       {element(3, 1, 1, 0, 0.5f), element(1, -4, 1, 0), element(-2, 6, 1, 0)},
       {false, false, false},
       "(X,Y) in. "},
      {"an element at the rotation point stays as it is",
       "25\n1 1\n",
       {element(1, 1, 1, 0, 0.5f), element(4, 5, 1, 0)},
       {true, false},
       "(X,Y) in. "},
      {"every element on the Z axis",
       "25\n1 1\n",
       {element(0, 0, 1, 0, 0.5f), element(0, 0, 0, 1)},
       {true, true},
       " Every element lies on the Z axis: array not twisted\n"},
      {"empty batch: both answers read, nothing said", "25\n1 1\n", {}, {}, "(X,Y) in. "},
      {"a rotation point beyond single precision once in inches",
       "0\n3e38 0\n",
       {element(3, 1, 1, 0, 0.5f)},
       {true},
       " Twist or rotation point out of range: array not twisted\n",
       4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Session run(k.keyboard, k.in);
    twistBatch(*run.c, 0, run.count(), KALDO_TTP, k.lengthUnit);
    auto out = run.batch();
    ASSERT_TRUE(allFinite(out));
    for (size_t i = 0; i < out.size(); ++i) {
      if (k.untouched[i]) {
        EXPECT_TRUE(sameRecord(out[i], k.in[i])) << i;
        continue;
      }
      // The point (1, 1) is fixed here, so a case that expects records to move has to type "1 1"
      // as its rotation point.
      float dx = k.in[i].X - 1.0f, dy = k.in[i].Y - 1.0f;
      EXPECT_NEAR(std::hypot(out[i].X - 1.0f, out[i].Y - 1.0f), std::hypot(dx, dy), 1e-5f) << i;
      // Twist 0 is recognised by the first character typed, so a case with a nonzero twist must
      // not begin with 0.
      if (k.keyboard[0] == '0') {
        EXPECT_NEAR(out[i].X, k.in[i].X, 1e-5f) << i;
        EXPECT_NEAR(out[i].Y, k.in[i].Y, 1e-5f) << i;
        // For the element at (1, -4) the offset from the point is (0, -5), so e1 goes from 0 to
        // minus a quarter turn although the element stays in place.
        EXPECT_FLOAT_EQ(out[i].e1, k.in[i].e1 + std::atan2(dy, dx)) << i;
      }
    }
    std::string con = run.console();
    EXPECT_TRUE(con.ends_with(k.consoleTail)) << con;
  }
}

// ---------------------------------------------------------------- in the move loop

// The batch goes through "qa" from a level file and "no", then the merge; the
// answers other than quantisation's come from a command file.
TEST(AmplitudeMoveLoop, QuantiseFromLevelFileThenMerge) {
  std::vector<Record> batch = {elementDb(0, 0, 0, 0), elementDb(1, 0, -4, 90), elementDb(2, 0, -7, 180),
                               elementDb(3, 0, -12, -90)};
  Session run("qa\n2\nlevels.txt\nno\nex\n", batch);
  writeFile(run.dir / "levels.txt", "3\n0\n-6\n-12\n");
  // The 0 answers the rotation question that the merge asks after "ex". Being read from the
  // command file it is echoed, which is why it ends the expected console text while the keyboard
  // answers do not appear.
  run.answersFromFile("0\n");
  run.newElementFile("q.kel", 1.0f);
  Ctx& c = *run.c;
  moveLoop(c);
  EXPECT_EQ(run.console(),
            " move:  Range of amplitudes (dB):  -12.00   0.00\n"
            " Enter 1 uniform (dB), 2 Distr. from file  Enter file  move:  move: "
            " Enter Final New Z axis Rotation of Antennas (array)  0\n");
  EXPECT_EQ(run.listing(),
            " Quantized Amplitudes:  3 Levels\n"
            " Level dB   Number\n"
            "    0.00        1\n"
            "   -6.00        2\n"
            "  -12.00        1\n");
  // Levels 0, -6, -6, -12 dB (1, 0.50119, 0.50119, 0.25119), then normalised
  // by S = sqrt(1.56547) = 1.25119.
  EXPECT_FALSE(fs::exists(run.dir / "kaldo.ttp"));
  EXPECT_EQ(c.run.elementCount, 4);
  const float want[] = {0.79924f, 0.400569f, 0.400569f, 0.20076f};
  const float phase[] = {0, 90, 180, -90};
  Record r;
  for (int i = 1; i <= 4; ++i) {
    // Element i is read from record i + 1, so the four elements take records 2 to 5.
    c.files.read(ELEMENT_FILE, i + 1, r);
    EXPECT_NEAR(std::hypot(r.Are, r.Aim), want[i - 1], 2e-6f) << i;
    EXPECT_NEAR(std::remainder(phaseDegOf(r.Are, r.Aim) - phase[i - 1], 360.0f), 0.0f, 1e-3f) << i;
    // The merge scales positions by c.run.k, so the element laid out at X = 2 must read 2k in the
    // element file.
    EXPECT_FLOAT_EQ(r.X, static_cast<float>(i - 1) * c.run.k) << i;
  }
}

}  // namespace
