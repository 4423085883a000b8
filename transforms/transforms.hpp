#pragma once
// Move commands that move, turn, wrap or illuminate the batch in the working
// file (records base + 2 .. base + count + 1, positions in inches).
namespace kaldo {

struct Ctx;

void rotateInPlane(Ctx& c, int base, int& count, int unit);
void rotateAboutAxisThrough(Ctx& c, int base, int& count, int unit);
void tiltElements(Ctx& c, int base, int& count, int unit);
void translateBatch(Ctx& c, int base, int& count, int mode, int unit, int lengthUnit);
void projectOntoCone(Ctx& c, int base, int& count, int unit, int lengthUnit);
void projectOntoHelix(Ctx& c, int base, int& count, int unit, int lengthUnit);
void projectOntoEllipticalHelix(Ctx& c, int base, int& count, int unit, int lengthUnit);
void projectOntoBullet(Ctx& c, int base, int& count, int unit, int lengthUnit);
void weightBySpaceFeed(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
