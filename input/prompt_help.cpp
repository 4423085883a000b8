/*
 * Finds the explanation that belongs to a question shown on the screen, by looking for known
 * pieces of question wording inside the shown text. One constant table pairs each piece of wording
 * with its help text, and both functions work from that table: one searches it for a single
 * question, the other hands it out whole. Nothing here is changed at run time, so the functions
 * can be called in any order and as often as wanted. The link to the questions is their wording
 * alone, so rewording a question elsewhere means looking at its row here too.
 */
#include "input/prompt_help.hpp"

namespace kaldo {

namespace {

// "The length unit" below is the one chosen for the file at " Enter units: "
// and shown at the end of the question (in., ft., cm or m.).  Angles are in
// degrees.
constexpr PromptHelp TABLE[] = {
    // Start-up and the file dialogue.
    {"Enter input 0 keyboard, 1 file",
     "Where the answers come from: 0, you type them; 1, they are read from a command file, one answer per line in "
     "the order the questions come (you still type the directives). Example: 0."},
    {"Enter file",
     "A file name. At start-up: the command file whose lines answer the questions, for example answers.txt. After "
     "qa's choice 2: the level file, its first line the number of levels and then one level in dB per line."},
    {"Enter File Name",
     "The element file to make or open, up to 51 characters, in the current directory unless you give a path; "
     "for example demo.kel. It cannot be kaldo.out, KALDOT, kaldo.ttp, kaldo.tmp or the command file."},
    {"Enter units: 1 in., 2 ft, 3 cm, 4 m",
     "The length unit of every length you type and every length shown for this file: 1 inches, 2 feet, "
     "3 centimetres, 4 metres. The file does not store it, so an old file can be shown in any unit. Example: 3."},
    {"New File?",
     "yes to make a new element file of that name (it must not exist yet), no to open the existing one. "
     "Example: y."},
    {"Enter Frequency (GHz)",
     "The frequency in GHz, above 0; positions are stored in wavelengths of it, so at ch,fr they keep their place. "
     "Example: 10."},
    {"Another file?", "yes to open or make another element file in this run, no to end the run. Example: n."},
    {"kaldo:",
     "A directive, such as ad,re,64 or li,fi; ?? lists them all. A word counts by its first two letters."},
    {"move:",
     "A move command that reshapes the new batch, such as ro,pl or ta; ? lists them, and ex merges the batch into "
     "the element file."},

    // Directives of the element file.
    {"Enter Position X, Y, Z",
     "The position of the element: three numbers in the length unit, separated by blanks or a comma. "
     "Example: 1.5 0 0."},
    {"Enter Ampl(dB), Phase",
     "The excitation of the element: its amplitude in dB (0 is the reference) and its phase in degrees. "
     "Example: -3 45."},
    {"Enter Euler Angles",
     "The orientation of the element: three angles in degrees, turning it about Z, then the new Y, then the new Z. "
     "0 0 0 points it along +Z; 0 90 0 points it along +X."},
    {"Enter Element Number to Start Removal",
     "The first element to remove, 1 to the number of elements in the file; the elements after the removed ones "
     "move down. Example: 4."},
    {"Enter New Amplitude (dB)", "The new amplitude of the element in dB; its phase stays. Example: -6."},
    {"Enter New Phase", "The new phase of the element in degrees; its amplitude stays. Example: 90."},
    {"Enter New Location X, Y, Z", "The new position: three numbers in the length unit. Example: 0 1.5 0."},
    {"Enter New Euler Angles",
     "The new orientation: three angles in degrees, about Z, the new Y and the new Z. Example: 0 90 0."},
    {"Enter new KALDO file",
     "The name of the copy of the element file in which only the element named in si,fe is fed; it cannot be the "
     "element file itself. Example: feed3.kel."},
    {"Enter Ampl (dB), Phase",
     "The excitation given to every element of the new batch: amplitude in dB and phase in degrees; tapers and "
     "move commands then work on it. Example: 0 0."},

    // The move loop's merge.
    {"Enter Final New Z axis Rotation of Antennas (array)",
     "An angle in degrees by which every element of the batch turns about its own pointing direction as it is "
     "merged; positions do not change. Example: 0."},
    {"Enter Start element, number of elements in subarray",
     "The sub-array copied to every element of the batch: its first element and its number of elements, which must "
     "all lie in the element file. Example: 1 4."},

    // Rectangular and linear arrays.
    {"Enter Number of Elements along X-axis",
     "How many of the batch's elements lie along X, 1 to the count of the directive (at most 16384); the rows along "
     "Y are the count divided by it, rounded down. Example: 8 for ad,re,48 (6 rows)."},
    {"Enter initial spacings in X,Y axes",
     "The element spacings along X and along Y in the length unit (the starting spacing of an uneven axis). "
     "Example: 1.5 1.5."},
    {"Enter Axis Spacing: 1 Uniform, 2 Bratkovic  3 Geometric, 4 Uneven Taylor",
     "How the elements of this axis are spaced: 1 all at the same spacing; 2 Bratkovic, spacings growing for a "
     "wide band; 3 geometric, spacings growing by a constant factor; 4 uneven Taylor, the element density following "
     "a Taylor taper. Example: 1."},
    {"8) External coefficent input file",
     "The amplitude taper of this axis: 1 uniform; 2, 3 and 4 a Taylor taper sampled by area, by point or from its "
     "zeros; 5 and 6 a Bayliss difference taper by point or from its zeros; 7 Chebyshev; 8 complex weights read "
     "from a file. Example: 3."},
    {"Enter Sidelobe Level (dB)",
     "The sidelobe level of the taper in dB below the main beam, as a positive number; 20 to 40 is usual. "
     "Example: 30."},
    {"Enter # of First Unchanged Zero of Uniform Distr.",
     "n-bar of the Taylor (or Bayliss) taper: the number of the first pattern zero left where the uniform "
     "aperture has it, 1 to 34; about 4 to 8 for a 30 dB taper. Larger keeps the near sidelobes more even. "
     "Example: 5."},
    {"Enter array coefficient file",
     "The file of complex weights: line 1 the number of weights (it must equal the elements on this axis) and a "
     "number that is not used, then one weight per line written (re,im). Example: weights.cof."},
    {"Enter Quadratic Phase Factor, S",
     "The quadratic phase across the axis: the phase reached at its ends in turns (1 is 360 degrees), 0 for "
     "none; it defocuses the beam for a wider pattern. Example: 0."},
    {"Enter Frequency Ratio",
     "The ratio of the highest to the lowest frequency the Bratkovic spacing is designed for, at least 2 for an "
     "element pattern constant K of 1 or 2. Example: 4."},
    {"Enter Spacing Ratio",
     "The ratio of the largest to the smallest spacing of the Bratkovic axis; the recommended values are shown "
     "above, and Rf times Rs should pass 4. Example: 1.5."},
    {"Enter Constant K of Cos(Theta)**K/2 Element Pattern (0 - 2)",
     "The element pattern the Bratkovic law assumes, cos(theta) to the power K/2: K is 0, 1 or 2. Example: 1."},
    {"Symmetrical Array?",
     "yes to lay the axis out as two mirrored halves about its centre, no to build it from one end. Example: y."},
    {"Enter number of uniformly spaced elements",
     "How many elements at the start of the geometric axis keep the uniform spacing before the spacings start "
     "to grow, 0 or more. Example: 4."},
    {"Enter total width of array in multiples of uniform spacing",
     "The total length of the geometric axis, counted in initial spacings; it fixes the growth factor. "
     "Example: 40."},
    {"Relative to initial spacing",
     "For the uneven Taylor axis: either its smallest spacing, or minus its total length, both counted in initial "
     "spacings; not 0. Example: 1 (smallest spacing equal to the initial one) or -30."},

    // Rings, arcs, ellipses, hexagons.
    {"Enter Radius",
     "The radius in the length unit: of the ring (ad,ci, ad,ar) or of the flat or conical cap (ad,ca). "
     "Example: 10."},
    {"Enter Start Rotation Angle",
     "The azimuth in degrees, from +X towards +Y, at which the first element (or each ring's first element) "
     "is placed. Example: 0."},
    {"Enter Angle Increment", "The angle in degrees between neighbouring elements of the arc. Example: 15."},
    {"Enter Major, Minor Diameter",
     "The diameters of the ellipse along X and along Y in the length unit; the major one must not be 0. "
     "Example: 20 10."},
    {"Enter Rotation of Hex", "The angle in degrees by which the hexagonal rings turn about Z. Example: 0."},
    {"Enter Element Spacing", "The distance between neighbouring elements in the length unit. Example: 1.5."},

    // Caps and cones.
    {"Enter Type: 1 Planar, 2 Spherical, 3 Cone",
     "The surface of the cap: 1 a flat disc, 2 a part of a sphere, 3 a cone. Example: 2."},
    {"Enter Spacing between Elements",
     "The distance between neighbouring elements (and between rings) in the length unit, above 0. Example: 1.5."},
    {"Enter Radius of Cap", "The radius of the sphere the cap lies on, in the length unit, above 0. Example: 20."},
    {"Enter Angle to Edge of Cap",
     "The half-angle of the spherical cap in degrees: from its top to its edge, seen from the sphere's centre. "
     "Example: 30."},
    {"Enter Cone Height", "The height of the cone in the length unit. Example: 5."},
    {"Enter Initial Radius", "The radius of the first ring of the cone in the length unit. Example: 5."},
    {"Enter Cone Angle w.r.t. x-y plane",
     "The angle in degrees between the cone's surface and the X-Y plane: 0 a flat disc of rings, 90 a cylinder. "
     "It is measured from the x-y plane, where pr,co measures from the axis: the same cone is 90 minus this "
     "there. Example: 60."},
    {"Enter Number of Rings", "How many rings the cone has, 1 or more. Example: 6."},
    {"Enter Limits of Phi for Array Start,Stop",
     "The azimuths in degrees between which elements are placed: 0 360 for whole rings, 0 90 for a quarter. "
     "Example: 0 360."},
    {"Biconical Horn Feed?",
     "yes when a biconical horn on the axis feeds the cone: the excitations then follow the path from the feed. "
     "Example: n."},
    {"Enter Feed Location",
     "The height of the feed on the cone's axis in the length unit; the cone's height is shown before the question. "
     "Example: 0."},

    // Triangular grid.
    {"Enter Spacings: X-axis, Y-axis",
     "The spacings of the triangular grid along X and Y in the length unit, not 0; every other row is shifted by "
     "half the X spacing. Example: 1.5 1.3."},
    {"Enter Lower, Upper X-axis widths",
     "The widths of the trapezoid along X at its lower and its upper edge, in the length unit. Example: 20 10."},
    {"Enter Y-axis Width", "The height of the trapezoid along Y in the length unit. Example: 12."},
    {"Enter initial position X,Y",
     "Where the grid starts: the position of its first element in the length unit. Example: 0 0."},

    // Filled rings.
    {"Enter Initial, Final Radius",
     "The radii of the innermost and the outermost ring in the length unit; under the Taylor law the first is "
     "below the second. Example: 0 10."},
    {"Enter number of rings", "How many rings fill the disc, 1 to 32767. Example: 6."},
    {"Enter spacing between elements in rings",
     "The distance between neighbouring elements along each ring in the length unit. Example: 1.5."},
    {"Enter phi symmetry 1 none, 2 way, 4 way",
     "The symmetry of each ring in azimuth: 1 none; 2 or 4, each ring's element count is made a multiple of 2 or "
     "of 4, so that its halves or quadrants are alike. Example: 1."},
    {"Enter spacing: 1 uniform, 2 Uneven Taylor",
     "How the ring radii are chosen: 1 equally spaced, 2 spaced so that the element density follows a circular "
     "Taylor taper. Example: 1."},
    {"Enter Number of First Unchanged Zero of Uniform Distribution",
     "n-bar of the circular Taylor taper: the number of the first pattern zero left where the uniform disc has "
     "it, 1 to 20; about 4 to 6 for a 30 dB taper. Example: 5."},
    {"Adjust for non-uniform spacing in rings?",
     "yes when the spacing along the rings changes from the inner to the outer ring, so that the ring law allows "
     "for it. Example: n."},
    {"Enter inner, outer ring spacings",
     "The spacing along the innermost and along the outermost ring in the length unit, both above 0. "
     "Example: 1.2 1.8."},
    {"Enter function 1 linear, 2 quadratic",
     "How the spacing along the rings changes from inner to outer: 1 linearly with the radius, 2 with its "
     "square. Example: 1."},
    {"Generate plot of method?",
     "yes for an HP-GL plot of how the ring radii were found from the integral of the taper. Example: n."},

    // Square grid.
    {"Enter Spacings on X,Y axes", "The spacings of the square grid along X and Y in the length unit. Example: 1.5 1.5."},
    {"Enter Sidelobe Level dB",
     "The sidelobe level of the two-dimensional Chebyshev weights in dB below the main beam, a positive number; "
     "always typed at the keyboard. Example: 30."},
    {"Density taper w/ uniform amplitude?",
     "yes to thin the array instead of tapering it: every element keeps the same amplitude and stays with a "
     "chance that follows the taper; no to weight the amplitudes. Example: n."},
    {"Enter density factor k (k=1 natural)",
     "How many elements the thinning keeps: k = 1 keeps each with the chance of its weight (the most heavily "
     "weighted always), larger k keeps more. Example: 1."},
    {"Elements in array, OK?",
     "yes to keep the elements counted at the start of the line; no to try again with other values. Example: y."},
    {"Symmetrical thinning?",
     "yes to thin the four quadrants alike (the element removed in one goes in all four); no to draw every "
     "element on its own. Example: n."},

    // Distribution sampling (ta, li).
    {"Enter Normalizing Ellipse Radii, Angle of 1st Radius",
     "The ellipse on which the taper reaches its edge: its two radii in the length unit, not 0, and the direction "
     "of the first radius in degrees from +X; the largest radius of the batch is shown above. Example: 10 10 0."},
    {"2) Cosine**N + Pedestal Distribution",
     "The linear taper sampled along an axis: 1 Taylor, 2 cosine to the power N on a pedestal. Example: 1."},
    {"Linear Taylor Distribution Enter Sidelobe dB",
     "The sidelobe level of the linear Taylor taper in dB below the main beam, a positive number. Example: 30."},
    {"Enter Exponent of Distribution", "N of the cosine-to-the-N taper, 0 or above. Example: 2."},
    {"Enter Pedestal Level dB",
     "The level of the taper at the ends of the axis in dB below its centre, a positive number. Example: 10."},
    {"Enter Phi direction of Axis in X-Y Plane",
     "The direction of the axis the taper runs along, in degrees from +X in the X-Y plane. Example: 0."},
    {"Enter Center, Radius",
     "The centre of the taper along its axis and its half-length, in the length unit, the half-length not 0; the "
     "batch's own centre and half-length are shown above. Example: 0 10."},

    // Spheres.
    {"Enter Sphere Radius", "The radius of the sphere in the length unit, above 0. Example: 20."},
    {"Enter spacing: 1 length, 2 Degrees",
     "How the spacing is given: 1 as a distance along the sphere, 2 as an angle seen from its centre. Example: 1."},
    {"Enter spacing between elements",
     "The distance between neighbouring elements along the sphere in the length unit, above 0. Example: 1.5."},
    {"Enter angle increment",
     "The angle in degrees between neighbouring elements, seen from the sphere's centre, above 0. Example: 5."},
    {"Enter symmetry order (6 for hexagon)",
     "How many equal sectors each ring is built from, 1 or more: 6 gives hexagonal rings. Example: 6."},
    {"Enter Angular Extent of Array (theta)",
     "How far the array reaches from its pole, in degrees: 90 a hemisphere, 180 the whole sphere. Example: 60."},
    {"Enter Final Rotation of E Plane",
     "The angle in degrees by which every element turns about its own pointing direction. Example: 0."},
    {"Needed subdivision:",
     "How many parts each edge of the icosahedron is divided into, 1 or more; the number shown gives about the "
     "spacing asked for. Example: 4."},
    {"Enter Direction of Vertex: Theta, Phi",
     "The direction of one vertex of the icosahedron, theta from +Z and phi from +X in degrees: the array's pole. "
     "Example: 0 0."},

    // Transforms.
    {"Enter angle of rotation about Z-axis", "The angle in degrees by which the batch turns in its plane. Example: 45."},
    {"Rotate z-axis of antenna elements as well?",
     "yes to turn each element's own axes with the batch, no to leave them as they are. Example: y."},
    {"Array must orientated in X-Y plane before it is Rotated, ready?",
     "yes to go on with the rotation about an axis, no to leave it. Example: y."},
    {"Enter Lower End Point (X,Y,Z) of Axis of Rotation",
     "The first point of the axis of rotation, three numbers in inches. They are inches whatever the file's length "
     "unit (2.54 cm, 0.0254 m or 1/12 ft to the inch). Example: 0 0 0."},
    {"Enter Upper End Point (X,Y,Z) of Axis of Rotation",
     "The second point of the axis of rotation, three numbers in inches; the rotation turns by the right-hand rule "
     "about the direction from the first point. They are inches whatever the file's length unit (2.54 cm, 0.0254 m "
     "or 1/12 ft to the inch). Example: 0 0 1."},
    {"Enter Rotation Angle about Axis", "The angle in degrees by which the batch turns about the axis. Example: 30."},
    {"Rotate element pointing?",
     "yes to turn each element's pointing direction with the batch, no to keep it. Example: y."},
    {"Enter Angle w.r.t. Z axis",
     "The angle in degrees by which every element tilts away from +Z towards its own azimuth. Example: 10."},
    {"Enter Translation X,Y", "The shift of the batch along X and Y in the length unit. Example: 5 0."},
    {"Enter Translation X,Y,Z", "The shift of the batch along X, Y and Z in the length unit. Example: 0 0 10."},
    {"the cone and Y axis along the cone axis?",
     "yes when the flat batch lies with X around the cone and Y along its axis, as the projection needs; no leaves "
     "it. Example: y."},
    {"Enter Radius of Cone at Center of Array",
     "The radius of the cone (or cylinder) where the batch's centre lands, in the length unit. Example: 10."},
    {"Enter Cone Angle (0 for cylinder)",
     "The angle in degrees between the cone's surface lines and its axis, 0 for a cylinder; a positive angle makes "
     "the radius shrink towards +Z. It is measured from the axis, where ad,co measures from the x-y plane: the "
     "same cone is 90 minus this there. Example: 0."},
    {"Enter Rotation from X-axis of Center of array on Cone",
     "The azimuth in degrees, from +X, at which the batch's centre lands on the cone. Example: 0."},
    {"Enter Orientation of Cone Axis: Theta, Phi",
     "The direction of the cone's axis, theta from +Z and phi from +X in degrees; 0 0 is along +Z. Example: 0 0."},
    {"Enter Radius of Cylinder", "The radius of the cylinder of the helix in the length unit. Example: 10."},
    {"Enter Radius along Major, Minor Axes",
     "The radii of the elliptical cylinder along its major and its minor axis, in the length unit. Example: 12 8."},
    {"Enter Phi Direction of Major Axis", "The direction of the major axis in degrees from +X. Example: 0."},
    {"Enter Helix Pitch Angle of X-axis",
     "The pitch of the helix: the angle in degrees between the batch's X axis and the cylinder's circumference; "
     "0 wraps the rows round the cylinder. Example: 0."},
    {"Pointing of Element w.r.t. Axis (90 outward)",
     "The angle in degrees between each element's pointing direction and the cylinder's axis: 90 points it "
     "straight out. Example: 90."},
    {"Enter Z-axis rotation of element w.r.t. Helix",
     "The angle in degrees by which each element turns about its own pointing direction on the helix. Example: 0."},
    {"Enter Rotation of Center of array around cylinder",
     "The azimuth in degrees at which the batch's centre lands on the cylinder. Example: 0."},
    {"Enter Rotation of Center of array from X-axis",
     "The azimuth in degrees, from +X, at which the batch's centre lands on the elliptical cylinder. Example: 0."},
    {"Enter Orientation of Cylinder Axis: Theta, Phi",
     "The direction of the cylinder's axis, theta from +Z and phi from +X in degrees; 0 0 is along +Z. "
     "Example: 0 0."},
    {"Enter Initial Z axis position on Cylinder",
     "The height along the cylinder's axis at which the batch starts, in the length unit. Example: 0."},
    {"Enter Radius of Top, Bottom Circles",
     "The radii of the circle of the bullet's tip and of the circle of its flank, in the length unit, both above 0. "
     "Example: 5 50."},
    {"Enter Radius of Transition",
     "The distance from the axis at which the tip's circle gives way to the flank's, between 0 and the tip "
     "circle's radius, in the length unit. Example: 3."},
    {"Enter distance from top to lower circle center",
     "How far below the tip the centre of the flank's circle lies, in the length unit. Example: 40."},
    {"Enter Base Diameter", "The diameter of the bullet at its base in the length unit. Example: 30."},
    {"Enter Projection: 1 Straight down, 2 Along Arc",
     "How the flat batch is draped over the bullet: 1 each element straight down onto it, 2 along the arc so "
     "that distances from the tip are kept. Example: 2."},
    {"Enter Feed Beamwidth, Level (dB)",
     "The feed horn's pattern: its full beamwidth in degrees, above 0 and below 360, and how many dB down it is "
     "at the edges of that width. Example: 60 10."},
    {"Enter Receive Beamwidth, Level (dB)",
     "The receiving elements' pattern: its full beamwidth in degrees, above 0 and below 360, and how many dB down "
     "it is at the edges of that width. Example: 120 3."},
    {"Enter location of Feed Antenna (X,Y,Z)", "The position of the feed in the length unit. Example: 0 0 -20."},
    {"Enter Feed Pointing (Theta,Phi)",
     "The feed's pointing direction, theta from +Z and phi from +X in degrees. Example: 0 0."},
    {"Enter thickness from Receive to Array",
     "The distance from the receiving face to the radiating face in the length unit. Example: 1."},

    // Confinement.
    {"Enter rectangle Xmin,Xmax,Ymin,Ymax",
     "The rectangle the elements must lie in: its X and then its Y limits, in the length unit; the batch's ranges "
     "are shown above. Example: -10 10 -5 5."},
    {"Enter Polygon file",
     "The file of the polygon: line 1 the number of vertices (3 to 36), then one line per vertex with its X and Y "
     "in the length unit. Example: outline.txt."},
    {"Enter scale factor",
     "The factor by which the polygon is enlarged before the elements are tested, 1 for its size in the file. "
     "Example: 1."},
    {"Enter file with table of X and Y",
     "The table file of the boundary: one row of numbers per line, X and Y in inches in the columns named next. "
     "The table is in inches whatever the file's length unit; the shift and element size asked next are in the "
     "length unit. Example: cut.tab."},
    {"Enter columns with X, Y data", "The columns of the table holding X and Y, 1 to 20. Example: 1 2."},
    {"Enter X-axis shift, Y boundary increase",
     "A shift of the table's X values and a raise of its Y values, in the length unit. The table itself is in "
     "inches. Example: 0 0."},
    {"Enter size of array element X,Y",
     "The size of an element along X and Y in the length unit: an element is removed once it reaches over the "
     "curve; 0 0 tests its centre alone. The table of the curve is in inches, the size in the length unit. "
     "Example: 0 0."},
    {"Remove elements: +1 above, -1 below spline curve",
     "Which side of the curve goes: +1 the elements above it, -1 those below. Example: 1."},

    // Amplitude post-processing.
    {"Enter 1 uniform (dB), 2 Distr. from file",
     "The levels the amplitudes are snapped to: 1 equally spaced levels between a minimum and a maximum, 2 the "
     "levels of a file; the batch's range is shown above. Always typed at the keyboard. Example: 1."},
    {"Enter number of levels", "How many equally spaced levels, 1 to 999. Example: 8."},
    {"Enter minimum, maximum", "The lowest and the highest level in dB. Example: -30 0."},
    {"Enter mode number (positive RHC)",
     "The spiral mode m: the phase falls by m times each element's azimuth; positive for right-hand circular. "
     "Example: 1."},
    {"Enter Twist of Array",
     "The twist in degrees: the elements at the largest distance from the rotation point turn by it, nearer ones "
     "less. Example: 10."},
    {"Enter Location of Rotation Point from Center (X,Y)",
     "The point about which the batch twists, X and Y in the length unit. Example: 0 0."},

    // The BSC command deck.
    {"Enter output listing file",
     "The name of the BSC command deck to write. Its positions are in inches whatever the file's length unit, and "
     "it holds no element's amplitude or phase. Example: array.bsc."},
    {"Enter interpolated receiver/source file",
     "The pattern file that every element's entry in the deck names. The deck carries no amplitude or phase of "
     "its own: every element's excitation is the one this file gives. Example: horn.paf."},
    {"Enter 3 rotation angles of array",
     "Three angles in degrees by which the whole array turns before it is written, about the axes asked next. "
     "Example: 0 0 0."},
    {"Enter rotation axes:",
     "The axis of each of the three rotations: 1 X, 2 Y, 3 Z. Example: 3 2 3."},
    {"Enter translation after rotation",
     "The shift of the array after the rotation, in the length unit. The deck's positions are written in inches. "
     "Example: 0 0 0."},
    {"Enter BSC version: 3 or 4",
     "The version of BSC the deck is written for: 3 names the pattern file with a type code, 4 in quotes. "
     "Example: 4."},
    {"-3 .paf RHC & LHC",
     "The type of the pattern file for BSC 3: 1 .adf complex, 2 .adf amplitude and phase, -1 .paf complex, "
     "-2 .paf amplitude and phase, -3 .paf right- and left-hand circular. Example: -1."},
    {"Enter step angle: start, increment, # (0 coupling)",
     "The step angles of the sources: the first angle and the increment in degrees and their number; a number of "
     "0 computes coupling instead. Example: 0 0 0."},
    {"Enter scan angle: start, increment, #",
     "The scan angles: the first angle and the increment in degrees and their number. Example: -30 5 13."},
    {"Enter contour type: 1 conic, 2 great circle",
     "How the steps run: 1 along a cone about the pointing direction, 2 along a great circle. Example: 1."},

    // The pattern summary (pa).
    {"Element pattern: 1 isotropic, 2 cos**Q",
     "The pattern of each element: 1 the same in every direction; 2 cos**Q of the angle from its pointing "
     "direction, nothing behind it. Example: 2."},
    {"Enter exponent Q of cos**Q (0 to 1000)",
     "The exponent Q of the element pattern cos**Q, 0 to 1000: 1 to 2 for a patch or open waveguide. "
     "Example: 1.5."},
    {"Steer the beam?",
     "yes to point the main beam in a direction by adding the phases that steer it (the file is not changed), "
     "no to take the excitations as they are. Example: n."},
    {"Enter steering direction: Theta, Phi",
     "The direction the beam is steered to: theta from +Z and phi from +X, in degrees. Example: 30 0."},
    {"Write the cuts to an SVG file?", "yes for a picture of the principal cuts in an SVG file. Example: n."},
    {"Enter SVG file name", "The SVG file the picture of the cuts goes to, made anew. Example: cuts.svg."},

    // Plots.
    {"Plot on Same Page?", "yes to draw this graph over the last one, no for a new page. Example: n."},
    {"Use same plot layout?", "yes to keep the axes and titles of the last graph, no to give new ones. Example: n."},
    {"Enter X axis: start,stop,label increment",
     "The X axis of the graph: its first and last value and the step between its labels; the start and stop must "
     "differ, the step not 0. The data's limits are shown above. Example: 0 10 2."},
    {"Enter Y axis: start,stop,label increment",
     "The Y axis of the graph: its first and last value and the step between its labels; the start and stop must "
     "differ, the step not 0. The data's limits are shown above. Example: 0 1 0.2."},
    {"Enter Plot File Name",
     "The HP-GL file the plot goes to, made anew; kaldo-view plot draws it as SVG. Example: rings.plt."},
    {"Enter X axis title", "The title under the X axis, up to 76 characters. Example: Radius (in.)."},
    {"Enter Y axis title", "The title beside the Y axis, up to 76 characters. Example: Integral."},
    {"Add Title?", "yes to add a title under the graph. Example: n."},
    {"Add Upper Title?", "yes to add a title above the graph. Example: n."},
    {"Enter Lower Title", "The title under the graph, up to 76 characters."},
    {"Enter Upper Title", "The title above the graph, up to 76 characters."},
    {"Enter upper title", "The title above the graph, up to 76 characters."},
    {"Change lower title?", "yes to give the title under the graph anew. Example: n."},
    {"Change or add upper title?", "yes to give the title above the graph anew. Example: n."},
    {"Enter # of steps between data, Plot Pattern",
     "Two whole numbers: how many points of the smooth curve are drawn between neighbouring data points (0 or "
     "more, 0 joins them by straight lines), and the line pattern, 1 or more: 1 solid, 2 and up dashed. "
     "Example: 0 1."},
    {"Enter Pen Number", "The plotter pen of the trace, 1 to 9. Example: 1."},
    {"Label trace?", "yes to write labels at the ends of the trace. Example: n."},
    {"Enter upper trace label", "The label at the upper end of the trace, up to 76 characters."},
    {"Enter lower trace label", "The label at the lower end of the trace, up to 76 characters."},
};

}  // namespace

// Picks the row with the longest prompt text contained in shownPrompt and returns its help, or
// null when no row fits. Containment, not equality, lets the shown question carry leading blanks,
// a length unit or other text around the key: " Enter Radius (in.)" still finds "Enter Radius".
// The comparison is exact in case, blanks and punctuation: "Enter Angle Increment" gives the text
// for an arc, "Enter angle increment" the one for a sphere. An empty shownPrompt gives null.
const char* promptHelp(std::string_view shownPrompt) {
  // Stays null until a row fits, so it also serves as the "nothing found" mark that the return
  // statement tests. Afterwards it points at a row of the table itself, which outlives the call.
  const PromptHelp* best = nullptr;
  // Length of the key that best points at. The two must change together, because the next rows are
  // measured against this number. Starting at 0 also means that a row with an empty prompt can
  // never be chosen: an empty text is found in every string, but its size 0 is not greater than 0.
  size_t bestLength = 0;
  // The whole table is searched, with no early exit at the first hit, because a later row may fit
  // better. For "Enter file with table of X and Y" the short key "Enter file" (10 characters)
  // matches near the top, and the full 32-character key comes only among the confinement
  // questions; stopping early would explain the wrong file. The loop variable must stay a
  // reference: best keeps its address, and the address of a per-round copy would dangle once the
  // round ends.
  for (const PromptHelp& h : TABLE) {
    // A view gives the key's length and a form that find accepts without copying any characters,
    // so going through all the rows for one question allocates no memory.
    const std::string_view p(h.prompt);
    // The longest key wins because short keys are contained in longer questions. "Enter Radius of
    // Cap" contains both "Enter Radius" (12 characters) and its own key (19), and the second is
    // the one meant. If such a question is reworded, say to "Enter Radius of Dome", the lookup
    // does not fail but falls back to the general "Enter Radius" text, so the mistake is easy to
    // miss. The comparison is strict: of two matching keys of equal length the earlier row stays,
    // and a repeated key further down is never returned. Testing the length first also spares the
    // search for keys that could not win.
    if (p.size() > bestLength && shownPrompt.find(p) != std::string_view::npos) {
      // Keeps the row rather than its text; a longer match further down simply replaces it.
      best = &h;
      // Raises the bar for the remaining rows, which makes the result independent of whether the
      // short or the long key comes first. "Enter spacing between elements in rings" (39
      // characters) stands above "Enter spacing between elements" (30). For the ring question the
      // first sets the length to 39, and the second, though also contained in the question, fails
      // 30 > 39. Without this line the sphere's text would replace the ring's.
      bestLength = p.size();
    }
  }
  // Null means that no key occurs in the question, so a caller has to test the result before using
  // it as text. The check on best is needed here because reading help through a null row would be
  // undefined. A returned pointer leads to constant data that lasts for the whole run: the caller
  // may keep it and must not free it.
  return best ? best->help : nullptr;
}

// Gives a read-only view of the same rows that promptHelp searches, in the order they are written,
// without copying them. The view stays valid for the whole run because the table has static
// storage, and its size comes from the array, so a new row appears here and in the lookup with no
// count to update. Passing a row's own prompt to promptHelp returns that row's help, unless the
// same prompt already stands in an earlier row: no longer key can be contained in it, and the
// first of equal keys wins.
std::span<const PromptHelp> promptHelpTable() { return TABLE; }

}  // namespace kaldo
