// The plot command: kaldo's HP-GL plots drawn as SVG.
#include <ostream>

#include "view/commands.hpp"

namespace kaldo::view {

int runPlot(const Options&, std::ostream&) { throw UsageError{"plot is not built yet"}; }

}  // namespace kaldo::view
