// The largest distance between two elements (info's aperture), against every
// pair measured in double precision, on shapes where few pairs can be the
// largest (a cylinder, a flat grid, a cloud round a dense cluster) and on
// shapes where most can (points on a sphere, clouds in a ball); and on grids
// with holes, a line, and elements all in one place.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pattern/array_summary.hpp"
#include "tests/element_records.hpp"

using kaldo::Record;
using kaldo::testing::element;

namespace {

constexpr double PI = 3.141592653589793;

// The largest distance of every pair, the coordinates taken as stored.
double everyPair(const std::vector<Record>& el) {
  double best = 0;
  for (std::size_t i = 0; i < el.size(); ++i)
    for (std::size_t j = i + 1; j < el.size(); ++j) {
      const double dx = double(el[j].X) - double(el[i].X), dy = double(el[j].Y) - double(el[i].Y),
                   dz = double(el[j].Z) - double(el[i].Z);
      best = std::max(best, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
  return best;
}

std::vector<Record> cylinder() {
  std::vector<Record> el;
  const int columns = 48, rows = 50;
  const double radius = columns * PI / (2 * PI);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const double a = 2 * PI * c / columns;
      el.push_back(element(radius * std::cos(a), radius * std::sin(a), (r - 24.5) * PI));
    }
  return el;
}

std::vector<Record> grid() {
  std::vector<Record> el;
  for (int i = 0; i < 45; ++i)
    for (int j = 0; j < 45; ++j) el.push_back(element(i * PI + 3, j * 0.8 * PI - 7, 2));
  return el;
}

// Nearly evenly over a sphere (a Fibonacci lattice), off the origin.
std::vector<Record> sphere() {
  std::vector<Record> el;
  const int n = 1500;
  for (int i = 0; i < n; ++i) {
    const double z = 1 - (2 * i + 1.0) / n, rho = std::sqrt(1 - z * z), a = i * PI * (3 - std::sqrt(5.0));
    el.push_back(element(20 + 30 * rho * std::cos(a), -5 + 30 * rho * std::sin(a), 30 * z));
  }
  return el;
}

// Uniformly in a ball, stretched along each axis by s.
std::vector<Record> ball(unsigned seed, const double s[3]) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<Record> el;
  while (el.size() < 2000) {
    const double p[3] = {u(random), u(random), u(random)};
    if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] <= 1) el.push_back(element(s[0] * p[0], s[1] * p[1], s[2] * p[2]));
  }
  return el;
}

// Most elements in a small cluster, which holds the centroid, and a few far
// out on every side, none opposite another.
std::vector<Record> clusterAndFew() {
  std::mt19937 random(7);
  std::normal_distribution<double> g(0, 1);
  std::vector<Record> el;
  for (int i = 0; i < 1990; ++i) el.push_back(element(g(random), g(random), g(random)));
  for (int i = 0; i < 10; ++i) {
    const double a = 2 * PI * i / 10 + 0.3 * (i % 3), r = 60 + 7 * i;
    el.push_back(element(r * std::cos(a), r * std::sin(a), (i % 4) * 11.0 - 15));
  }
  return el;
}

TEST(LargestDistance, IsThatOfTheFarthestPair) {
  const double round[3] = {40, 40, 40}, cigar[3] = {90, 12, 7}, disc[3] = {50, 45, 0.5};
  const std::vector<std::pair<std::string, std::vector<Record>>> shapes = {
      {"cylinder", cylinder()},          {"grid", grid()},
      {"sphere", sphere()},              {"ball", ball(1, round)},
      {"another ball", ball(2, round)},  {"cigar", ball(3, cigar)},
      {"disc", ball(4, disc)},           {"cluster and a few", clusterAndFew()},
      {"two", {element(1, 2, 3), element(-4, 6, 3.5)}},
  };
  for (const auto& [name, el] : shapes) {
    SCOPED_TRACE(name);
    const double expected = everyPair(el);
    EXPECT_NEAR(kaldo::pattern::largestDistance(el), expected, 1e-6 * expected);
  }
}

TEST(LargestDistance, IsThatOfEveryPairOnGridsLinesAndShells) {
  // Grids whole and with holes, a sphere's shell (every element on the hull),
  // a flat cloud, a line, and elements all in one place.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> uni(-1, 1);
  struct Case {
    std::string name;
    std::vector<Record> elements;
  };
  std::vector<Case> cases;
  {
    Case c{"grid 60 x 50", {}};
    for (int j = 0; j < 50; ++j)
      for (int i = 0; i < 60; ++i) c.elements.push_back(element(i * 3.1, j * 2.7, 0));
    cases.push_back(c);
  }
  {
    Case c{"grid with its corners missing, tilted", {}};
    for (int j = 0; j < 50; ++j)
      for (int i = 0; i < 50; ++i)
        if (std::hypot(i - 24.5, j - 24.5) < 26) c.elements.push_back(element(i * 3.1, j * 3.1, 0.2 * i + 0.1 * j));
    cases.push_back(c);
  }
  {
    Case c{"sphere's shell", {}};
    for (int k = 0; k < 2500; ++k) {
      const double z = 1 - (2.0 * k + 1) / 2500, s = std::sqrt(1 - z * z), phi = k * 2.399963229728653;
      c.elements.push_back(element(300 * s * std::cos(phi) + 7, 300 * s * std::sin(phi), 300 * z - 2));
    }
    cases.push_back(c);
  }
  {
    Case c{"cloud", {}};
    for (int k = 0; k < 2500; ++k) c.elements.push_back(element(1e3 * uni(rng), 40 * uni(rng), 2e4 * uni(rng)));
    cases.push_back(c);
  }
  {
    Case c{"line", {}};
    for (int k = 0; k < 2100; ++k) c.elements.push_back(element(k * 0.7, k * 1.4, -k * 0.2));
    cases.push_back(c);
  }
  cases.push_back({"one place", std::vector<Record>(2100, element(5, -3, 1))});
  cases.push_back({"two", {element(0, 0, 0), element(3, 4, 0)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(kaldo::pattern::largestDistance(c.elements), everyPair(c.elements), 1e-6 * everyPair(c.elements));
  }
}

TEST(LargestDistance, IsZeroWithoutTwoPlaces) {
  EXPECT_EQ(kaldo::pattern::largestDistance({}), 0);
  EXPECT_EQ(kaldo::pattern::largestDistance({element(3, 4, 5)}), 0);
  EXPECT_EQ(kaldo::pattern::largestDistance(std::vector<Record>(50, element(3, 4, 5))), 0);
}

}  // namespace
