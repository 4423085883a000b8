#pragma once
// Title entry and the small column-oriented line editor of the graph's titles.
#include <string>
#include <string_view>

#include "input/dialogue.hpp"
#include "plot/state.hpp"

namespace kaldo {

struct Ctx;

// Reads one title of 76 characters.  A title entered before is, at the
// keyboard, shown and edited with EDITC until the edit line E; otherwise (the
// first entry, or answers from the command file) the line is read from
// inputUnit, and echoed with (A76) when that is the command file.  Then n =
// the position of the last non-blank character (0 for a blank title) and
// entered = 1.  The edit lines always come from the keyboard.
void TITLL(Ctx& c, std::string& title, int& n, int inputUnit, int& entered);
inline void TITLL(Ctx& c, Title& t, int inputUnit) { TITLL(c, t.text, t.n, inputUnit, t.entered); }

// Edit commands (command = 0 carry on, 5 end of editing, -1 not a command):
//   ?      list the commands
//   E      end of editing
//   Xc     c becomes the prompt character
//   Rtext  the title becomes text
//   Ptext  edit the title in place: column 2 of the line lies under column 1
//          of the title; the prompt character keeps the character above,
//          CTRL S inserts the rest of the line, CTRL T deletes the rest of the
//          title, CTRL D deletes one character, anything else overtypes.  The
//          new title is shown.
void EDITC(Dialogue& io, std::string_view line, std::string& title, int& command, char& promptChar);

// Position of the last non-blank character among the first w (0 when none).
int lastNonBlank(std::string_view s, int w);

}  // namespace kaldo
