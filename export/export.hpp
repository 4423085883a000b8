#pragma once
// The BSC command deck of the whole array (li,fi,ri and li,fi,si).
namespace kaldo {

struct Ctx;

// Writes the deck: every element of the open element file a receiver
// (sources = false) or a source (sources = true), placed by the typed rotation
// (degrees, about the typed axes) and translation (the length unit).
void exportBSC(Ctx& c, bool sources);

}  // namespace kaldo
