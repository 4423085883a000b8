// Not built yet: the command is ignored like an unrecognised line.
#include "transforms/transforms.hpp"

namespace kaldo {

void CONEPR(Ctx&, int, int&, int, int) {}

}  // namespace kaldo
