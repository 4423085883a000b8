// Element pattern files: the four layouts read into samples, the frequency
// chosen, and the samples laid out on the engine's table.
#include "interchange/element_patterns.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

#include "interchange/files.hpp"
#include "interchange/pattern_grid.hpp"

namespace kaldo::interchange {

using pattern::Complex;
using pattern::Vec3d;

namespace {

// The cap is 256 MiB (256 shifted left by 20 bits); readElementPattern hands it to readInputFile
// as the size limit.
constexpr std::uintmax_t kMaxPatternFileBytes = std::uintmax_t{256} << 20;
constexpr double kLightSpeed = 299792458.0;  // metres per second

[[noreturn]] void fault(const std::string& file, long line, const std::string& why) {
  throw InputError{file + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + why};
}

// Returns a view into the caller's characters, so the result must not outlive them. The cast to
// unsigned char is needed because isspace is undefined for a negative char, which a byte above 127
// can be.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Works byte by byte, which is enough for the ASCII keywords, column names and file endings it is
// compared with.
std::string lowered(std::string_view s) {
  std::string o(s);
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

// The text without spaces, in lower case: how headings and column names are compared.
std::string squeezed(std::string_view s) {
  std::string o;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) o += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

// At most 40 characters of the file's text go into a message, with dots to mark a cut, so that a
// very long cell does not swamp it.
std::string quotedText(std::string_view s) {
  std::string o(s.substr(0, 40));
  return "'" + o + (s.size() > 40 ? "...'" : "'");
}

// Six significant digits are for messages only; frequencies are compared as the doubles
// themselves.
std::string frequencyText(double ghz) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6g GHz", ghz);
  return b;
}

// A finite number in C form (a leading + allowed); false for anything else.
bool toNumber(std::string_view s, double& v) {
  // from_chars does not take a leading plus sign, so it is removed first; a lone "+" then leaves
  // an empty text and is refused.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be consumed, so "1.5x" fails. from_chars also reads "inf" and "nan", which
  // is why the finiteness test is needed. The decimal mark is a point whatever the locale.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// The lines of a text, numbered from 1, without their line ends.
struct Line {
  std::string_view text;
  long number;
};
// The returned views point into the given text, which must stay alive and unchanged while the
// lines are in use. Blank lines are returned and counted too, so the numbers match those of an
// editor; a line end at the very end of the text adds no further line.
std::vector<Line> linesOf(const std::string& text) {
  std::vector<Line> out;
  std::size_t at = 0;
  long n = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view l(text.data() + at, end - at);
    // Removes what is left of a CR LF line end, so that both kinds of line end read alike.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.push_back({l, ++n});
    at = end + 1;
  }
  return out;
}

// The words of a line, split at white space (and at commas too when asked).
std::vector<std::string_view> wordsOf(std::string_view s, bool commas = false) {
  // Runs of separators count as one, so with commas on, "1, 2,,3" gives three words and not an
  // empty one between them. Leading and trailing separators give no words either.
  std::vector<std::string_view> w;
  std::size_t i = 0;
  auto sep = [&](char c) { return std::isspace(static_cast<unsigned char>(c)) || (commas && c == ','); };
  while (i < s.size()) {
    while (i < s.size() && sep(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !sep(s[i])) ++i;
    if (i > start) w.push_back(s.substr(start, i - start));
  }
  return w;
}

// The numbers of a line, exactly `count` of them (what names them in the message).
std::vector<double> numbersOf(const std::string& file, const Line& l, std::size_t count, const std::string& what,
                              bool commas = false) {
  // The count is checked before any conversion, so a row that is too short or too long is reported
  // as such and not as a bad number, and the loop below cannot index past the words.
  const auto words = wordsOf(l.text, commas);
  if (words.size() != count)
    fault(file, l.number, "expected " + std::to_string(count) + " numbers (" + what + "), found " +
                              std::to_string(words.size()));
  std::vector<double> v(count);
  for (std::size_t i = 0; i < count; ++i)
    if (!toNumber(words[i], v[i])) fault(file, l.number, quotedText(words[i]) + " is not a number");
  return v;
}

// A count given by a file: a whole number from 1 to the limit.
long wholeCount(const std::string& file, long line, double v, double limit, const std::string& what) {
  // The test is written as a negation so that a NaN fails it as well. The limit also keeps the
  // cast to long in range: 37 passes, 0 and 37.5 do not.
  if (!(v >= 1 && v <= limit && v == std::floor(v)))
    fault(file, line, what + " must be a whole number from 1 to " + std::to_string(static_cast<long>(limit)));
  return static_cast<long>(v);
}

// The blocks of one frequency each: the samples of the block nearest the
// wanted frequency are kept, the others only checked.
struct FrequencyChoice {
  // For each block the calls run begin, add for every sample, then end. A block replaces the kept
  // one only at end, after the reader has checked its row count.
  explicit FrequencyChoice(double wanted) : wantedGHz(wanted) {}
  double wantedGHz;
  // Holds the frequency of each block that gave one, kept or not, in file order until finish sorts
  // them.
  std::vector<double> seen;  // GHz
  // NaN has two meanings here: no block has been kept yet, or the kept block came without a
  // frequency. In both cases the next block that has a frequency is taken.
  double keptGHz = std::numeric_limits<double>::quiet_NaN();
  std::vector<PatternSample> kept;
  PatternFrame keptFrame;
  std::vector<PatternSample> pending;
  // Decided once in begin; while it is false, add drops the samples, so at most the kept block and
  // one candidate are in memory.
  bool pendingKept = false;
  double pendingGHz = 0;
  PatternFrame pendingFrame;

  // A new block at ghz (NaN when the file gives none): whether its samples are kept.
  void begin(double ghz, const PatternFrame& frame) {
    pending.clear();
    pendingGHz = ghz;
    pendingFrame = frame;
    // A block without a frequency has no distance to compare, so it is taken as it is and leaves
    // no entry in the list of frequencies.
    if (std::isnan(ghz)) {
      pendingKept = true;
      return;
    }
    seen.push_back(ghz);
    const double d = std::fabs(ghz - wantedGHz), best = std::fabs(keptGHz - wantedGHz);
    // The nearest frequency wins and a tie goes to the lower one: with 10 GHz wanted and 11 kept,
    // a block at 9 is just as far away and replaces it. A block that repeats the kept frequency
    // does not, so the first of equals stays. The NaN test comes first because every comparison
    // with a NaN distance is false.
    pendingKept = std::isnan(keptGHz) || d < best || (d == best && ghz < keptGHz);
  }
  void add(const PatternSample& s) {
    if (pendingKept) pending.push_back(s);
  }
  void end() {
    if (!pendingKept) return;
    kept = std::move(pending);
    keptGHz = pendingGHz;
    keptFrame = pendingFrame;
    // The standard leaves a moved-from vector in an unspecified state, so it is cleared
    // explicitly.
    pending.clear();
    pendingKept = false;
  }
};

// The common last step of the four readers: turns the kept samples into the field table and
// records which frequency was taken out of which ones. The caller must have ended its last block,
// since pending samples are not looked at.
ElementPatternFile finish(FrequencyChoice& choice, const std::string& name, PatternFormat format) {
  ElementPatternFile f;
  f.name = name;
  f.format = format;
  // Reached, for example, by a CSV file with a header and no rows.
  if (choice.kept.empty()) fault(name, 0, "the file holds no samples of the field");
  f.table = buildFieldTable(choice.kept, name, choice.keptFrame);
  std::sort(choice.seen.begin(), choice.seen.end());
  f.frequenciesGHz = choice.seen;
  // A frequency of 0 tells the caller that the file gave none; real ones are above 0 because each
  // reader refuses the others.
  f.frequencyGHz = std::isnan(choice.keptGHz) ? 0 : choice.keptGHz;
  return f;
}

// The phase radians of an origin given in metres, at a frequency in GHz.
Vec3d originPhase(const std::string& file, long line, const Vec3d& metres, double ghz) {
  // An origin at the element has no phase to correct, so it needs no frequency. This test must
  // come before the one on the frequency.
  if (metres.x == 0 && metres.y == 0 && metres.z == 0) return {};
  if (!(ghz > 0)) fault(file, line, "the pattern's origin is away from the element, and no frequency gives its phase");
  // The wavenumber in radians per metre, with GHz turned into Hz. At 10 GHz it is about 209.6, so
  // an origin 0.01 m along x gives a phase of about 2.1 radians.
  const double k = 2 * pattern::PI * ghz * 1e9 / kLightSpeed;
  return {k * metres.x, k * metres.y, k * metres.z};
}

// The grid frame of a file's z and x axes (y completing the right-handed frame).
void frameFromAxes(const std::string& file, long line, Vec3d z, Vec3d x, PatternFrame& frame) {
  // The axes may come in any length; they are normalised here, and the lengths are tested first to
  // avoid a division by zero.
  const double nz = std::sqrt(pattern::dot(z, z)), nx = std::sqrt(pattern::dot(x, x));
  if (!(nz > 0) || !(nx > 0)) fault(file, line, "an axis of the pattern's frame is the zero vector");
  z = {z.x / nz, z.y / nz, z.z / nz};
  x = {x.x / nx, x.y / nx, x.z / nx};
  // Both vectors have unit length by now, so the dot product is the cosine of their angle, and
  // 1e-3 allows about 0.06 degrees off a right angle for rounded file values.
  if (std::fabs(pattern::dot(z, x)) > 1e-3) fault(file, line, "the pattern's x and z axes are not at right angles");
  // This is z cross x, in that order: z = (0, 0, 1) and x = (1, 0, 0) give y = (0, 1, 0). Swapping
  // the two would mirror the frame.
  const Vec3d y{z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
  frame.axes[0] = x;
  frame.axes[1] = y;
  frame.axes[2] = z;
}

// The cells of a CSV line, trimmed, a cell in double quotes without them.
std::vector<std::string_view> csvCells(std::string_view line) {
  // Empty cells count, so "a,,b" has three cells and "a,b," has three with the last one empty. At
  // least one cell is always returned, even for an empty line.
  std::vector<std::string_view> c;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    std::string_view cell = trimmed(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // Spaces are trimmed outside the quotes first, so that the quotes are found, and then inside
    // them. The size test keeps a cell of one lone quote from counting as a quoted pair.
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') cell = trimmed(cell.substr(1, cell.size() - 2));
    c.push_back(cell);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return c;
}

// ---- the CSV grid --------------------------------------------------------------

ElementPatternFile readCsvPattern(const std::string& text, const std::string& name, double wantedGHz) {
  // The header fixes which column holds what, in any order. The rows are then read twice: once to
  // check their width and collect the frequencies, and once to take the samples of the chosen
  // frequency. The text must outlive both passes, since lines and cells are views into it.
  const auto lines = linesOf(text);
  // Header cells are put in lower case before they are looked up, so the names in this list must
  // be in lower case.
  const std::vector<std::string> known = {"theta_deg", "phi_deg",    "re_etheta", "im_etheta", "re_ephi",
                                          "im_ephi",   "etheta_db",  "etheta_deg", "ephi_db",  "ephi_deg",
                                          "freq_ghz"};
  std::map<std::string, std::size_t> column;
  std::size_t width = 0;
  std::size_t first = 0;
  // Blank lines and lines that start with # are passed over before the header as well as between
  // the rows.
  auto skip = [](std::string_view l) {
    const auto t = trimmed(l);
    return t.empty() || t.front() == '#';
  };
  for (; first < lines.size(); ++first) {
    if (skip(lines[first].text)) continue;
    const auto cells = csvCells(lines[first].text);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const std::string n = lowered(cells[i]);
      if (std::find(known.begin(), known.end(), n) == known.end()) {
        std::string list;
        for (const auto& k : known) list += (list.empty() ? "" : ", ") + k;
        fault(name, lines[first].number, "unknown column " + quotedText(cells[i]) + " (the columns are " + list + ")");
      }
      if (column.count(n)) fault(name, lines[first].number, "the column '" + n + "' is given twice");
      column[n] = i;
    }
    width = cells.size();
    // Moves past the header before leaving the loop, so that first is the index of the first line
    // after it. The header is therefore at first - 1.
    ++first;
    break;
  }
  // A header that was read has at least one cell, so a width of 0 can only mean that every line
  // was blank or a comment.
  if (width == 0) fault(name, 0, "no header row: the first row must name the columns");
  const long headerLine = lines[first - 1].number;
  for (const char* need : {"theta_deg", "phi_deg"})
    if (!column.count(need)) fault(name, headerLine, std::string("the column ") + need + " is missing");
  // One column of a kind is enough to settle the form of the field; all four columns of that form
  // are then required below. So re_etheta alone is reported as a missing im_etheta.
  const bool reIm = column.count("re_etheta") || column.count("im_etheta") || column.count("re_ephi") || column.count("im_ephi");
  const bool dbDeg = column.count("etheta_db") || column.count("etheta_deg") || column.count("ephi_db") || column.count("ephi_deg");
  if (reIm && dbDeg) fault(name, headerLine, "the field is given both as re/im and as dB/degrees: give one of them");
  if (!reIm && !dbDeg)
    fault(name, headerLine, "no field columns: give re_etheta, im_etheta, re_ephi, im_ephi or etheta_db, etheta_deg, ephi_db, ephi_deg");
  const std::vector<std::string> parts = reIm ? std::vector<std::string>{"re_etheta", "im_etheta", "re_ephi", "im_ephi"}
                                              : std::vector<std::string>{"etheta_db", "etheta_deg", "ephi_db", "ephi_deg"};
  for (const auto& p : parts)
    if (!column.count(p)) fault(name, headerLine, "the column " + p + " is missing");
  const bool withFrequency = column.count("freq_ghz") != 0;

  // Looks a cell up by column name. It relies on the row having as many cells as the header, which
  // the first pass has checked for every row, and on the column being present.
  auto cell = [&](const std::vector<std::string_view>& cells, const Line& l, const std::string& col, bool dbMagnitude) {
    const std::string_view c = cells[column.at(col)];
    double v;
    // A zero field has a magnitude of minus infinity in dB. toNumber refuses infinities, so this
    // one is let through for the two magnitude columns only; the power of ten below turns it into
    // an amplitude of 0.
    if (dbMagnitude && (lowered(c) == "-inf" || lowered(c) == "-infinity")) return -std::numeric_limits<double>::infinity();
    if (!toNumber(c, v))
      fault(name, l.number, "column " + std::to_string(column.at(col) + 1) + " (" + col + "): " + quotedText(c) +
                                " is not a number");
    return v;
  };
  // Pass 1: the frequencies, so that only the rows of the one taken are kept.
  FrequencyChoice choice(wantedGHz);
  // The distinct frequencies in order of first appearance. The rows of different frequencies may
  // be mixed, which is why the choice is made over the whole file before any sample is kept.
  std::vector<double> frequencies;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (skip(lines[i].text)) continue;
    const auto cells = csvCells(lines[i].text);
    if (cells.size() != width)
      fault(name, lines[i].number, "the row has " + std::to_string(cells.size()) + " cells, the header " + std::to_string(width));
    if (!withFrequency) continue;
    const double f = cell(cells, lines[i], "freq_ghz", false);
    // Also guarantees that the relative tolerance used below is a positive number.
    if (!(f > 0)) fault(name, lines[i].number, "the frequency must be above 0 GHz");
    bool listed = false;
    // Frequencies within one part in 1e9 count as the same, which is 10 Hz at 10 GHz, so that
    // values rounded differently do not split one grid in two.
    for (double g : frequencies) listed = listed || std::fabs(g - f) <= 1e-9 * f;
    if (!listed) frequencies.push_back(f);
  }
  double taken = std::numeric_limits<double>::quiet_NaN();
  for (double f : frequencies) {
    // The same rule as in FrequencyChoice::begin: the nearest, and the lower of two equally near.
    // Without a frequency column the list is empty and taken stays NaN.
    const double d = std::fabs(f - wantedGHz), best = std::fabs(taken - wantedGHz);
    if (std::isnan(taken) || d < best || (d == best && f < taken)) taken = f;
  }
  // The whole file is handed over as a single block, since the choice has been made already. No
  // block has been kept before it, so it is always accepted.
  choice.begin(taken, {});
  // begin has listed the taken frequency only; the full list replaces that, so that the result
  // names every frequency in the file.
  choice.seen = frequencies;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (skip(lines[i].text)) continue;
    const auto cells = csvCells(lines[i].text);
    const Line& l = lines[i];
    // Uses the tolerance of the first pass, so the rows that were counted as the taken frequency
    // are the ones kept. When there is no such column, every row belongs to the block.
    if (withFrequency && std::fabs(cell(cells, l, "freq_ghz", false) - taken) > 1e-9 * taken) continue;
    PatternSample s;
    s.line = l.number;
    s.thetaDeg = cell(cells, l, "theta_deg", false);
    s.phiDeg = cell(cells, l, "phi_deg", false);
    if (reIm) {
      s.eTheta = {cell(cells, l, "re_etheta", false), cell(cells, l, "im_etheta", false)};
      s.ePhi = {cell(cells, l, "re_ephi", false), cell(cells, l, "im_ephi", false)};
    } else {
      const double dbT = cell(cells, l, "etheta_db", true), dbP = cell(cells, l, "ephi_db", true);
      // The limit stands for an amplitude of 1e30 and keeps the power of ten far from overflow.
      if (dbT > 600 || dbP > 600) fault(name, l.number, "a magnitude above 600 dB is not a field");
      // The dB values are field magnitudes, hence the division by 20: 20 dB is an amplitude of 10,
      // and -20 dB is 0.1. The phase goes from degrees to radians.
      s.eTheta = std::polar(std::pow(10.0, dbT / 20), cell(cells, l, "etheta_deg", false) * pattern::PI / 180);
      s.ePhi = std::polar(std::pow(10.0, dbP / 20), cell(cells, l, "ephi_deg", false) * pattern::PI / 180);
    }
    // Tested before the sample is added, so the block never grows past the limit.
    if (choice.pending.size() >= kMaxPatternSamples)
      fault(name, l.number, "more than " + std::to_string(kMaxPatternSamples) + " samples at one frequency");
    choice.add(s);
  }
  choice.end();
  return finish(choice, name, PatternFormat::Csv);
}

// ---- .ffd ------------------------------------------------------------------------

ElementPatternFile readFfdPattern(const std::string& text, const std::string& name, double wantedGHz) {
  // The two ranges come first, then an optional count of frequencies, then the blocks of rows. The
  // rows carry no angles, so their position within the block decides the direction. Blank lines
  // are dropped here and the rest keep their numbers, so the first two entries are the ranges even
  // when blank lines precede them.
  std::vector<Line> lines;
  for (const auto& l : linesOf(text))
    if (!trimmed(l.text).empty()) lines.push_back(l);
  if (lines.size() < 2) fault(name, 0, "too short: lines 1 and 2 give the theta and phi ranges");
  const auto th = numbersOf(name, lines[0], 3, "theta_start theta_stop n_theta");
  const auto ph = numbersOf(name, lines[1], 3, "phi_start phi_stop n_phi");
  const long nt = wholeCount(name, lines[0].number, th[2], 1e6, "n_theta");
  const long np = wholeCount(name, lines[1].number, ph[2], 1e6, "n_phi");
  // Each count may be up to a million, so the product is formed in double, where it is exact, and
  // compared with the limit before it becomes an array size.
  const double perBlock = static_cast<double>(nt) * static_cast<double>(np);
  if (perBlock > static_cast<double>(kMaxPatternSamples))
    fault(name, lines[1].number, "a grid of " + std::to_string(nt) + " by " + std::to_string(np) +
                                     " samples is larger than the " + std::to_string(kMaxPatternSamples) + " read");
  const std::size_t block = static_cast<std::size_t>(perBlock);
  // The stop angle belongs to the grid, so n samples have n - 1 steps: 0 to 180 with 181 samples
  // gives 1 degree. A single sample has a step of 0, which avoids a division by zero.
  const double dt = nt > 1 ? (th[1] - th[0]) / static_cast<double>(nt - 1) : 0;
  const double dp = np > 1 ? (ph[1] - ph[0]) / static_cast<double>(np - 1) : 0;
  FrequencyChoice choice(wantedGHz);
  // Stays at -1 when the file does not announce a number of frequencies; the counts of blocks are
  // then not compared.
  long announced = -1;
  std::size_t i = 2;
  if (i < lines.size()) {
    const auto w = wordsOf(lines[i].text);
    if (!w.empty() && lowered(w[0]) == "frequencies") {
      double n;
      if (w.size() != 2 || !toNumber(w[1], n)) fault(name, lines[i].number, "'Frequencies' takes the number of frequencies");
      announced = wholeCount(name, lines[i].number, n, 1e6, "the number of frequencies");
      ++i;
    }
  }
  long blocks = 0;
  bool open = false;
  std::size_t rows = 0;
  // Ends the open block after checking that its grid is full, and does nothing when none is open.
  // It runs before each new 'Frequency' line and once after the last row. Blocks that are not kept
  // are checked as well.
  auto close = [&](long line) {
    if (!open) return;
    if (rows != block)
      fault(name, line, "the block " + (std::isnan(choice.pendingGHz) ? std::string() : "at " + frequencyText(choice.pendingGHz) + " ") +
                            "has " + std::to_string(rows) + " rows; the grid of " + std::to_string(nt) + " thetas by " +
                            std::to_string(np) + " phis needs " + std::to_string(block));
    choice.end();
    open = false;
  };
  for (; i < lines.size(); ++i) {
    const Line& l = lines[i];
    const auto w = wordsOf(l.text);
    // Every line left in the list holds at least one word, because the blank ones were removed
    // above.
    if (lowered(w[0]) == "frequency") {
      close(l.number);
      double hz;
      if (w.size() != 2 || !toNumber(w[1], hz) || !(hz > 0))
        fault(name, l.number, "'Frequency' takes one frequency above 0, in Hz");
      ++blocks;
      if (announced >= 0 && blocks > announced)
        fault(name, l.number, "more frequency blocks than the " + std::to_string(announced) + " announced");
      // The file gives Hz and the choice works in GHz.
      choice.begin(hz / 1e9, {});
      open = true;
      rows = 0;
      continue;
    }
    // A row with no block open starts the one nameless block of a file without 'Frequency' lines.
    // NaN marks its missing frequency. If frequencies were announced, such a row is an error.
    if (!open) {
      if (announced >= 0 || blocks > 0) fault(name, l.number, "rows before the 'Frequency' line of their block");
      choice.begin(std::numeric_limits<double>::quiet_NaN(), {});
      open = true;
      rows = 0;
      ++blocks;
    }
    if (rows >= block)
      fault(name, l.number, "more rows than the grid of " + std::to_string(nt) + " thetas by " + std::to_string(np) +
                                " phis holds (" + std::to_string(block) + ")");
    const auto v = numbersOf(name, l, 4, "re_Etheta im_Etheta re_Ephi im_Ephi");
    PatternSample s;
    s.line = l.number;
    // Phi runs fastest: all phis of the first theta come first, then those of the second. With 361
    // phis, row 362 has theta index 1 and phi index 1. Dividing as whole numbers gives the theta
    // index and the remainder the phi index.
    s.thetaDeg = th[0] + static_cast<double>(rows / static_cast<std::size_t>(np)) * dt;
    s.phiDeg = ph[0] + static_cast<double>(rows % static_cast<std::size_t>(np)) * dp;
    s.eTheta = {v[0], v[1]};
    s.ePhi = {v[2], v[3]};
    choice.add(s);
    ++rows;
  }
  // The last block has no following line to end it. The list is not empty here, since fewer than
  // two lines were refused at the start.
  close(lines.back().number);
  // Too many blocks were refused as they came, so this catches too few.
  if (announced >= 0 && blocks != announced)
    fault(name, lines.back().number, std::to_string(announced) + " frequencies announced, " + std::to_string(blocks) + " given");
  return finish(choice, name, PatternFormat::Ffd);
}

// ---- .ffs --------------------------------------------------------------------------

ElementPatternFile readFfsPattern(const std::string& text, const std::string& name, double wantedGHz) {
  // Each value line is read according to the last "//" heading above it. The version, the data
  // type, the powers with the frequencies, and the frame must come before the sample blocks that
  // use them, because a block is set up as soon as its sample counts are read.
  const auto lines = linesOf(text);
  std::string heading;  // the current "//" heading, squeezed
  long headingLine = 0;
  bool version = false, farfield = false;
  long frequencyCount = -1;
  // Without their headings the pattern sits at the element with its axes along the element's own.
  Vec3d position, zAxis{0, 0, 1}, xAxis{1, 0, 0};
  long frameLine = 0;
  std::vector<double> powerValues;  // radiated, accepted, stimulated, frequency, per frequency
  // Counts the value lines since the last heading, so that headings that take a single line can
  // refuse a second one.
  std::size_t valuesInHeading = 0;
  FrequencyChoice choice(wantedGHz);
  long blocks = 0;
  bool open = false;
  std::size_t rows = 0, expected = 0;
  // Checks the row count of the open block before it is handed over; without an open block it does
  // nothing.
  auto close = [&](long line) {
    if (!open) return;
    if (rows != expected)
      fault(name, line, "the block of frequency " + std::to_string(blocks) + " has " + std::to_string(rows) +
                            " rows; its sample counts need " + std::to_string(expected));
    choice.end();
    open = false;
  };
  auto vec = [&](const Line& l) {
    const auto v = numbersOf(name, l, 3, "x y z");
    return Vec3d{v[0], v[1], v[2]};
  };
  for (const auto& l : lines) {
    const std::string_view t = trimmed(l.text);
    if (t.empty()) continue;
    if (t.rfind("//", 0) == 0) {
      // Without spaces and in lower case, "// >> Phi, Theta" becomes ">>phi,theta". The
      // comparisons below look at the beginning only, so further text in a heading, such as units,
      // does not matter.
      heading = squeezed(t.substr(2));
      headingLine = l.number;
      valuesInHeading = 0;
      // The finished block must be checked here, before the next sample counts overwrite what it
      // was expected to hold.
      if (heading.rfind(">>totalnumberofphisamples", 0) == 0 || heading.rfind(">>total#phisamples", 0) == 0) close(l.number);
      continue;
    }
    const std::size_t nth = valuesInHeading++;
    if (heading.rfind("version", 0) == 0) {
      double v;
      if (nth > 0 || !toNumber(wordsOf(t)[0], v)) fault(name, l.number, "the version is one number");
      // Any number from 3 up to but not including 4 is accepted, so 3.0 and 3.1 both pass.
      if (!(v >= 3 && v < 4))
        fault(name, l.number, "version " + std::string(wordsOf(t)[0]) + ": only the version 3 layout is read");
      version = true;
    } else if (heading.rfind("datatype", 0) == 0) {
      if (squeezed(t) != "farfield") fault(name, l.number, "the data type is " + quotedText(t) + ": only Farfield is read");
      farfield = true;
    } else if (heading.rfind("#frequencies", 0) == 0) {
      double n;
      if (nth > 0 || !toNumber(t, n)) fault(name, l.number, "the number of frequencies is one number");
      frequencyCount = wholeCount(name, l.number, n, 1e6, "the number of frequencies");
    } else if (heading.rfind("position", 0) == 0) {
      position = vec(l);
      frameLine = l.number;
    } else if (heading.rfind("zaxis", 0) == 0) {
      zAxis = vec(l);
      frameLine = l.number;
    } else if (heading.rfind("xaxis", 0) == 0) {
      xAxis = vec(l);
      frameLine = l.number;
    } else if (heading.rfind("radiated/accepted/stimulatedpower", 0) == 0) {
      double v;
      const auto w = wordsOf(t);
      if (w.size() != 1 || !toNumber(w[0], v)) fault(name, l.number, "a power or a frequency is one number a line");
      powerValues.push_back(v);
      // The values come in groups of four with the frequency last, so the 4th, 8th and so on must
      // be above 0. The powers themselves are counted but not used.
      if (powerValues.size() % 4 == 0 && !(v > 0)) fault(name, l.number, "the frequency must be above 0 Hz");
    } else if (heading.rfind(">>totalnumberofphisamples", 0) == 0 || heading.rfind(">>total#phisamples", 0) == 0) {
      if (!version) fault(name, l.number, "no '// Version' block before the samples");
      if (!farfield) fault(name, l.number, "no '// Data Type' Farfield block before the samples");
      if (nth > 0) fault(name, l.number, "the sample counts are one line: phi samples, theta samples");
      const auto v = numbersOf(name, l, 2, "phi samples, theta samples");
      const long np = wholeCount(name, l.number, v[0], 1e6, "the number of phi samples");
      const long nt = wholeCount(name, l.number, v[1], 1e6, "the number of theta samples");
      if (static_cast<double>(np) * static_cast<double>(nt) > static_cast<double>(kMaxPatternSamples))
        fault(name, l.number, "more than " + std::to_string(kMaxPatternSamples) + " samples at one frequency");
      expected = static_cast<std::size_t>(np) * static_cast<std::size_t>(nt);
      ++blocks;
      if (frequencyCount >= 0 && blocks > frequencyCount)
        fault(name, l.number, "more sample blocks than the " + std::to_string(frequencyCount) + " frequencies");
      // The frequency of block n is value 4n - 1 counted from 0: index 3 for the first block and
      // index 7 for the second.
      const std::size_t at = static_cast<std::size_t>(blocks - 1) * 4 + 3;
      if (at >= powerValues.size())
        fault(name, l.number, "sample block " + std::to_string(blocks) + " has no frequency in the power block");
      const double ghz = powerValues[at] / 1e9;
      PatternFrame frame;
      // Every block gets its own frame, since the phase of the origin depends on the frequency
      // even when the axes stay the same.
      frameFromAxes(name, frameLine, zAxis, xAxis, frame);
      frame.origin = originPhase(name, frameLine, position, ghz);
      choice.begin(ghz, frame);
      open = true;
      rows = 0;
    } else if (heading.rfind(">>phi,theta", 0) == 0) {
      if (!open) fault(name, l.number, "rows before the sample counts of their block");
      if (rows >= expected) fault(name, l.number, "more rows than the block's " + std::to_string(expected) + " samples");
      const auto v = numbersOf(name, l, 6, "phi theta re_Etheta im_Etheta re_Ephi im_Ephi");
      PatternSample s;
      s.line = l.number;
      // The angles are in the row itself, phi before theta, so the order of the rows does not
      // matter to this reader.
      s.phiDeg = v[0];
      s.thetaDeg = v[1];
      s.eTheta = {v[2], v[3]};
      s.ePhi = {v[4], v[5]};
      choice.add(s);
      ++rows;
    } else {
      fault(name, l.number, "a value under " + (headingLine ? "the heading on line " + std::to_string(headingLine) + ", which is not one of the layout's"
                                                            : std::string("no heading")));
    }
  }
  // Tested first among the closing checks, so that a file of another kind gets this message and
  // not one about missing samples.
  if (!version) fault(name, 0, "no '// Version' block: not a farfield source file");
  close(lines.empty() ? 0 : lines.back().number);
  if (blocks == 0) fault(name, 0, "no '// >> Total #phi samples, total #theta samples' block: the file holds no samples");
  if (frequencyCount >= 0 && blocks != frequencyCount)
    fault(name, 0, std::to_string(frequencyCount) + " frequencies announced, " + std::to_string(blocks) + " sample blocks given");
  // The values must match the blocks exactly, since block and frequency are paired by position
  // alone.
  if (powerValues.size() != static_cast<std::size_t>(blocks) * 4)
    fault(name, 0, "the power block holds " + std::to_string(powerValues.size()) + " values; " + std::to_string(blocks) +
                       " frequencies need 4 each (radiated, accepted, stimulated power, frequency)");
  return finish(choice, name, PatternFormat::Ffs);
}

// ---- .ffe --------------------------------------------------------------------------

ElementPatternFile readFfePattern(const std::string& text, const std::string& name, double wantedGHz) {
  // A block is a run of '#' lines followed by rows of numbers. The '#' lines only gather values;
  // the first row checks that they are complete and opens the block, and the next '#' line after
  // the rows closes it.
  const auto lines = linesOf(text);
  bool farField = false;
  // The keys of the block being read.
  double hz = std::numeric_limits<double>::quiet_NaN();
  // The value -1 marks a count the block has not given. headerLines is the number of column-name
  // lines still to come, and keyLine is the last key line, for messages that concern the block as
  // a whole.
  long nt = -1, np = -1, headerLines = 0, keyLine = 0;
  Vec3d origin, uVector{1, 0, 0}, vVector{0, 1, 0};
  std::vector<std::string> columns;
  FrequencyChoice choice(wantedGHz);
  bool open = false;
  std::size_t rows = 0, expected = 0;
  // Where each needed column stands in a row, in the order theta, phi, then the real and imaginary
  // parts of Etheta and Ephi.
  int ci[6] = {0, 0, 0, 0, 0, 0};
  // Besides ending the block, it sets the keys back to their starting values, so that no block
  // silently takes over the frequency, counts, columns or frame of the one before. The message
  // needs hz and the counts, so they are reset last.
  auto close = [&](long line) {
    if (!open) return;
    if (rows != expected)
      fault(name, line, "the block at " + frequencyText(hz / 1e9) + " has " + std::to_string(rows) + " rows; " +
                            std::to_string(nt) + " thetas by " + std::to_string(np) + " phis need " + std::to_string(expected));
    choice.end();
    open = false;
    hz = std::numeric_limits<double>::quiet_NaN();
    nt = np = -1;
    columns.clear();
    origin = {};
    uVector = {1, 0, 0};
    vVector = {0, 1, 0};
  };
  // Brackets and commas become spaces, so "(0, 0, 1)" and "0 0 1" read alike. The words are views
  // into the local copy, which lives until the numbers have been taken.
  auto point = [&](const Line& l, std::string_view v) {
    std::string s(v);
    for (char& c : s)
      if (c == '(' || c == ')' || c == ',') c = ' ';
    const auto w = wordsOf(s);
    Vec3d p;
    double* parts[3] = {&p.x, &p.y, &p.z};
    if (w.size() != 3) fault(name, l.number, "a point is (x, y, z)");
    for (int k = 0; k < 3; ++k)
      if (!toNumber(w[static_cast<std::size_t>(k)], *parts[k])) fault(name, l.number, quotedText(w[static_cast<std::size_t>(k)]) + " is not a number");
    return p;
  };
  for (const auto& l : lines) {
    const std::string_view t = trimmed(l.text);
    if (t.empty() || t.rfind("**", 0) == 0) continue;
    // Must be tested before the single '#', which these lines also begin with.
    if (t.rfind("##", 0) == 0) {
      const std::size_t colon = t.find(':');
      if (colon != std::string_view::npos && squeezed(t.substr(2, colon - 2)) == "filetype") {
        if (squeezed(t.substr(colon + 1)) != "farfield")
          fault(name, l.number, "the file type is " + quotedText(trimmed(t.substr(colon + 1))) + ": only Far Field is read");
        farField = true;
      }
      continue;
    }
    if (t.front() == '#') {
      // While column-name lines are due, a '#' line is one of them and is not searched for a key.
      if (headerLines > 0) {
        // A column-name line: the quoted names of the last one are the columns.
        --headerLines;
        std::vector<std::string> names;
        for (std::size_t at = t.find('"'); at != std::string_view::npos; at = t.find('"', at + 1)) {
          const std::size_t end = t.find('"', at + 1);
          if (end == std::string_view::npos) fault(name, l.number, "a column name without its closing quote");
          names.push_back(squeezed(t.substr(at + 1, end - at - 1)));
          // Continues from the closing quote, so that the next search finds the opening quote of
          // the following name.
          at = end;
        }
        // Several header lines may be announced; the names of the earlier ones, such as units, are
        // read and dropped.
        if (headerLines == 0) {
          columns = names;
          const char* need[6] = {"theta", "phi", "re(etheta)", "im(etheta)", "re(ephi)", "im(ephi)"};
          for (int k = 0; k < 6; ++k) {
            const auto it = std::find(columns.begin(), columns.end(), need[k]);
            if (it == columns.end()) fault(name, l.number, std::string("no \"") + need[k] + "\" column among the quoted names");
            ci[k] = static_cast<int>(it - columns.begin());
          }
        }
        continue;
      }
      // The first key line after the rows ends the block, and must do so before its own value is
      // stored, because close resets the keys. For the key lines that follow it has no effect.
      close(l.number);
      const std::size_t colon = t.find(':');
      if (colon == std::string_view::npos) fault(name, l.number, "a '#' line is 'Key: value'");
      const std::string key = squeezed(t.substr(1, colon - 1));
      const std::string_view value = trimmed(t.substr(colon + 1));
      keyLine = l.number;
      double v = 0;
      // Not every key has a numeric value, so a failure is noted here and only reported by the
      // keys that need a number. Keys not listed below are passed over.
      const bool number = toNumber(value, v);
      if (key == "frequency") {
        if (!number || !(v > 0)) fault(name, l.number, "the frequency is one number above 0, in Hz");
        hz = v;
      } else if (key == "coordinatesystem") {
        if (squeezed(value) != "spherical")
          fault(name, l.number, "the coordinate system is " + quotedText(value) + ": only Spherical is read");
      } else if (key == "no.ofthetasamples") {
        if (!number) fault(name, l.number, quotedText(value) + " is not a number");
        nt = wholeCount(name, l.number, v, 1e6, "the number of theta samples");
      } else if (key == "no.ofphisamples") {
        if (!number) fault(name, l.number, quotedText(value) + " is not a number");
        np = wholeCount(name, l.number, v, 1e6, "the number of phi samples");
      } else if (key == "no.ofheaderlines") {
        if (!number) fault(name, l.number, quotedText(value) + " is not a number");
        headerLines = wholeCount(name, l.number, v, 100, "the number of header lines");
      } else if (key == "origin") {
        origin = point(l, value);
      } else if (key == "u-vector" || key == "uvector") {
        uVector = point(l, value);
      } else if (key == "v-vector" || key == "vvector") {
        vVector = point(l, value);
      }
      continue;
    }
    // A row of numbers.
    if (!farField) fault(name, l.number, "no '##File Type: Far Field' line before the samples");
    // The first row of a block: every '#' line of its head has been read by now, in whatever order
    // they came, so the set can be checked and the frame built.
    if (!open) {
      if (std::isnan(hz)) fault(name, l.number, "the block has no '#Frequency' line");
      if (nt < 0 || np < 0) fault(name, l.number, "the block does not give its numbers of theta and phi samples");
      if (columns.empty()) fault(name, l.number, "the block has no quoted column-name line");
      if (static_cast<double>(nt) * static_cast<double>(np) > static_cast<double>(kMaxPatternSamples))
        fault(name, keyLine, "more than " + std::to_string(kMaxPatternSamples) + " samples at one frequency");
      expected = static_cast<std::size_t>(nt) * static_cast<std::size_t>(np);
      // The frame: U and V are points on the x and y axes relative to the origin.
      const Vec3d z{uVector.y * vVector.z - uVector.z * vVector.y, uVector.z * vVector.x - uVector.x * vVector.z,
                    uVector.x * vVector.y - uVector.y * vVector.x};
      PatternFrame frame;
      // z is U cross V and y is formed again from z and x, so V need not be at a right angle to U:
      // U = (1, 0, 0) with V = (0.5, 1, 0) gives the plain axes. Parallel U and V make z the zero
      // vector, which is refused.
      frameFromAxes(name, keyLine, z, uVector, frame);
      frame.origin = originPhase(name, keyLine, origin, hz / 1e9);
      choice.begin(hz / 1e9, frame);
      open = true;
      rows = 0;
    }
    if (rows >= expected) fault(name, l.number, "more rows than the block's " + std::to_string(expected) + " samples");
    // A row must have a number for every named column. Columns beyond the six needed are allowed,
    // and are checked but not used.
    const auto v = numbersOf(name, l, columns.size(), std::to_string(columns.size()) + " columns");
    PatternSample s;
    s.line = l.number;
    s.thetaDeg = v[static_cast<std::size_t>(ci[0])];
    s.phiDeg = v[static_cast<std::size_t>(ci[1])];
    s.eTheta = {v[static_cast<std::size_t>(ci[2])], v[static_cast<std::size_t>(ci[3])]};
    s.ePhi = {v[static_cast<std::size_t>(ci[4])], v[static_cast<std::size_t>(ci[5])]};
    choice.add(s);
    ++rows;
  }
  if (!farField) fault(name, 0, "no '##File Type: Far Field' line: not a far-field file");
  close(lines.empty() ? 0 : lines.back().number);
  return finish(choice, name, PatternFormat::Ffe);
}

// Keeps the slash, so that a file name can be appended directly: "maps/a.csv" gives "maps/", and
// "a.csv" gives an empty text.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// Goes by the ending of the name alone, in any case of letters; the contents are not looked at.
PatternFormat patternFormatOf(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  // A slash after the last dot means the dot belongs to a folder, as in "run.2/pattern", and the
  // name has no ending.
  const std::string ext = dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : lowered(path.substr(dot));
  if (ext == ".csv") return PatternFormat::Csv;
  if (ext == ".ffd") return PatternFormat::Ffd;
  if (ext == ".ffs") return PatternFormat::Ffs;
  if (ext == ".ffe") return PatternFormat::Ffe;
  throw InputError{path + ": not an element pattern file: its name must end in .csv, .ffd, .ffs or .ffe"};
}

const char* patternFormatName(PatternFormat format) {
  switch (format) {
    case PatternFormat::Csv: return "CSV grid";
    case PatternFormat::Ffd: return ".ffd";
    case PatternFormat::Ffs: return ".ffs";
    case PatternFormat::Ffe: return ".ffe";
  }
  // Only a value that matches none of the four cases gets here.
  return "";
}

// The name serves only to begin the messages, so text from any source can be read this way.
ElementPatternFile parseElementPattern(const std::string& text, const std::string& name, PatternFormat format,
                                       double wantedGHz) {
  switch (format) {
    case PatternFormat::Csv: return readCsvPattern(text, name, wantedGHz);
    case PatternFormat::Ffd: return readFfdPattern(text, name, wantedGHz);
    case PatternFormat::Ffs: return readFfsPattern(text, name, wantedGHz);
    case PatternFormat::Ffe: return readFfePattern(text, name, wantedGHz);
  }
  return {};
}

ElementPatternFile readElementPattern(const std::string& path, double wantedGHz) {
  // The format is settled before the file is read, so a wrong ending is reported without reading
  // up to 256 MiB.
  const PatternFormat format = patternFormatOf(path);
  return parseElementPattern(readInputFile(path, kMaxPatternFileBytes, "an element pattern file"), path, format, wantedGHz);
}

// Reads the rows into one file index per element. The files are obtained through the given opener,
// so this function itself does not depend on paths or on the wanted frequency. What remains
// unnamed at the end is filled from the default row, or else marked for the caller's default
// pattern.
ElementPatternMap parseElementPatternMap(const std::string& text, const std::string& name, int elementCount,
                                         bool haveDefault, const PatternOpener& open) {
  ElementPatternMap map;
  // Entry k belongs to element k + 1. In the result an entry is an index into files, or -1 for the
  // caller's default; -2 does not survive the last loop.
  map.fileOf.assign(static_cast<std::size_t>(std::max(0, elementCount)), -2);  // -2: not named yet
  // The line that named each element, with 0 for none, so that a second naming can point back to
  // the first.
  std::vector<long> namedOn(map.fileOf.size(), 0);
  // A file named on several rows is opened once and shared. The comparison is by the text as
  // written, so two spellings of one path count as two files.
  std::map<std::string, int> opened;  // file as written -> index in files
  int fallback = -2;
  long fallbackLine = 0;
  bool header = false;
  std::size_t elementColumn = 0, fileColumn = 1;
  for (const auto& l : linesOf(text)) {
    const std::string_view t = trimmed(l.text);
    if (t.empty() || t.front() == '#') continue;
    std::vector<std::string> cells;
    for (const std::string_view c : csvCells(t)) cells.emplace_back(c);
    if (!header) {
      if (cells.size() != 2) fault(name, l.number, "the header row names two columns, element and file");
      for (std::size_t i = 0; i < 2; ++i) {
        const std::string c = lowered(cells[i]);
        if (c == "element") elementColumn = i;
        else if (c == "file") fileColumn = i;
        else fault(name, l.number, "unknown column " + quotedText(cells[i]) + " (the columns are element and file)");
      }
      if (elementColumn == fileColumn) fault(name, l.number, "the header row names two columns, element and file");
      header = true;
      continue;
    }
    if (cells.size() != 2) fault(name, l.number, "a row is element,file");
    const std::string which = lowered(cells[elementColumn]);
    const std::string& file = cells[fileColumn];
    if (file.empty()) fault(name, l.number, "no file named");
    int index;
    const auto found = opened.find(file);
    if (found != opened.end()) {
      index = found->second;
    } else {
      // Opened at its first mention, so the order in files is that of the rows. An error in the
      // pattern file is therefore reported before the element numbers of the same row are checked.
      map.files.push_back(open(file));
      index = static_cast<int>(map.files.size()) - 1;
      opened[file] = index;
    }
    if (which == "default") {
      if (fallback != -2) fault(name, l.number, "a second default row (the first is on line " + std::to_string(fallbackLine) + ")");
      fallback = index;
      fallbackLine = l.number;
      continue;
    }
    // The search starts at the second character, so a leading minus is read as a sign: "-3" is a
    // number, refused by the range check below, while "3-7" is a range.
    const std::size_t dash = which.find('-', 1);
    double a, b;
    if (dash == std::string::npos ? !toNumber(which, a) : !(toNumber(std::string_view(which).substr(0, dash), a) &&
                                                             toNumber(std::string_view(which).substr(dash + 1), b)))
      fault(name, l.number, quotedText(cells[elementColumn]) + " is not an element number, a range first-last or default");
    if (dash == std::string::npos) b = a;
    // Both ends must be whole and in order, within 1 to the element count, which keeps every index
    // in the loop below inside the arrays. A NaN could not pass either, as the test is a negation.
    if (!(a >= 1 && b <= elementCount && a <= b && a == std::floor(a) && b == std::floor(b)))
      fault(name, l.number, "elements " + quotedText(cells[elementColumn]) + ": the element file holds elements 1 to " +
                                std::to_string(elementCount));
    for (long n = static_cast<long>(a); n <= static_cast<long>(b); ++n) {
      const std::size_t k = static_cast<std::size_t>(n - 1);
      // An element may be named once only, so overlapping ranges such as 1-5 and 5-8 are refused
      // at the second one.
      if (namedOn[k])
        fault(name, l.number, "element " + std::to_string(n) + " already has a pattern from line " + std::to_string(namedOn[k]));
      map.fileOf[k] = index;
      namedOn[k] = l.number;
    }
  }
  if (!header) fault(name, 0, "no header row: the first row is element,file");
  // Runs after all rows are read, so the default row may stand anywhere in the file and still
  // covers only the elements that no row names.
  for (std::size_t k = 0; k < map.fileOf.size(); ++k) {
    if (map.fileOf[k] != -2) continue;
    // The map's own default row goes before the caller's default. With neither, the first element
    // left over is an error.
    if (fallback != -2) map.fileOf[k] = fallback;
    else if (haveDefault) map.fileOf[k] = -1;
    else
      fault(name, 0, "element " + std::to_string(k + 1) + " has no pattern: give it a row, add a default row, or give --element");
  }
  return map;
}

ElementPatternMap readElementPatternMap(const std::string& path, int elementCount, double wantedGHz, bool haveDefault) {
  // A map may hold 16 MiB at most, far less than a pattern file.
  const std::string text = readInputFile(path, 16u << 20, "an element map");
  return parseElementPatternMap(text, path, folderOf(path), elementCount, wantedGHz, haveDefault);
}

ElementPatternMap parseElementPatternMap(const std::string& text, const std::string& name, const std::string& folder,
                                         int elementCount, double wantedGHz, bool haveDefault) {
  // A relative file name is taken from the map's folder and not from the working folder, so a map
  // can be moved together with its patterns. Looking at the first character is allowed because
  // rows without a file name are refused before the opener is called.
  return parseElementPatternMap(text, name, elementCount, haveDefault, [&](const std::string& file) {
    return readElementPattern(file.front() == '/' ? file : folder + file, wantedGHz);
  });
}

}  // namespace kaldo::interchange
