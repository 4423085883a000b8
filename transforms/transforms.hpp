#pragma once
// Move commands that move, turn, wrap or illuminate the batch in the working
// file (records base + 2 .. base + count + 1, positions in inches).
namespace kaldo {

struct Ctx;

// Turns the batch about Z by an angle in degrees, the element axes optionally too.
void rotateInPlane(Ctx& c, int base, int& count, int unit);
// Turns the batch about the axis through two points typed in inches.
void rotateAboutAxisThrough(Ctx& c, int base, int& count, int unit);
// Tilts every element's pointing away from Z towards its own azimuth, by degrees.
void tiltElements(Ctx& c, int base, int& count, int unit);
// Moves the batch by a typed offset: in its plane (mode 1) or in space (mode 2).
void translateBatch(Ctx& c, int base, int& count, int mode, int unit, int lengthUnit);
// Wraps the flat batch onto a cone or a cylinder.
void projectOntoCone(Ctx& c, int base, int& count, int unit, int lengthUnit);
// Wraps the flat batch onto a cylindrical helix.
void projectOntoHelix(Ctx& c, int base, int& count, int unit, int lengthUnit);
// Wraps the flat batch onto an elliptical helix, by arc length round the ellipse.
void projectOntoEllipticalHelix(Ctx& c, int base, int& count, int unit, int lengthUnit);
// Drapes the flat batch over a bullet nose: a tip cap and a flank.
void projectOntoBullet(Ctx& c, int base, int& count, int unit, int lengthUnit);
// Weights the excitations by the illumination of a space feed and its receive face.
void weightBySpaceFeed(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
