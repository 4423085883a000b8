// Not built yet: the directive ends as a generator that did not finish.
#include "generators/generators.hpp"

namespace kaldo {

void CTAYDS(Ctx&, int, int&, int, int) {}
void LTAYDS(Ctx&, int, int&, int, int) {}

}  // namespace kaldo
