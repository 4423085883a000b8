// Tests of the square-grid Chebyshev generator: its weights, and the density
// thinning with its trials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "distributions/chebyshev.hpp"
#include "generators/generators.hpp"
#include "session/context.hpp"
#include "numeric/random.hpp"
#include "tests/dialogue_harness.hpp"

namespace kaldo {
namespace {

namespace fs = std::filesystem;

struct GridRun {
  int count = 0;
  int done = 0;
  std::vector<Record> records;
  std::string console;
};

// squareGridArray on a fresh working file, with the random generator in its start state.
GridRun runGrid(int count, const std::string& answers, float ampDb = 0, float phaseDeg = 0) {
  fs::path dir = testing::freshDirectory("square-grid");
  std::istringstream kb(answers);
  std::ostringstream con;
  GridRun g;
  {
    Ctx c(kb, con, dir);
    int seed = -1;
    uniformDeviate(c.ran, seed);
    c.files.open(KALDO_TTP, "kaldo.ttp", OpenMode::Unknown);
    Record tmpl;
    g.count = count;
    squareGridArray(c, 0, g.count, tmpl, ampDb, phaseDeg, g.done, KALDO_TTP, 1);
    for (int i = 1; i <= g.count; ++i) {
      Record r;
      c.files.read(KALDO_TTP, i + 1, r);
      g.records.push_back(r);
    }
    c.files.close(KALDO_TTP, false);
  }
  g.console = con.str();
  fs::remove_all(dir);
  return g;
}

// Weights derived by hand from the pattern T_nu(x0 cx cy): NS = 3 at 20 dB has
// x0^2 = 5.5 and the excitations 1.75 (centre), 1.375 (sides), 0.6875 (corners);
// NS = 2 has T_1 = x0 cx cy = R cx cy, x0/4 = 2.5 on each element.  The weights
// are four times these; one element has the weight 1.
TEST(SquareGridArray, AmplitudeWeightsDerivedByHand) {
  struct Case {
    int count;
    float sll;
    std::vector<float> weights;  // in element order, J (along Y) fastest
  } cases[] = {
      {10, 20, {2.75f, 5.5f, 2.75f, 5.5f, 7.0f, 5.5f, 2.75f, 5.5f, 2.75f}},
      {4, 20, {10, 10, 10, 10}},
      {3, 30, {1}},
  };
  for (const auto& k : cases) {
    GridRun g = runGrid(k.count, "2 3\n" + std::to_string(k.sll) + "\nno\n", -6.0f, 30.0f);
    ASSERT_EQ(g.done, 1);
    ASSERT_EQ(g.count, static_cast<int>(k.weights.size()));
    for (size_t i = 0; i < k.weights.size(); ++i) {
      EXPECT_NEAR(g.records[i].Are, k.weights[i], 2e-5f) << k.count << " " << i;
      EXPECT_EQ(g.records[i].Aim, 0.0f);
    }
  }
  GridRun g = runGrid(10, "2 3\n20\nno\n");
  const float xs[] = {-2, -2, -2, 0, 0, 0, 2, 2, 2};
  const float ys[] = {-3, 0, 3, -3, 0, 3, -3, 0, 3};
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(g.records[i].X, xs[i]) << i;
    EXPECT_EQ(g.records[i].Y, ys[i]) << i;
    EXPECT_EQ(g.records[i].Z, 0.0f) << i;
  }
}

// k = 1 keeps an element with probability weight / largest weight: the most
// heavily weighted elements always survive, and the number kept is what those
// probabilities add up to.
TEST(SquareGridArray, DensityFactorOneIsNatural) {
  const int ns = 20;
  GridRun g = runGrid(ns * ns, "1 1\n30\nyes\n1\nyes\n", -3.0f, 45.0f);
  ASSERT_EQ(g.done, 1);
  const ChebSquareGrid grid(ns, std::cosh(std::acosh(std::pow(10.0, 1.5)) / (ns - 1)));
  double wmax = 0;
  for (int i = 1; i <= ns; ++i)
    for (int j = 1; j <= ns; ++j) wmax = std::max(wmax, static_cast<double>(grid.weight(i, j)));
  double expected = 0, variance = 0;
  std::vector<std::pair<float, float>> surest;
  for (int i = 1; i <= ns; ++i) {
    for (int j = 1; j <= ns; ++j) {
      const double p = std::clamp(grid.weight(i, j) / wmax, 0.0, 1.0);
      expected += p;
      variance += p * (1 - p);
      if (p == 1.0) surest.push_back({static_cast<float>(i - 1) - 9.5f, static_cast<float>(j - 1) - 9.5f});
    }
  }
  EXPECT_LT(std::fabs(g.count - expected), 5 * std::sqrt(variance)) << g.count << " kept, " << expected << " expected";
  EXPECT_LT(g.count, ns * ns);
  for (auto [x, y] : surest) {
    EXPECT_TRUE(std::any_of(g.records.begin(), g.records.end(),
                            [x = x, y = y](const Record& r) { return r.X == x && r.Y == y; }))
        << x << " " << y;
  }
  // the survivors keep the directive's excitation, in their original order
  for (size_t i = 0; i < g.records.size(); ++i) {
    EXPECT_NEAR(g.records[i].Are, std::pow(10.0f, -0.15f) * std::cos(0.7853981f), 1e-6f);
    EXPECT_NEAR(g.records[i].Aim, std::pow(10.0f, -0.15f) * std::sin(0.7853981f), 1e-6f);
    if (i > 0) {
      const Record& a = g.records[i - 1];
      const Record& b = g.records[i];
      EXPECT_TRUE(a.X < b.X || (a.X == b.X && a.Y < b.Y)) << i;
    }
  }
}

// Every trial after a no starts the random sequence again, so two trials after
// a no with the same factor thin alike; a factor large enough keeps them all.
TEST(SquareGridArray, TrialsAfterANoRepeat) {
  GridRun g = runGrid(100, "1 1\n30\nyes\n0.8\nno\n0.8\nno\n0.8\nno\n1000\nyes\n");
  std::vector<int> kept;
  std::istringstream con(g.console);
  std::string prev;
  for (std::string w; con >> w;) {
    if (w == "Elements") kept.push_back(std::stoi(prev));
    prev = w;
  }
  ASSERT_EQ(kept.size(), 4u) << g.console;
  EXPECT_EQ(kept[1], kept[2]);
  EXPECT_EQ(kept[3], 100);
  EXPECT_EQ(g.count, 100);
}

}  // namespace
}  // namespace kaldo
