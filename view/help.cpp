/*
 * Holds the help texts as constant strings, one for each command and two for the general help,
 * with no code to run. Each text is a row of adjacent literals that the compiler joins into one,
 * so a missing \n runs two printed lines together. The limits and defaults named here are only
 * words: a change to the code that enforces them has to be made here by hand as well. Several
 * texts refer to the options of pattern instead of explaining them again, so its text has to stay
 * complete. A const at namespace scope is private to its source file unless declared extern first,
 * so other sources can link to these only through such a declaration.
 */
#include "view/commands.hpp"

namespace kaldo::view {

// The taper efficiency is the one defined in the text of pattern, (sum |a|)^2 / (N sum |a|^2). Two
// elements of amplitude 1 and 0.5 give 2.25 / (2 x 1.25) = 0.9, a loss of about 0.46 dB; equal
// amplitudes give 1 and no loss.
const char* const INFO_HELP =
    "kaldo-view info FILE [--unit in|ft|cm|m|wl]\n"
    "  Element count, frequency and wavelength, the extent of the array in the unit\n"
    "  and in wavelengths, the largest distance between two elements, the amplitude\n"
    "  range in dB, the taper efficiency and its loss, and whether all elements\n"
    "  point the same way.\n";

// The column names are shared with import, so renaming one here means changing both commands and
// both texts. Nine significant digits are enough to tell any two single-precision values apart,
// and 17 do the same for double precision. The odd phases of a zero excitation come from the signs
// of its parts: re = -0 with im = +0 has the angle 180, and with im = -0 the angle -180, so import
// can restore both signs.
const char* const EXPORT_HELP =
    "kaldo-view export FILE [--format csv|json] [--unit in|ft|cm|m|wl]\n"
    "  One row per element: n, x, y, z (in the unit), amp_db, phase_deg, euler1_deg,\n"
    "  euler2_deg, euler3_deg (the Euler angles about Z, new Y, new Z), point_x,\n"
    "  point_y, point_z (the pointing direction, row 3 of the orientation matrix),\n"
    "  xaxis_x, xaxis_y, xaxis_z and yaxis_x, yaxis_y, yaxis_z (the element's x and\n"
    "  y axes, rows 1 and 2).\n"
    "  CSV (the default) has a header row; JSON is an array of objects with the same\n"
    "  keys.  A zero excitation has amp_db -Inf in CSV and null in JSON, and a phase\n"
    "  of 0, -0, 180 or -180 that keeps the signs of its zero parts.  Each word\n"
    "  is printed in the shortest form of 1 to 9 digits that import reads back to\n"
    "  exactly that word (so a value typed into kaldo prints as typed), else with\n"
    "  17 digits.\n";

// The orientation forms are listed from the most to the least complete, and point_* alone counts
// only without the other two axes. For a pointing direction along +Y, theta and phi are both 90,
// so the Euler angles are 90, 90, -90. The limit of 9 digits must agree with the one in the
// export's text: export turns to 17 digits where the short form fails, and that works only if
// import reads the longer number in double precision. The frequency has to be given because the
// listed columns do not carry one.
const char* const IMPORT_HELP =
    "kaldo-view import FILE.csv|FILE.json -o OUT.kel --freq GHZ [--unit in|ft|cm|m|wl]\n"
    "                  [--force]\n"
    "  Writes an element file from a table with the export's columns: x, y, z in the\n"
    "  unit (required); the excitation as amp_db and phase_deg, or as re and im, or\n"
    "  none (0 dB, 0 degrees); the orientation as the three rows xaxis_*, yaxis_*,\n"
    "  point_* (the matrix taken word for word; the Euler angles from their columns\n"
    "  or else from the matrix), or as euler1_deg, euler2_deg, euler3_deg (the matrix\n"
    "  follows from them), or as point_x, point_y, point_z alone (the frame that one\n"
    "  turn about the axis Z x p carries onto the pointing direction p: Euler angles\n"
    "  phi, theta, -phi), or none (pointing along +Z); n is optional.  An amp_db of\n"
    "  -Inf (null in JSON) is a zero excitation.  --freq is the design frequency\n"
    "  written into the header.  A bad row is named by its line and column and nothing\n"
    "  is written.  An existing OUT is replaced only with --force, and never when it\n"
    "  is the table itself.  A value of at most 9 digits is read as kaldo reads a\n"
    "  typed one, in single precision; a longer one in double precision.\n"
    "  Export then import gives back every word.\n";

// The added phase cancels the path term r . u of the far field at u = u0, so there all
// contributions add in step. For an element at x = 3.1416 and a beam at theta 30, phi 0, u0 has
// the x part 0.5 and the phase is -1.571 radians, or -90 degrees. The output already holds these
// phases, so giving --steer with the same angles to a later command would add them twice.
const char* const STEER_HELP =
    "kaldo-view steer FILE -o OUT.kel --to THETA,PHI [--sector DEG] [--replace-phase]\n"
    "                 [--force] [--phase-bits B [--dither] [--seed S]]\n"
    "                 [--atten-bits B --atten-lsb DB]\n"
    "  Writes a copy of the element file with the phase -(r . u0) added to each\n"
    "  element's excitation (or, with --replace-phase, in place of its phase), u0\n"
    "  being the direction theta, phi in degrees: its pattern then peaks at u0\n"
    "  without --steer.  --sector DEG switches off (zero excitation) every element\n"
    "  whose pointing direction is more than DEG from u0: the lit sector of a\n"
    "  cylinder or cone.  An existing OUT is replaced only with --force, never the\n"
    "  input.  With the phase shifter and attenuator options (as for pattern) the\n"
    "  file holds what the hardware sets, and the quantisation lobes are listed.\n";

// The direction theta 30, phi 90 lies at u = 0, v = 0.5. The map is limited to one hemisphere
// because theta and 180 - theta share the same u and v, and points outside the unit circle belong
// to no real direction. With the default span of 40 the colours run from the peak down to -40 dB.
// The rule for marking depends on the array: on a planar lattice a weak grating lobe is still
// marked, while elsewhere a beam 7 dB down is not.
const char* const MAP_HELP =
    "kaldo-view map FILE -o MAP.svg [--steer THETA,PHI] [--element cos:Q]\n"
    "               [--range-db DB] [--size N] [--threads N]\n"
    "               [--phase-bits B [--dither] [--seed S]] [--atten-bits B --atten-lsb DB]\n"
    "  |F|^2 in dB over the u-v plane (u = sin theta cos phi, v = sin theta sin phi)\n"
    "  of the front hemisphere (z > 0), relative to its peak, with the unit circle\n"
    "  and a colour bar.  --range-db is the span of the colours (default 40), --size\n"
    "  the pixels across the map (default 256, 16 to 2048).  The main beam is marked\n"
    "  with a cross; for an array on a planar lattice every grating lobe inside the\n"
    "  visible region, whatever its level, otherwise every other beam within 6 dB\n"
    "  of the main beam, with a circle, and listed.  The phase shifter and attenuator options\n"
    "  are those of pattern.\n";

// The input is a finished drawing and not an element file, so no unit, steering or hardware option
// applies.
const char* const PLOT_HELP =
    "kaldo-view plot FILE.hpgl -o FILE.svg\n"
    "  Draws an HP-GL plot that kaldo wrote as an SVG picture, as a pen plotter would:\n"
    "  pens as colours, dashed lines as drawn, labels at their size and direction,\n"
    "  the page's aspect kept.\n";

// Each view is named with its line of sight, which also settles which elements count as nearer:
// larger z in the top view, smaller y in the front view and larger x in the side view. In the
// front view an element at y = -1 is thus drawn over one at y = 1. The three pairs of axes agree
// with a right-handed frame; swapping right and up in one of them would mirror the picture.
const char* const LAYOUT_HELP =
    "kaldo-view layout FILE -o FILE.svg [--view top|side|front] [--unit ...]\n"
    "                  [--strokes|--no-strokes]\n"
    "  A picture of the element positions: top looks down the Z axis (X to the right,\n"
    "  Y up), front looks along +Y (X right, Z up), side looks along -X (Y right, Z\n"
    "  up).  Each element is a dot coloured by its amplitude in dB (colour bar at the\n"
    "  right); elements nearer the viewer are drawn over those behind.  When the\n"
    "  elements do not all point the same way, a short stroke from each dot shows its\n"
    "  pointing direction as seen in the view (--strokes/--no-strokes force it).\n";

// The signs belong together: with exp(+j r . u) in the sum, the steering phase must be negative.
// Theta -30 at phi 0 is the direction theta 30, phi 180, so one cut covers both half-planes. For 3
// phase bits and m = -1 the factor is 1 - 8 = -7, a lobe with about 1/7 of the beam's field, or
// -16.9 dB. Three attenuator bits with steps of 0.5 dB reach from 0 to 3.5 dB. Other commands
// point to this text for these options, so changes here speak for them too.
const char* const PATTERN_HELP =
    "kaldo-view pattern FILE [--phi 0,90,...] [--conical T1,T2,...] [--steer THETA,PHI]\n"
    "                   [--element cos:Q]\n"
    "                   [--step DEG] [--range FROM,TO] [--floor DB] [-o FILE.svg]\n"
    "                   [--json] [--no-directivity] [--threads N]\n"
    "                   [--phase-bits B [--dither] [--seed S]] [--atten-bits B --atten-lsb DB]\n"
    "  The far field F(u) = sum of A_n g_n(u) exp(+j r_n . u) over the elements, r_n\n"
    "  being the stored positions (phase radians, so no frequency is needed) and u a\n"
    "  unit vector.  An excitation phase of -(r_n . u0) points the beam at u0.\n"
    "  --phi LIST       cuts to compute, degrees (default 0,90).  A cut runs over theta\n"
    "                   from -180 to 180 degrees; negative theta lies in the half-plane\n"
    "                   phi + 180.\n"
    "  --conical LIST   conical cuts at these thetas (degrees), each over phi from\n"
    "                   -180 to 180 (none by default).\n"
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
    "  --phase-bits B   set each element's phase (its own plus the steering) to the\n"
    "                   nearest of 2^B steps, as B-bit phase shifters do, and list\n"
    "                   the quantisation lobes: the beams of the harmonics m of the\n"
    "                   stepped ramp, at (1 + m 2^B) u0, about 1 / |1 + m 2^B| of\n"
    "                   the beam's field.\n"
    "  --dither         add to each element's phase a random offset, uniform over one\n"
    "                   step, before stepping it, and take it off after.\n"
    "  --seed S         the seed of the offsets (default 1).\n"
    "  --atten-bits B --atten-lsb DB\n"
    "                   set each amplitude to the largest attenuated by a whole\n"
    "                   number of steps of DB dB, 0 to 2^B - 1.\n"
    "  For each cut: its peak and where it is, the highest sidelobe (dB relative to\n"
    "  the main beam, the pattern's peak; a sidelobe is a lobe outside the main lobe,\n"
    "  other beams at the peak level are listed apart), the half-power (-3 dB),\n"
    "  -10 dB and first-null beamwidths.  A cut whose peak is more than 3 dB\n"
    "  below the main beam does not pass through it: it says so and has no\n"
    "  beamwidths.  --json also gives each cut's samples at the step.\n"
    "  For the whole pattern: the directivity in dBi, the peak of |F|^2 over its mean\n"
    "  over the sphere, found by integrating over the sphere, and the taper\n"
    "  efficiency (sum |a|)^2 / (N sum |a|^2) over the N elements that radiate, with\n"
    "  its loss in dB.  The table shows dB relative to the peak of the pattern.\n";

// As an example of the classical check, 5 degrees of phase error are 0.0873 radians, a variance of
// 0.0076, and 0.5 dB of amplitude error is about 0.0576 relative, a variance of 0.0033. Their sum
// 0.0109 over 100 elements with eta = 1 gives 0.000109, or about -39.6 dB. A failure probability
// of 0.05 would add 0.0526. The promise about threads holds only while each trial draws from the
// seed and its own number, and not from a generator shared between trials.
const char* const TOLERANCE_HELP =
    "kaldo-view tolerance FILE [--trials N] [--seed S] [--amp-sigma DB] [--phase-sigma DEG]\n"
    "                     [--position-sigma LEN] [--unit in|ft|cm|m|wl] [--fail P | --fail-count K]\n"
    "                     [--percentile P] [pattern options] [-o FILE.svg] [--json]\n"
    "  The array as built: N trials (default 100), each with random errors drawn\n"
    "  from the seed S (default 1) and the trial's number alone, so that the same\n"
    "  seed gives the same numbers on any number of threads.\n"
    "  --amp-sigma DB      rms amplitude error, normal in dB.\n"
    "  --phase-sigma DEG   rms phase error, normal in degrees.\n"
    "  --position-sigma LEN  rms position error along each axis, in the unit.\n"
    "  --fail P            each element fails (radiates nothing) with probability P.\n"
    "  --fail-count K      exactly K of the elements that radiate fail in each trial.\n"
    "  --percentile P      the envelope: the level P percent of the trials stay\n"
    "                      below, at every angle (default 90).\n"
    "  The pattern options --phi, --conical, --steer, --element, --step, --range,\n"
    "  --floor, --threads, --no-directivity and the phase shifter and attenuator\n"
    "  options are those of pattern.\n"
    "  Gives the nominal pattern and, per cut, the mean and the envelope of the\n"
    "  trials; the distributions over the trials of the peak sidelobe, the\n"
    "  directivity loss and the beam-pointing error; and the classical check: for\n"
    "  small independent errors the mean sidelobe floor relative to the peak is about\n"
    "  sigma^2 / (eta N), sigma^2 the phase variance plus the relative amplitude\n"
    "  variance (plus p / (1 - p) for failures), eta the taper efficiency and N the\n"
    "  elements that radiate.  -o plots the nominal cut, the mean and the envelope.\n";

// The options that look alike differ in reach: --range and --floor have to do with the cuts,
// --floor also with the 3-D surface, and --range-db with the colours of the maps. At the default
// --size of 256 the azimuth and elevation map is 512 pixels across. The upper limit of --size is
// 1024 here but 2048 for map, so the two texts must not be made alike by copying.
const char* const REPORT_HELP =
    "kaldo-view report FILE -o REPORT.html [--unit in|ft|cm|m|wl] [--phi 0,90,...]\n"
    "                  [--conical T1,T2,...] [--steer THETA,PHI] [--element cos:Q]\n"
    "                  [--step DEG] [--range FROM,TO] [--floor DB] [--no-directivity]\n"
    "                  [--range-db DB] [--size N] [--threads N]\n"
    "                  [--phase-bits B [--dither] [--seed S]] [--atten-bits B --atten-lsb DB]\n"
    "  One HTML file that any browser opens offline, every script inside it: the\n"
    "  elements in 3-D (turn, zoom, pan; coloured by amplitude or phase; pointing\n"
    "  arrows and x axes; hover for an element's values as the listing shows them,\n"
    "  lengths in the unit), the cuts (zoomable, with their marks and the table of\n"
    "  their figures), u-v maps of the front and the rear hemisphere and a map of\n"
    "  azimuth and elevation (hover for the level; grating lobes marked), the\n"
    "  radiation pattern as a 3-D surface above the floor, and a summary: element\n"
    "  count, frequency, extent, directivity, taper efficiency, peak sidelobe,\n"
    "  beamwidths and grating lobes.\n"
    "  The cut options are those of pattern (--step is the step the figures are\n"
    "  worked at; the plots carry every sample the figures are found from, and\n"
    "  --range is the part of the cuts shown at first); --floor is also the floor\n"
    "  of the surface.  --range-db is the span of the maps' colours (default 40),\n"
    "  --size the pixels across each u-v map (default 256, 16 to 1024; the\n"
    "  azimuth/elevation map has twice as many across).  The hardware's steps\n"
    "  (--phase-bits, --atten-bits) are those of pattern: the report shows the\n"
    "  stepped array, its errors and its quantisation lobes, marked on the maps.\n";

// Ends with an empty line, so that whatever is printed next starts a paragraph of its own.
const char* const GENERAL_HELP_HEAD =
    "kaldo-view: look at a kaldo element file and check what it radiates.\n"
    "\n"
    "Usage: kaldo-view COMMAND FILE [options]    kaldo-view COMMAND --help\n"
    "       kaldo-view --help | --version\n"
    "\n";

// Begins with an empty line to set it off from the text before it. Wavelengths need no frequency
// because positions are stored as phase in radians: 6.2832 is one wavelength at any frequency. A
// length in inches does need it; at 10 GHz a wavelength is about 1.18 in, so a stored 3.1416 shows
// as about 0.59 in. The three exit values are what scripts rely on, so their meanings should stay
// fixed.
const char* const GENERAL_HELP_TAIL =
    "\n"
    "Lengths are shown in inches unless --unit says otherwise (wl: wavelengths,\n"
    "which need no frequency).  Exit status: 0 done, 1 the file cannot be used,\n"
    "2 a wrong command line.\n";

}  // namespace kaldo::view
