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

// A rectangular grid, or a linear array along X, each axis designed by designLinearAxis.
void rectangularArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// Hexagonal rings of equally spaced elements around a centre element.
void hexagonalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// One ring of count equally spaced elements: radius, then start angle in degrees.
void ringArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// An arc of count elements: radius, angle increment and start angle in degrees.
void arcArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// An ellipse of count elements at equal arc-length spacing: major and minor diameter.
void ellipticalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// Rings round a centre element on a flat, spherical or conical cap.
void capArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// Rings on a cone, optionally a sector and optionally phased for a biconical horn feed.
void coneArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// A triangular grid filling a trapezoid.
void triangularArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// Concentric rings filling a disc, evenly or with a circular Taylor density.
void ringFilledArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// A square grid with two-dimensional Chebyshev weights, or thinned to their density.
void squareGridArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit);
// Geodesic rings on a polar cap of a sphere; sphereRadius gets the radius in inches.
void sphericalArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit,
           float& sphereRadius);
// A sphere covered from a subdivided icosahedron; sphereRadius gets the radius in inches.
void icosahedronArray(Ctx& c, int base, int& count, Record& tmpl, float ampDb, float phaseDeg, int& done, int unit, int lengthUnit,
           float& sphereRadius);

// Move commands that sample a distribution onto the batch.
// A circular Taylor distribution as an amplitude taper or as a density thinning.
void sampleCircularTaylor(Ctx& c, int base, int& count, int unit, int lengthUnit);
// A linear Taylor or cosine-on-pedestal distribution along an axis, as amplitudes.
void sampleLinearDistribution(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
