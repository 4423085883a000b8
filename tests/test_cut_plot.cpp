// The plot of kaldo-view pattern, run as a separate program: where its curves
// lie against the frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/record.hpp"
#include "tests/dialogue_harness.hpp"

namespace {

namespace fs = std::filesystem;

// The number after `name="` in the tag starting at `at`.
double attribute(const std::string& svg, std::size_t at, const std::string& name) {
  const std::size_t v = svg.find(name + "=\"", at);
  return std::strtod(svg.c_str() + v + name.size() + 2, nullptr);
}

TEST(CutPlot, ACutAtTheMainBeamsLevelAllAlongIsDrawnInsideTheFrame) {
  const fs::path dir = kaldo::testing::freshDirectory("cut-plot");
  // One element: every cut is flat at 0 dB.  Two elements along x half a
  // wavelength apart: the cut at phi 90 is flat at 0 dB, the one at phi 0 peaks there.
  kaldo::Record a, b;
  a.Are = b.Are = 1;
  b.X = 3.14159265f;
  const std::vector<std::vector<kaldo::Record>> arrays = {{a}, {a, b}};
  for (const auto& array : arrays) {
    SCOPED_TRACE(array.size());
    kaldo::testing::writeElements(dir / "a.kel", array);
    const kaldo::testing::ProgramRun r =
        kaldo::testing::runProgram(KALDO_VIEW_BINARY, dir, {"pattern", "a.kel", "--no-directivity", "-o", "p.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = kaldo::testing::readFile(dir / "p.svg");
    const std::size_t frame = svg.rfind("<rect", svg.find("fill=\"#fafafa\""));
    ASSERT_NE(frame, std::string::npos);
    const double top = attribute(svg, frame, "y"), bottom = top + attribute(svg, frame, "height");
    int curves = 0;
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1)) {
      ++curves;
      const double width = attribute(svg, at, "stroke-width");
      const std::size_t from = svg.find("points=\"", at) + 8, to = svg.find('"', from);
      int points = 0;
      double highest = bottom;
      for (std::size_t p = from; p < to;) {
        char* end = nullptr;
        std::strtod(svg.c_str() + p, &end);  // x
        const double y = std::strtod(end + 1, &end);
        highest = std::min(highest, y);
        ++points;
        p = static_cast<std::size_t>(end - svg.c_str()) + 1;
      }
      EXPECT_GT(points, 100);
      // The whole stroke clears the frame's own stroke, 1 unit wide, on its top edge.
      EXPECT_GE(highest - width / 2, top + 0.5) << "curve " << curves;
      EXPECT_LE(highest, bottom);
    }
    EXPECT_EQ(curves, 2);
  }
}

}  // namespace
