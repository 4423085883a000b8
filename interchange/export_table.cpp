// The table of an element set, as kaldo-view exports it.
#include <sstream>
#include <string>

#include "interchange/decimal.hpp"
#include "interchange/tables.hpp"

namespace kaldo::interchange {

// Each element's 17 values are first made into text in the order of keys, then written as a CSV
// row or a JSON object, so a new column needs the same place in both arrays. A length unit without
// a usable frequency throws before anything is written.
std::string exportTable(const ElementSet& set, Unit unit, bool json) {
  const LengthConversion length = lengthConversion(set, unit);
  std::ostringstream out;
  // The matrix goes out whole: the pointing direction (row 3) in the columns
  // scripts know, then the element's x and y axes (rows 1 and 2).
  const char* keys[17] = {"x",          "y",          "z",       "amp_db",  "phase_deg", "euler1_deg",
                          "euler2_deg", "euler3_deg", "point_x", "point_y", "point_z",   "xaxis_x",
                          "xaxis_y",    "xaxis_z",    "yaxis_x", "yaxis_y", "yaxis_z"};
  if (!json) {
    out << "n";
    for (const char* k : keys) out << "," << k;
    out << "\n";
  } else {
    out << "[";
  }
  for (std::size_t i = 0; i < set.elements.size(); ++i) {
    const Record& r = set.elements[i];
    std::string v[17] = {positionText(r.X, length), positionText(r.Y, length), positionText(r.Z, length)};
    // Zero amplitude has no finite level in dB, and JSON has no infinity, hence null there.
    // Negative zeros take this branch too.
    if (r.Are == 0 && r.Aim == 0) {
      v[3] = json ? "null" : "-Inf";
      v[4] = zeroExcitationPhase(r.Are, r.Aim);
    } else {
      excitationText(r.Are, r.Aim, v[3], v[4]);
    }
    v[5] = angleText(r.e1);
    v[6] = angleText(r.e2);
    v[7] = angleText(r.e3);
    for (int c = 0; c < 3; ++c) {
      // With c = 1 this puts M(3,2) in point_y, M(1,2) in xaxis_y and M(2,2) in yaxis_y.
      v[8 + c] = shortestFloat(r.M[mix(3, c + 1)]);
      v[11 + c] = shortestFloat(r.M[mix(1, c + 1)]);
      v[14 + c] = shortestFloat(r.M[mix(2, c + 1)]);
    }
    if (json) {
      // The comma goes before each object but the first, so none trails the last.
      out << (i == 0 ? "\n" : ",\n") << "{\"n\": " << (i + 1);
      for (int k = 0; k < 17; ++k) out << ", \"" << keys[k] << "\": " << v[k];
      out << "}";
    } else {
      out << (i + 1);
      for (const auto& x : v) out << "," << x;
      out << "\n";
    }
  }
  if (json) out << (set.elements.empty() ? "]\n" : "\n]\n");
  return out.str();
}

}  // namespace kaldo::interchange
