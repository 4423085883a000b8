// Not built yet: the directive ends as a generator that did not finish.
#include "generators/generators.hpp"

namespace kaldo {

void SPHAR(Ctx&, int, int&, Record&, float, float, int&, int, int, float&) {}

}  // namespace kaldo
