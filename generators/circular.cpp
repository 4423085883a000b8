// Not built yet: the directive ends as a generator that did not finish.
#include "generators/generators.hpp"

namespace kaldo {

void CIRAR(Ctx&, int, int&, Record&, float, float, int&, int, int) {}
void CIARC(Ctx&, int, int&, Record&, float, float, int&, int, int) {}
void ELPAR(Ctx&, int, int&, Record&, float, float, int&, int, int) {}
void HEXAR(Ctx&, int, int&, Record&, float, float, int&, int, int) {}

}  // namespace kaldo
