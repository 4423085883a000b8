// Not built yet: the command is ignored like an unrecognised line.
#include "transforms/transforms.hpp"

namespace kaldo {

void ROTXY(Ctx&, int, int&, int) {}
void PLROT(Ctx&, int, int&, int) {}
void ZAXROT(Ctx&, int, int&, int) {}

}  // namespace kaldo
