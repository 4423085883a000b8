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
