#pragma once
// Move commands that move, turn, wrap or illuminate the batch in the working
// file (records base + 2 .. base + count + 1, positions in inches).
namespace kaldo {

struct Ctx;

void ROTXY(Ctx& c, int base, int& count, int unit);
void PLROT(Ctx& c, int base, int& count, int unit);
void ZAXROT(Ctx& c, int base, int& count, int unit);
void TRANSL(Ctx& c, int base, int& count, int mode, int unit, int lengthUnit);
void CONEPR(Ctx& c, int base, int& count, int unit, int lengthUnit);
void CHEXPR(Ctx& c, int base, int& count, int unit, int lengthUnit);
void EHEXPR(Ctx& c, int base, int& count, int unit, int lengthUnit);
void BULLET(Ctx& c, int base, int& count, int unit, int lengthUnit);
void SPFED(Ctx& c, int base, int& count, int unit, int lengthUnit);

}  // namespace kaldo
