#include "view/commands.hpp"

namespace kaldo::view {

namespace {

const char* const INFO_HELP =
    "kaldo-view info FILE [--unit in|ft|cm|m|wl]\n"
    "  Element count, frequency and wavelength, the extent of the array in the unit\n"
    "  and in wavelengths, the largest distance between two elements, the amplitude\n"
    "  range in dB and whether all elements point the same way.\n";

const char* const EXPORT_HELP =
    "kaldo-view export FILE [--format csv|json] [--unit in|ft|cm|m|wl]\n"
    "  One row per element: n, x, y, z (in the unit), amp_db, phase_deg, euler1_deg,\n"
    "  euler2_deg, euler3_deg (the Euler angles about Z, new Y, new Z) and point_x,\n"
    "  point_y, point_z (the pointing direction, row 3 of the orientation matrix).\n"
    "  CSV (the default) has a header row; JSON is an array of objects with the same\n"
    "  keys.  A zero excitation has amp_db -Inf in CSV and null in JSON.\n";

const char* const LAYOUT_HELP =
    "kaldo-view layout FILE -o FILE.svg [--view top|side|front] [--unit ...]\n"
    "                  [--strokes|--no-strokes]\n"
    "  A picture of the element positions: top looks down the Z axis (X to the right,\n"
    "  Y up), front looks along +Y (X right, Z up), side looks along -X (Y right, Z\n"
    "  up).  Each element is a dot coloured by its amplitude in dB (colour bar at the\n"
    "  right); elements nearer the viewer are drawn over those behind.  When the\n"
    "  elements do not all point the same way, a short stroke from each dot shows its\n"
    "  pointing direction as seen in the view (--strokes/--no-strokes force it).\n";

const char* const PATTERN_HELP =
    "kaldo-view pattern FILE [--phi 0,90,...] [--steer THETA,PHI] [--element cos:Q]\n"
    "                   [--step DEG] [--range FROM,TO] [--floor DB] [-o FILE.svg]\n"
    "                   [--json] [--no-directivity] [--threads N]\n"
    "  The far field F(u) = sum of A_n g_n(u) exp(+j r_n . u) over the elements, r_n\n"
    "  being the stored positions (phase radians, so no frequency is needed) and u a\n"
    "  unit vector.  An excitation phase of -(r_n . u0) points the beam at u0.\n"
    "  --phi LIST       cuts to compute, degrees (default 0,90).  A cut runs over theta\n"
    "                   from -180 to 180 degrees; negative theta lies in the half-plane\n"
    "                   phi + 180.\n"
    "  --steer T,P      add the phases that steer the beam to theta T, phi P (degrees).\n"
    "  --element cos:Q  multiply each element's contribution by cos^Q of the angle\n"
    "                   from its own pointing direction (row 3 of its orientation\n"
    "                   matrix), zero beyond 90 degrees.  Default: isotropic.\n"
    "  --step DEG       theta step of the printed table and the plot (default 1).\n"
    "                   The figures are worked out on a finer grid when the array's\n"
    "                   size needs it, and refined between samples.\n"
    "  --range A,B      theta range of the table and the plot (default -180,180).\n"
    "  --floor DB       lowest level of the plot (default: from the sidelobes).\n"
    "  -o FILE.svg      plot the cuts in dB with the figures marked.\n"
    "  --json           print the figures as one JSON object instead of the table.\n"
    "  --no-directivity skip the integration over the sphere.\n"
    "  --threads N      threads to use (default: all hardware threads).\n"
    "  For each cut: the peak direction, the highest sidelobe (dB below the peak; a\n"
    "  sidelobe is a lobe outside the main lobe, other beams at the peak level are\n"
    "  listed apart), the half-power (-3 dB) beamwidth and the first-null beamwidth.\n"
    "  For the whole pattern: the directivity in dBi, the peak of |F|^2 over its mean\n"
    "  over the sphere, found by integrating over the sphere.  The table shows dB\n"
    "  relative to the peak of the pattern.\n";

}  // namespace

std::string generalHelp() {
  return std::string(
             "kaldo-view: look at a kaldo element file and check what it radiates.\n"
             "\n"
             "Usage: kaldo-view COMMAND FILE [options]    kaldo-view COMMAND --help\n"
             "       kaldo-view --help | --version\n"
             "\n") +
         INFO_HELP + "\n" + EXPORT_HELP + "\n" + LAYOUT_HELP + "\n" + PATTERN_HELP +
         "\n"
         "Lengths are shown in inches unless --unit says otherwise (wl: wavelengths,\n"
         "which need no frequency).  Exit status: 0 done, 1 the file cannot be used,\n"
         "2 a wrong command line.\n";
}

std::string commandHelp(const std::string& command) {
  if (command == "info") return INFO_HELP;
  if (command == "export") return EXPORT_HELP;
  if (command == "layout") return LAYOUT_HELP;
  if (command == "pattern") return PATTERN_HELP;
  return generalHelp();
}

}  // namespace kaldo::view
