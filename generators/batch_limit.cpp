// The refusals of a batch that would pass the element limit, and of a layout
// that would try too many positions to find its elements.
#include "generators/generators.hpp"
#include "session/context.hpp"

namespace kaldo {

void refuseOversizeBatch(Ctx& c, int& done) {
  c.io.put("(' A batch can hold at most ',I5,' elements: no elements added')", {MAX_ELEMENTS});
  done = 0;
}

void refuseOversizeLayout(Ctx& c, int& done) {
  c.io.put("(' The layout would try more than ',I8,' positions: no elements added')",
           {static_cast<int>(MAX_POSITIONS_TRIED)});
  done = 0;
}

}  // namespace kaldo
