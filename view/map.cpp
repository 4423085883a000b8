// The map command: |F|^2 over the u-v plane.
#include <ostream>

#include "view/commands.hpp"

namespace kaldo::view {

int runMap(const Options&, std::ostream&) { throw UsageError{"map is not built yet"}; }

}  // namespace kaldo::view
