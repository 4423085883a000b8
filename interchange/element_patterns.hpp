#pragma once
// Element patterns from the files that field solvers and measurements give:
// the far field of one element in its own frame, E_theta and E_phi over a
// theta-phi grid, in one of four layouts (chosen by the file name's ending):
//
//   .csv  a header row naming the columns theta_deg, phi_deg and either
//         re_etheta, im_etheta, re_ephi, im_ephi or etheta_db, etheta_deg,
//         ephi_db, ephi_deg (magnitude 20 log10 |E| and phase), with an
//         optional freq_ghz; one row per sample, in any order.
//   .ffd  line 1 theta_start theta_stop n_theta, line 2 phi_start phi_stop
//         n_phi (degrees); optionally "Frequencies n", then per frequency
//         "Frequency f" (Hz); then one row re_Etheta im_Etheta re_Ephi im_Ephi
//         per sample, phi varying fastest.
//   .ffs  the version 3 text layout: "// Version", "// Data Type",
//         "// #Frequencies", "// Position" (metres), "// zAxis", "// xAxis",
//         then per frequency the radiated, accepted and stimulated power and
//         the frequency (Hz), and per frequency "// >> Total #phi samples,
//         total #theta samples" and rows phi theta re_Etheta im_Etheta
//         re_Ephi im_Ephi.
//   .ffe  "##File Type: Far Field", then blocks of "#Frequency" (Hz),
//         "#Coordinate System: Spherical", "#No. of Theta Samples", "#No. of
//         Phi Samples", "#No. of Header Lines", a quoted column-name line and
//         the rows; "**" starts a comment.
//
// Where a file holds several frequencies, the one nearest the element file's
// is taken.
#include <functional>
#include <string>
#include <vector>

#include "pattern/pattern.hpp"

namespace kaldo::interchange {

enum class PatternFormat { Csv, Ffd, Ffs, Ffe };

// The layout the file name's ending names; throws InputError for another ending.
PatternFormat patternFormatOf(const std::string& path);

// What one layout is called in messages: "CSV grid", ".ffd", ".ffs", ".ffe".
const char* patternFormatName(PatternFormat format);

struct ElementPatternFile {
  std::string name;  // the file as given
  PatternFormat format = PatternFormat::Csv;
  pattern::FieldTable table;
  std::vector<double> frequenciesGHz;  // every frequency the file holds, ascending; empty when it gives none
  double frequencyGHz = 0;             // the frequency taken (0 when the file gives none)
};

// The pattern in the text of a file in the given layout, at the frequency
// nearest wantedGHz (of two as near, the lower).  Throws InputError naming the
// file, the line and the fault.
ElementPatternFile parseElementPattern(const std::string& text, const std::string& name, PatternFormat format,
                                       double wantedGHz);

// The pattern of a file (read whole, at most 256 MiB), in the layout of its name.
ElementPatternFile readElementPattern(const std::string& path, double wantedGHz);

// Which pattern each element has, from a map table: a header row "element,
// file", then rows whose element is a number, a range "first-last" or
// "default" (every element no other row names), and whose file is an element
// pattern file (relative to the map's folder).
struct ElementPatternMap {
  std::vector<ElementPatternFile> files;
  std::vector<int> fileOf;  // per element, n - 1: its index in files, or -1 for the default of --element
};

// The map in the text of the table `name` (files opened relative to folder),
// for elementCount elements.  Without a default row every element must be
// named unless the elements have a default pattern of their own
// (haveDefault).  Throws InputError naming the line and the fault.
ElementPatternMap parseElementPatternMap(const std::string& text, const std::string& name, const std::string& folder,
                                         int elementCount, double wantedGHz, bool haveDefault);

// The map in the text of the table `name`, each file named in it (once, as it
// is written there) read by open.
using PatternOpener = std::function<ElementPatternFile(const std::string& file)>;
ElementPatternMap parseElementPatternMap(const std::string& text, const std::string& name, int elementCount,
                                         bool haveDefault, const PatternOpener& open);

// The map of a table file.
ElementPatternMap readElementPatternMap(const std::string& path, int elementCount, double wantedGHz, bool haveDefault);

}  // namespace kaldo::interchange
