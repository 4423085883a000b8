// Not built yet: the command is ignored like an unrecognised line.
#include "confine/confine.hpp"

namespace kaldo {

void CIRCU(Ctx&, int, int&, int, int) {}
void RECCUT(Ctx&, int, int&, int, int) {}

}  // namespace kaldo
