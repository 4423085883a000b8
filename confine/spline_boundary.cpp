// Not built yet: the command is ignored like an unrecognised line.
#include "confine/confine.hpp"

namespace kaldo {

void CONSPL(Ctx&, int, int&, int, int) {}

}  // namespace kaldo
