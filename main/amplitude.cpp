// Not built yet: the command is ignored like an unrecognised line.
#include "main/amplitude.hpp"

namespace kaldo {

void NORMAL(Ctx&, int, int&, int) {}
void QUAMP(Ctx&, int, int&, int) {}
void SPMODE(Ctx&, int, int&, int) {}
void TWISTA(Ctx&, int, int&, int, int) {}

}  // namespace kaldo
