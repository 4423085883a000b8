#pragma once
// Array generators and the distribution-sampling move commands.
//
// A generator writes element i of its batch (i = 1..count) as record
// base + i + 1 of the scratch element file on stream `unit`, each record
// starting as a copy of the template, positions in inches; it sets done to 1
// when it has written the batch.  Generators that count for themselves hand the
// number they made back in count.  They never touch the element file.
#include "store/record.hpp"

namespace kaldo {

struct Ctx;

// A batch holds at most MAX_ELEMENTS elements.  A generator whose count is
// known before it lays out checks it first; one that counts as it goes is
// stopped by its scratch file at the first element past the limit.  Either way
// the directive is refused with this message and done is 0.
void refuseOversizeBatch(Ctx& c, int& done);

// The most candidate positions a layout that keeps only some of them (a cone
// sector, a spherical extent, a trapezoid) may try: a layout that tries more
// would have to keep fewer than one position in 360 to fit in the element file.
constexpr double MAX_POSITIONS_TRIED = 360.0 * MAX_ELEMENTS;

// The candidate positions a layout has tried so far.
struct PositionBudget {
  double tried = 0;
  // Counts n more; false once the total passes MAX_POSITIONS_TRIED.
  bool spend(double n) {
    tried += n;
    return tried <= MAX_POSITIONS_TRIED;
  }
};

// Refuses a layout that would try more than MAX_POSITIONS_TRIED positions.
void refuseOversizeLayout(Ctx& c, int& done);

void RECTA(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void HEXAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void CIRAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void CIARC(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void ELPAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void CAPAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void CONAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void TRIAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void RINAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void SQCAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void SPHAR(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit,
           float& sphereRadius);
void SPHTG(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit,
           float& sphereRadius);

// Move commands: sample a circular Taylor / a linear distribution onto the batch.
void CTAYDS(Ctx& c, int base, int& count, int unit, int lengthUnit);
void LTAYDS(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
