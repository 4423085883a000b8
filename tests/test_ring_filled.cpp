// The ring-filled array: the integrand of its ring law, the uniform and Taylor
// ring radii, element counts and symmetry rounding, and the guarded answers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "distributions/circular_taylor.hpp"
#include "generators/generators.hpp"
#include "generators/ring_filled.hpp"
#include "session/context.hpp"
#include "tests/dialogue_harness.hpp"

namespace fs = std::filesystem;
using namespace kaldo;
using kaldo::testing::countOf;

namespace {

struct Rings {
  int done = 0, count = 0;
  std::string console, listing;
  std::string unread;           // the answers left after the generator
  std::vector<Record> records;  // the batch
  // Radius and element count of each ring, from the records (start angle 0:
  // the first element of a ring lies on the X axis).
  std::vector<float> radius;
  std::vector<int> np;
};

Rings runRingFilled(const std::string& answers, int lengthUnit = 1) {
  fs::path dir = kaldo::testing::freshDirectory("rings");
  std::istringstream kb(answers);
  std::ostringstream con;
  Rings out;
  {
    Ctx c(kb, con, dir);
    c.io.openListing(dir / "kaldo.out");
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    Record tmpl;
    tmpl.M = identity3();
    ringFilledArray(c, 0, out.count, tmpl, 0.0f, 0.0f, out.done, KALDO_TTP, lengthUnit);
    for (int i = 1; i <= out.count; ++i) {
      Record r;
      c.files.read(KALDO_TTP, i + 1, r);
      out.records.push_back(r);
    }
    c.io.flush();
  }
  std::getline(kb, out.unread, '\0');
  out.console = con.str();
  out.listing = kaldo::testing::readFile(dir / "kaldo.out");
  fs::remove_all(dir);
  for (size_t i = 0; i < out.records.size(); ++i) {
    const Record& r = out.records[i];
    if (std::fabs(r.Y) < 1e-6f && r.X > 0.0f && r.e1 == 0.0f) {
      out.radius.push_back(r.X);
      out.np.push_back(0);
    }
    if (!out.np.empty()) ++out.np.back();
  }
  return out;
}

}  // namespace

TEST(RingFilled, IntegrandOfTheRingLaw) {
  // Q(1) rho, Q(2) n-bar, Q(3..) coefficients, Q(24) weighting, Q(25), Q(26) d1, d2.
  struct Case {
    float rho, mode, d1, d2, want;
  };
  const Case cases[] = {
      {0.3f, 0, 0.5f, 1.5f, 1.0f},   // uniform illumination, no weight
      {0.5f, 1, 0.5f, 1.5f, 1.0f},   // linear: 0.5 + 1.0 * 0.5
      {0.5f, 2, 0.5f, 1.5f, 0.75f},  // quadratic: 0.5 + 1.0 * 0.25
      {0.5f, 3, 0.5f, 1.5f, 1.0f},   // any other mode: no weight
      {1.5f, 1, 0.5f, 1.5f, 0.0f},   // beyond the aperture
  };
  for (const Case& cs : cases) {
    float Q[kRingLawBlockSize] = {};
    Q[0] = cs.rho;
    Q[1] = 1.0f;
    Q[2] = 1.0f;
    Q[23] = cs.mode;
    Q[24] = cs.d1;
    Q[25] = cs.d2;
    EXPECT_FLOAT_EQ(ringLawIntegrand(Q), cs.want) << cs.rho << " " << cs.mode;
  }
  // A Taylor distribution: 1 at the centre, times the inner spacing there.
  float Q[kRingLawBlockSize] = {};
  float U[20];
  ASSERT_TRUE(circularTaylorZeros(25.0f, 4, U, kJ1Zeros));
  ASSERT_TRUE(circularTaylorCoefficients(4, U, std::span<float>(Q + 2, 21), kJ1Zeros));
  Q[1] = 4.0f;
  Q[23] = 1.0f;
  Q[24] = 0.75f;
  Q[25] = 2.0f;
  EXPECT_NEAR(ringLawIntegrand(Q), 0.75f, 1e-5f);
}

TEST(RingFilled, UniformRingsInCentimetres) {
  // 0 .. 12.7 cm (5 in.), 5 rings, 2.54 cm (1 in.) apart, start angle 30.
  Rings r = runRingFilled("0 12.7\n30\n5\n2.54\n1\n1\n", 3);
  EXPECT_EQ(r.done, 1);
  ASSERT_EQ(r.count, 78);
  EXPECT_NE(r.console.find(" Filled Ring Array in X-Y Plane\n Enter Initial, Final Radius cm  "), std::string::npos);
  const char* table =
      "\n Ring   Radius   NP  Spacing\n"
      "   1    1.2700    3   2.5400\n"
      "   2    3.8100    9   2.5400\n"
      "   3    6.3500   16   2.5400\n"
      "   4    8.8900   22   2.5400\n"
      "   5   11.4300   28   2.5400\n";
  EXPECT_TRUE(r.console.ends_with(std::string(table) + " Number of elements =    78\n"));
  // The listing: first the radii alone, then the whole table.
  EXPECT_EQ(r.listing,
            "\n Ring   Radius   NP  Spacing\n   1    1.2700\n   2    3.8100\n   3    6.3500\n   4    8.8900\n"
            "   5   11.4300\n" +
                std::string(table));
  // The first element of every ring lies at the start angle; Z = 0 and the
  // excitation of 0 dB, 0 degrees on all.
  const int counts[] = {3, 9, 16, 22, 28};
  int first = 0;
  for (int i = 0; i < 5; ++i) {
    const Record& e = r.records[static_cast<size_t>(first)];
    float radius = static_cast<float>(i) + 0.5f;
    EXPECT_NEAR(e.X, radius * std::cos(30.0f * 3.1415927f / 180.0f), 1e-5f) << i;
    EXPECT_NEAR(e.Y, radius * 0.5f, 1e-5f) << i;
    EXPECT_NEAR(e.e1, 30.0f * 3.1415927f / 180.0f, 1e-6f);
    first += counts[i];
  }
  for (const Record& e : r.records) {
    EXPECT_EQ(e.Z, 0.0f);
    EXPECT_EQ(e.Are, 1.0f);
    EXPECT_EQ(e.Aim, 0.0f);
    EXPECT_EQ(e.M[8], 1.0f);
  }
}

TEST(RingFilled, SymmetryRounding) {
  // One ring at half the final radius; nearest counts 8 (r = 1.275) and 7 (r = 1.115).
  struct Case {
    const char* radii;
    int sym, want;
  };
  const Case cases[] = {
      {"0 2.55", 1, 8}, {"0 2.55", 4, 12}, {"0 2.55", 2, 10},
      {"0 2.23", 1, 7}, {"0 2.23", 4, 8},  {"0 2.23", 2, 8},
      {"0 2.23", 3, 7},  // any other code: no rounding
  };
  for (const Case& cs : cases) {
    Rings r = runRingFilled(std::string(cs.radii) + "\n0\n1\n1\n" + std::to_string(cs.sym) + "\n1\n");
    EXPECT_EQ(r.count, cs.want) << cs.radii << " " << cs.sym;
  }
}

TEST(RingFilled, TaylorLawOfUniformIlluminationGivesTheUniformRadii) {
  Rings r = runRingFilled("0 5\n0\n5\n1\n1\n2\n-25\n1\nno\nno\n");
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.count, 78);
  ASSERT_EQ(r.radius.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.radius[static_cast<size_t>(i)], static_cast<float>(i) + 0.5f, 1e-4f);
  EXPECT_NE(r.console.find(" Circular Taylor Distribution Sampling\n Enter Sidelobe Level (dB) "
                           " Enter Number of First Unchanged Zero of Uniform Distribution "
                           " Adjust for non-uniform spacing in rings?  Generate plot of method? \n Ring"),
            std::string::npos);
}

TEST(RingFilled, SpacingWeightedTaylorLaw) {
  // Uniform illumination weighted by the spacing 0.5 + rho: the integral is
  // C = 0.5 rho + rho^2 / 2, so ring i sits at rho = (sqrt(1 + 8 c) - 1) / 2 with
  // c = (i - 0.5) / 5, and its spacing is 0.5 + r / 5.
  Rings r = runRingFilled("0 5\n0\n5\n1\n1\n2\n25\n1\nyes\n0.5 1.5\n1\nno\n");
  EXPECT_EQ(r.done, 1);
  ASSERT_EQ(r.radius.size(), 5u);
  for (int i = 1; i <= 5; ++i) {
    float c = (static_cast<float>(i) - 0.5f) / 5.0f;
    float rho = (std::sqrt(1.0f + 8.0f * c) - 1.0f) / 2.0f;
    float radius = r.radius[static_cast<size_t>(i - 1)];
    EXPECT_NEAR(radius, 5.0f * rho, 2e-4f) << i;
    float s = 0.5f + radius / 5.0f;
    EXPECT_EQ(r.np[static_cast<size_t>(i - 1)], static_cast<int>(std::floor(2.0f * 3.1415927f * radius / s + 0.5f)));
  }
}

TEST(RingFilled, NbarBeyondTheTableEndsTheGenerator) {
  Rings r = runRingFilled("0 5\n0\n5\n1\n1\n2\n25\n21\nno\n");
  EXPECT_EQ(r.done, 0);
  EXPECT_TRUE(r.console.ends_with(" Adjust for non-uniform spacing in rings?  The number of the first unchanged zero "
                                  "must be 1 to 20\n No rings made\n"))
      << r.console;
  EXPECT_TRUE(r.records.empty());
}

// The uniform law runs from the initial to the final radius whichever is the
// larger, and the Taylor law places its rings from the centre to the final
// radius whatever the initial one.
TEST(RingFilled, RadiiInEitherOrderAndTheTaylorLawWithoutTheInitialRadius) {
  struct Case {
    const char* answers;
    int count;
    std::vector<float> radius;
  };
  const Case cases[] = {
      {"0 5\n0\n5\n1\n1\n1\n", 78, {0.5f, 1.5f, 2.5f, 3.5f, 4.5f}},
      {"5 0\n0\n5\n1\n1\n1\n", 78, {4.5f, 3.5f, 2.5f, 1.5f, 0.5f}},
      {"2 2\n0\n3\n1\n1\n1\n", 39, {2.0f, 2.0f, 2.0f}},  // three rings of 13 on one circle
      {"7 5\n0\n5\n1\n1\n2\n-25\n1\nno\nno\n", 78, {0.5f, 1.5f, 2.5f, 3.5f, 4.5f}},
      {"5 5\n0\n5\n1\n1\n2\n-25\n1\nno\nno\n", 78, {0.5f, 1.5f, 2.5f, 3.5f, 4.5f}},
  };
  for (const Case& k : cases) {
    Rings r = runRingFilled(k.answers);
    EXPECT_EQ(r.done, 1) << k.answers;
    EXPECT_EQ(r.count, k.count) << k.answers;
    ASSERT_EQ(r.radius.size(), k.radius.size()) << k.answers;
    for (size_t i = 0; i < k.radius.size(); ++i) EXPECT_NEAR(r.radius[i], k.radius[i], 1e-4f) << k.answers << i;
  }
}

// In a replay an answer that would leave no rings or divide by zero is not
// asked again: the answers up to the plot question are read, then the array is
// refused with a message and nothing is written.
TEST(RingFilled, ReplayOfUnusableAnswersReadsThemAndMakesNoRings) {
  struct Case {
    const char* answers;
    const char* message;
  };
  const Case cases[] = {
      {"0 5\n0\n0\n1\n1\n1\n", " The number of rings must be 1 to 32767\n"},
      {"0 5\n0\n-3\n1\n1\n2\n25\n3\nno\n", " The number of rings must be 1 to 32767\n"},
      {"0 5\n0\n5\n0\n1\n1\n", " The spacing between elements must not be 0\n"},
      {"0 5\n0\n5\n0\n1\n2\n25\n3\nno\n", " The spacing between elements must not be 0\n"},
      {"5 5\n0\n5\n1\n1\n2\n25\n3\nyes\n0.5 1.5\n1\n",
       " The spacing adjustment needs a final radius apart from the initial one\n"},
      {"0 5\n0\n5\n1\n1\n2\n25\n0\nyes\n0.5 1.5\n2\n", " The number of the first unchanged zero must be 1 to 20\n"},
      {"0 5\n0\n5\n1\n1\n3\n", " The spacing must be 1 (uniform) or 2 (Uneven Taylor)\n"},
      {"0 5\n0\n5\n-1\n1\n1\n", " The spacing between elements must be above 0\n"},
      {"-1 5\n0\n5\n1\n1\n1\n", " The radii must not be negative\n"},
      {"0 -5\n0\n5\n1\n1\n2\n25\n3\nno\n", " The radii must not be negative\n"},
      {"7 5\n0\n5\n1\n1\n2\n25\n3\nyes\n0.5 1.5\n1\n",
       " The spacing adjustment needs a final radius above the initial one\n"},
      {"0 5\n0\n5\n1\n1\n2\n25\n3\nyes\n0 0\n1\n", " The inner and outer ring spacings must be above 0\n"},
      {"0 5\n0\n5\n1\n1\n2\n25\n3\nyes\n-0.5 1\n1\n", " The inner and outer ring spacings must be above 0\n"},
      {"0 5\n0\n5\n1\n1\n2\n25\n3\nyes\n0.5 1.5\n3\n", " The function must be 1 (linear) or 2 (quadratic)\n"},
      // Spacings interpolated from 1.5 in. at R1 = 4 to 0.5 in. at R2 = 5 turn negative nearer the centre.
      {"4 5\n0\n5\n1\n1\n2\n25\n3\nyes\n1.5 0.5\n1\n", " The adjusted spacing of ring 4 is not above 0: no rings made\n"},
  };
  for (const Case& k : cases) {
    Rings r = runRingFilled(std::string(k.answers) + "next\n");
    EXPECT_EQ(r.done, 0) << k.answers;
    EXPECT_EQ(r.unread, "next\n") << k.answers << ": every answer read, and no more";
    EXPECT_EQ(countOf(r.console, k.message), 1) << k.answers << "\n" << r.console;
    EXPECT_TRUE(r.records.empty()) << k.answers;
    EXPECT_EQ(r.console.find(" Ring   Radius"), std::string::npos) << k.answers;
  }
  // A zero spacing between elements is no fault when the adjusted spacings replace it.
  Rings adjusted = runRingFilled("0 5\n0\n5\n0\n1\n2\n25\n1\nyes\n0.5 1.5\n1\nno\n");
  EXPECT_EQ(adjusted.done, 1);
  EXPECT_GT(adjusted.count, 0);

  // More elements than the element file can hold: refused before anything is written.
  Rings big = runRingFilled("0 1000\n0\n10\n0.01\n1\n1\n");
  EXPECT_EQ(big.done, 0);
  EXPECT_TRUE(big.records.empty());
  EXPECT_TRUE(big.console.ends_with(" The element file can hold at most 32767 elements: no rings made\n"));
  EXPECT_EQ(big.listing, "");
}

namespace {

// A person at the terminal whose answer cannot be used is told why and asked
// again: negative radii, ring spacings of 0 and a function outside 1 and 2.
TEST(RingFilled, APersonIsAskedAgainForUnusableAnswers) {
  fs::path dir = kaldo::testing::freshDirectory("rings-person");
  kaldo::testing::TypedLines person(
      {"-1 5", "0 5", "0", "3", "1", "1", "2", "25", "3", "yes", "0 1", "0.5 1", "3", "1", "no"});
  std::istringstream none;
  std::ostringstream con;
  Ctx c(none, con, dir);
  c.io.attachLineEditor(&person);
  c.io.openListing(dir / "kaldo.out");
  c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
  Record tmpl;
  tmpl.M = identity3();
  int count = 0, done = 0;
  ringFilledArray(c, 0, count, tmpl, 0.0f, 0.0f, done, KALDO_TTP, 1);
  c.io.flush();
  EXPECT_EQ(done, 1) << con.str();
  EXPECT_GT(count, 0);
  for (const char* why : {" The radii must not be negative\n", " The inner and outer ring spacings must be above 0\n",
                          " The function must be 1 (linear) or 2 (quadratic)\n"})
    EXPECT_EQ(countOf(con.str(), why), 1) << why << con.str();
  EXPECT_EQ(con.str().find("No rings made"), std::string::npos) << con.str();
}

}  // namespace
