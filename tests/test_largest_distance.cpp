// The largest distance between two elements (kaldo-view info's extent)
// against every pair compared in double precision: on grids whole and with
// holes, a sphere's shell (every element on the hull), a cloud, a line, and
// elements all in one place.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "tests/element_records.hpp"

namespace {

using kaldo::Record;
using kaldo::testing::element;

double everyPair(const std::vector<Record>& el) {
  double best = 0;
  for (std::size_t m = 0; m < el.size(); ++m)
    for (std::size_t j = 0; j < el.size(); ++j)
      best = std::max(best, std::pow(double{el[m].X} - el[j].X, 2) + std::pow(double{el[m].Y} - el[j].Y, 2) +
                                std::pow(double{el[m].Z} - el[j].Z, 2));
  return std::sqrt(best);
}

TEST(LargestDistance, IsThatOfEveryPair) {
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

}  // namespace
