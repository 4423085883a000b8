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

void rectangularArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void hexagonalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void ringArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void arcArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void ellipticalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void capArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void coneArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void triangularArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void ringFilledArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void squareGridArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
void sphericalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit,
           float& sphereRadius);
void icosahedronArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit,
           float& sphereRadius);

// Move commands: sample a circular Taylor / a linear distribution onto the batch.
void sampleCircularTaylor(Ctx& c, int base, int& count, int unit, int lengthUnit);
void sampleLinearDistribution(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
