// Not built yet: the command is ignored like an unrecognised line.
#include "transforms/transforms.hpp"

namespace kaldo {

void BULLET(Ctx&, int, int&, int, int) {}

}  // namespace kaldo
