// Element records from the rows of a CSV or JSON table with the export's columns.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <simdjson.h>

#include "geometry/rotations.hpp"
#include "interchange/decimal.hpp"
#include "interchange/files.hpp"
#include "interchange/tables.hpp"
#include "store/record.hpp"
#include "store/units.hpp"

namespace kaldo::interchange {

namespace {

// A table far larger than 32767 rows of numbers could be is refused unread.
constexpr std::uintmax_t MAX_TABLE_BYTES = 64u << 20;

const char* const COLUMNS[] = {"n",          "x",          "y",          "z",       "amp_db",  "phase_deg", "re",
                               "im",         "euler1_deg", "euler2_deg", "euler3_deg", "point_x", "point_y",
                               "point_z",    "xaxis_x",    "xaxis_y",    "xaxis_z",    "yaxis_x", "yaxis_y",
                               "yaxis_z"};

// The element's x and y axes, rows 1 and 2 of the orientation matrix.
const char* const AXIS_COLUMNS[2][3] = {{"xaxis_x", "xaxis_y", "xaxis_z"}, {"yaxis_x", "yaxis_y", "yaxis_z"}};

// A cell of the table: its text, or null in JSON, and where it stands.
struct Cell {
  std::string text;
  bool isNull = false;
  long line = 0, column = 0;
};

// One row: the cells by column name, and the line the row starts on.
struct Row {
  long line = 0;
  std::map<std::string, Cell> cells;
};

// A bad table: the message names the place.
[[noreturn]] void bad(const std::string& file, long line, long column, const std::string& why) {
  throw InputError{file + ": line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why};
}

bool knownColumn(const std::string& name) {
  return std::find(std::begin(COLUMNS), std::end(COLUMNS), name) != std::end(COLUMNS);
}

std::string columnList() {
  std::string s;
  for (const char* c : COLUMNS) s += (s.empty() ? "" : ", ") + std::string(c);
  return s;
}

// A text as a message quotes it: a control byte (a NUL, say) as \\xNN, so that
// it shows.
std::string visible(const std::string& text) {
  static const char* const HEX = "0123456789abcdef";
  std::string s;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7f) s += std::string("\\x") + HEX[b >> 4] + HEX[b & 15];
    else s += ch;
  }
  return s;
}

// Refuses a column name that is not one of the columns, or that came before.
void checkColumnName(const std::string& file, long line, long column, const std::string& name, bool given) {
  if (!knownColumn(name))
    bad(file, line, column, "unknown column '" + visible(name) + "' (the columns are " + columnList() + ")");
  if (given) bad(file, line, column, "the column '" + name + "' is given twice");
}

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// ---- CSV -------------------------------------------------------------------

std::vector<Row> readCsv(const std::string& file, const std::string& text) {
  std::vector<Row> rows;
  std::vector<std::string> header;
  long lineNo = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string bare = trim(line);
    if (bare.empty() || bare[0] == '#') continue;
    // Cells, with their column numbers; a cell in double quotes loses them.
    std::vector<Cell> cells;
    std::size_t start = 0;
    while (true) {
      const std::size_t comma = line.find(',', start);
      Cell c;
      c.text = trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (c.text.size() >= 2 && c.text.front() == '"' && c.text.back() == '"') c.text = trim(c.text.substr(1, c.text.size() - 2));
      c.line = lineNo;
      c.column = static_cast<long>(cells.size()) + 1;
      cells.push_back(c);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (header.empty()) {
      for (const auto& c : cells) {
        checkColumnName(file, lineNo, c.column, c.text, std::find(header.begin(), header.end(), c.text) != header.end());
        header.push_back(c.text);
      }
      continue;
    }
    if (cells.size() != header.size())
      bad(file, lineNo, static_cast<long>(std::min(cells.size(), header.size())) + 1,
          "the row has " + std::to_string(cells.size()) + " cells, the header " + std::to_string(header.size()));
    if (rows.size() >= static_cast<std::size_t>(MAX_ELEMENTS))
      bad(file, lineNo, 1, "more than " + std::to_string(MAX_ELEMENTS) + " rows: an element file holds at most " +
                               std::to_string(MAX_ELEMENTS) + " elements");
    Row r;
    r.line = lineNo;
    for (std::size_t i = 0; i < cells.size(); ++i) r.cells[header[i]] = cells[i];
    rows.push_back(r);
  }
  if (header.empty()) throw InputError{file + ": no header row (the columns are " + columnList() + ")"};
  return rows;
}

// ---- JSON ------------------------------------------------------------------

// Lines and columns of places in a text, counted on from the last place asked
// for, so that places asked for front to back cost one pass.
struct Places {
  const std::string& text;
  std::size_t at = 0, lineStart = 0;
  long line = 1;
  // The line and column (of bytes, from 1) of the byte at offset.
  std::pair<long, long> of(std::size_t offset) {
    offset = std::min(offset, text.size());
    if (offset < at) at = lineStart = 0, line = 1;
    for (; at < offset; ++at)
      if (text[at] == '\n') ++line, lineStart = at + 1;
    return {line, static_cast<long>(offset - lineStart) + 1};
  }
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first byte of a text that is not UTF-8.  A prefix that ends where a
// character starts stays UTF-8 or not whatever follows it, so the shortest
// prefix that is not is found by halving.
std::size_t firstNonUtf8(const std::string& text) {
  auto starts = [&](std::size_t i) { return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80; };
  std::size_t good = 0, bad = text.size();  // the prefix of good bytes is UTF-8, that of bad bytes is not
  while (true) {
    std::size_t mid = good + (bad - good) / 2;
    while (mid > good && !starts(mid)) --mid;
    if (mid == good) {
      mid = good + 1;
      while (mid < bad && !starts(mid)) ++mid;
      if (mid == bad) return good;
    }
    (simdjson::validate_utf8(text.data(), mid) ? good : bad) = mid;
  }
}

// Where the texts in quotes go wrong: the first control character inside one
// (a line break must be written \\n), else the opening quote of one that is
// never closed.
std::size_t quotedTextFault(const std::string& text) {
  std::size_t open = 0;
  bool inside = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (inside && static_cast<unsigned char>(text[i]) < 0x20) return i;
    if (inside && text[i] == '\\') ++i;
    else if (text[i] == '"') inside = !inside, open = i;
  }
  return open;
}

// An array of flat objects whose values are numbers, numbers in quotes or
// null, read with simdjson's On-Demand parser.  A cell keeps the exact text of
// its number (the raw token), and every place follows from a token's pointer
// into the text.  A bare word where a number belongs is kept as text, so that
// the message names the cell.
std::vector<Row> readJson(const std::string& file, const std::string& text, bool closedOnRetry = false) {
  namespace od = simdjson::ondemand;
  const simdjson::padded_string json(text);
  Places places{text};
  auto offsetOf = [&](const char* p) { return static_cast<std::size_t>(p - json.data()); };
  auto failAt = [&](std::size_t offset, const std::string& why) {
    const auto [line, column] = places.of(offset);
    bad(file, line, column, why);
  };
  od::parser parser;
  od::document doc;
  // Where the parser stopped: at a token, or past the last one.
  auto here = [&]() -> std::size_t {
    const char* p = nullptr;
    return doc.current_location().get(p) ? text.size() : offsetOf(p);
  };
  // A text that opens the array and does not end with its ']': either text
  // follows the array's ']', or the array is not closed, and the parser says
  // what is missing at the end when it is given the ']'.
  auto unclosed = [&]() -> std::vector<Row> {
    const std::size_t open = text.find_first_not_of(" \t\r\n");
    if (open == std::string::npos || text[open] != '[') failAt(open, "expected '[' opening the array of elements");
    if (closedOnRetry) failAt(text.size(), "expected ',' or ']' closing the array");
    const std::size_t close = text.rfind(']');
    const std::size_t after = close == std::string::npos ? close : text.find_first_not_of(" \t\r\n", close + 1);
    if (after != std::string::npos) {
      readJson(file, text.substr(0, close + 1), true);
      failAt(after, "text after the closing ']'");
    }
    const bool none = readJson(file, text + "]", true).empty();
    failAt(text.size(), none ? "expected '{' opening an element" : "expected ',' or ']' closing the array");
    return {};
  };

  simdjson::error_code e = parser.iterate(json).get(doc);
  if (e == simdjson::UTF8_ERROR) failAt(firstNonUtf8(text), "the text is not UTF-8");
  if (e == simdjson::UNCLOSED_STRING) failAt(quotedTextFault(text), "the text in quotes is not closed by a quote");
  if (e == simdjson::UNESCAPED_CHARS) failAt(quotedTextFault(text), "a line break or other control character inside quotes");
  if (e == simdjson::EMPTY) failAt(text.size(), "expected '[' opening the array of elements");
  if (e == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) return unclosed();
  if (e) failAt(0, std::string("expected '[' opening the array of elements (") + simdjson::error_message(e) + ")");
  od::array elements;
  e = doc.get_array().get(elements);
  if (e == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) return unclosed();
  if (e) failAt(here(), "expected '[' opening the array of elements");

  std::vector<Row> out;
  for (auto item : elements) {
    od::value element;
    if (std::move(item).get(element)) failAt(here(), "expected ',' or ']' closing the array");
    const std::size_t start = offsetOf(element.raw_json_token().data());
    od::object object;
    if (element.get_object().get(object)) failAt(start, "expected '{' opening an element");
    Row r;
    r.line = places.of(start).first;
    std::size_t valueEnd = std::string::npos;  // just past the last value read
    for (auto column : object) {
      od::field field;
      if (std::move(column).get(field)) {
        // What is wrong where the next column should start.
        std::size_t before = here();
        while (before > 0 && isBlank(text[before - 1])) --before;
        failAt(here(), before == valueEnd                        ? "expected ',' or '}' closing the element"
                       : before > 0 && text[before - 1] == '"' ? "expected ':' after the column name"
                                                                : "expected a quoted column name");
      }
      const std::size_t keyAt = offsetOf(field.key().raw()) - 1;  // its opening quote
      std::string_view name;
      if ((e = field.unescaped_key().get(name)))
        failAt(keyAt, std::string("the column name is not a text in quotes: ") + simdjson::error_message(e));
      const auto [kl, kc] = places.of(keyAt);
      const std::string k(name);
      checkColumnName(file, kl, kc, k, r.cells.count(k) != 0);

      od::value v = field.value();
      std::string_view token = v.raw_json_token();
      while (!token.empty() && isBlank(token.back())) token.remove_suffix(1);
      const std::size_t at = offsetOf(token.data());
      Cell c;
      std::tie(c.line, c.column) = places.of(at);
      od::json_type type{};
      const bool typed = !v.type().get(type);
      if (typed && type == od::json_type::string) {  // a number written as a string
        std::string_view s;
        if ((e = v.get_string().get(s)))
          failAt(at, std::string("the text in quotes is not valid: ") + simdjson::error_message(e));
        c.text = s;
      } else if ((typed && (type == od::json_type::object || type == od::json_type::array)) || token.empty() ||
                 std::string_view("{}[],:").find(token.front()) != std::string_view::npos) {
        failAt(at, "expected a number or null");
      } else {
        c.text = token;
        c.isNull = c.text == "null";
      }
      valueEnd = at + token.size();
      r.cells[k] = c;
    }
    if (out.size() >= static_cast<std::size_t>(MAX_ELEMENTS))
      bad(file, r.line, 1, "more than " + std::to_string(MAX_ELEMENTS) + " elements");
    out.push_back(r);
  }
  if (here() < text.size()) failAt(here(), "text after the closing ']'");
  return out;
}

// ---- rows into records -----------------------------------------------------

struct Columns {
  bool amp = false, re = false, euler = false, point = false, axes = false;
};

// Which groups of columns the table has, checked for whole groups.
Columns columnsOf(const std::string& file, const std::vector<Row>& rows) {
  Columns c;
  if (rows.empty()) return c;
  const Row& first = rows.front();
  auto has = [&](const char* n) { return first.cells.count(n) != 0; };
  auto where = [&](const char* n) { return first.cells.at(n).column; };
  for (const auto& r : rows)
    for (const char* n : COLUMNS)
      if ((r.cells.count(n) != 0) != has(n))
        bad(file, r.line, 1, std::string("the column '") + n + "' is " + (has(n) ? "missing" : "given") +
                                 " here but " + (has(n) ? "given" : "not") + " in the first element");
  for (const char* n : {"x", "y", "z"})
    if (!has(n)) bad(file, first.line, 1, std::string("the column '") + n + "' is missing");
  auto group = [&](std::initializer_list<const char*> names, const char* what) {
    int n = 0;
    for (const char* name : names) n += has(name);
    if (n != 0 && n != static_cast<int>(names.size())) {
      for (const char* name : names)
        if (!has(name)) bad(file, first.line, 1, std::string("the column '") + name + "' is missing: " + what);
    }
    return n != 0;
  };
  c.amp = group({"amp_db", "phase_deg"}, "amp_db and phase_deg go together");
  c.re = group({"re", "im"}, "re and im go together");
  c.euler = group({"euler1_deg", "euler2_deg", "euler3_deg"}, "the three Euler angles go together");
  c.point = group({"point_x", "point_y", "point_z"}, "the three pointing components go together");
  c.axes = group({"xaxis_x", "xaxis_y", "xaxis_z", "yaxis_x", "yaxis_y", "yaxis_z"},
                 "the element's x and y axes go together, all six components");
  if (c.axes && !c.point)
    bad(file, first.line, where("xaxis_x"),
        "the element's axes are given without the pointing direction: add point_x, point_y, point_z");
  if (c.amp && c.re)
    bad(file, first.line, where("re"), "the excitation is given both as amp_db, phase_deg and as re, im: keep one");
  return c;
}

double cellNumber(const std::string& file, const Cell& c, const std::string& name, bool allowMinusInf) {
  if (allowMinusInf && (c.isNull || c.text == "-Inf" || c.text == "-inf" || c.text == "-Infinity"))
    return -std::numeric_limits<double>::infinity();
  const char* p = c.text.c_str();
  char* end = nullptr;
  const double v = c.text.empty() || c.isNull ? 0.0 : std::strtod(p, &end);
  if (c.text.empty() || c.isNull || end != p + c.text.size() || !std::isfinite(v))
    bad(file, c.line, c.column, name + ": '" + visible(c.text) + "' is not a number");
  return v;
}

float finiteWord(const std::string& file, const Cell& c, const std::string& name, double v) {
  const float f = static_cast<float>(v);
  if (!std::isfinite(f))
    bad(file, c.line, c.column, name + ": '" + visible(c.text) + "' is too large for a single-precision word");
  return f;
}

Record recordOf(const std::string& file, const Row& row, const Columns& col, const LengthConversion& length) {
  Record r;
  auto cell = [&](const char* n) -> const Cell& { return row.cells.at(n); };
  auto value = [&](const char* n, bool minusInf = false) { return cellNumber(file, cell(n), n, minusInf); };
  // A word from a checked cell, refused when it is too large for single precision.
  auto word = [&](const char* n, float w) {
    value(n);
    return finiteWord(file, cell(n), n, w);
  };
  if (row.cells.count("n")) value("n");
  r.X = word("x", positionWord(cell("x").text, length));
  r.Y = word("y", positionWord(cell("y").text, length));
  r.Z = word("z", positionWord(cell("z").text, length));
  if (col.amp) {
    const double db = value("amp_db", true);
    // A phase is a single-precision word when typed into kaldo, whatever its digits.
    finiteWord(file, cell("phase_deg"), "phase_deg", value("phase_deg"));
    if (std::isinf(db)) {
      zeroExcitationWords(cell("phase_deg").text, r.Are, r.Aim);
    } else {
      // Too large when a part of the excitation is: an amplitude past the
      // largest word still gives finite parts at some phases.
      excitationWords(cell("amp_db").text, cell("phase_deg").text, r.Are, r.Aim);
      if (!std::isfinite(r.Are) || !std::isfinite(r.Aim))
        bad(file, cell("amp_db").line, cell("amp_db").column, "amp_db: " + cell("amp_db").text + " dB is too large");
    }
  } else if (col.re) {
    // Read straight into single precision, as the export printed them.
    r.Are = word("re", std::strtof(cell("re").text.c_str(), nullptr));
    r.Aim = word("im", std::strtof(cell("im").text.c_str(), nullptr));
  } else {
    // No excitation given: 0 dB, 0 degrees, as the orientation is +Z when none is.
    excitationOf(0.0f, 0.0f, r.Are, r.Aim);
  }
  if (col.euler) {
    r.e1 = word("euler1_deg", angleWord(cell("euler1_deg").text));
    r.e2 = word("euler2_deg", angleWord(cell("euler2_deg").text));
    r.e3 = word("euler3_deg", angleWord(cell("euler3_deg").text));
    r.M = orientationOf(r.e1, r.e2, r.e3);
  }
  if (col.axes) {
    // The whole matrix, word for word as the export printed it.
    for (int c = 0; c < 3; ++c) {
      r.M[mix(1, c + 1)] = word(AXIS_COLUMNS[0][c], std::strtof(cell(AXIS_COLUMNS[0][c]).text.c_str(), nullptr));
      r.M[mix(2, c + 1)] = word(AXIS_COLUMNS[1][c], std::strtof(cell(AXIS_COLUMNS[1][c]).text.c_str(), nullptr));
    }
    const char* pointColumns[3] = {"point_x", "point_y", "point_z"};
    for (int c = 0; c < 3; ++c) r.M[mix(3, c + 1)] = word(pointColumns[c], std::strtof(cell(pointColumns[c]).text.c_str(), nullptr));
    // The rows must be a right-handed orthonormal frame (to the rounding of single precision).
    double worst = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = i; j <= 3; ++j) {
        double d = 0;
        for (int c = 1; c <= 3; ++c) d += static_cast<double>(r.M[mix(i, c)]) * r.M[mix(j, c)];
        worst = std::max(worst, std::fabs(d - (i == j ? 1 : 0)));
      }
    const auto m = [&](int i, int j) { return static_cast<double>(r.M[mix(i, j)]); };
    const double det = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                       m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
    const Cell& ax = cell("xaxis_x");
    if (!(worst < 1e-4) || !(det > 0))
      bad(file, ax.line, ax.column,
          "the x axis, y axis and pointing direction are not a right-handed frame of unit vectors at right angles");
    if (!col.euler) {
      // The angles of the matrix, as kaldo computes them when it turns an element.
      Vec3 e{};
      eulerAnglesOf(r.M, e);
      r.e1 = e[0];
      r.e2 = e[1];
      r.e3 = e[2];
    }
  }
  if (col.point) {
    const double p[3] = {value("point_x"), value("point_y"), value("point_z")};
    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    const Cell& px = cell("point_x");
    if (!(len > 1e-6) || !std::isfinite(len))
      bad(file, px.line, px.column, "the pointing direction (point_x, point_y, point_z) has no length");
    // A unit vector as exported stays word for word; any other is scaled to unit length.
    double u[3] = {p[0], p[1], p[2]};
    if (std::fabs(len - 1) > 1e-6)
      for (double& c : u) c /= len;
    if (col.euler) {
      const double m[3] = {r.M[mix(3, 1)], r.M[mix(3, 2)], r.M[mix(3, 3)]};
      const double cx = u[1] * m[2] - u[2] * m[1], cy = u[2] * m[0] - u[0] * m[2], cz = u[0] * m[1] - u[1] * m[0];
      const double off =
          std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u[0] * m[0] + u[1] * m[1] + u[2] * m[2]) * 180 / std::numbers::pi;
      if (off > 0.01)
        bad(file, px.line, px.column,
            "the pointing direction is " + std::to_string(off) + " degrees from the one the Euler angles give");
    } else if (!col.axes) {
      // The frame that one turn about the axis Z x p carries onto p: Euler angles phi, theta, -phi.
      const double theta = std::acos(std::clamp(u[2], -1.0, 1.0));
      const double phi = (std::fabs(u[0]) < 1e-12 && std::fabs(u[1]) < 1e-12) ? 0.0 : std::atan2(u[1], u[0]);
      r.e1 = static_cast<float>(phi);
      r.e2 = static_cast<float>(theta);
      r.e3 = static_cast<float>(-phi) + 0.0f;  // no negative zero
      r.M = orientationOf(r.e1, r.e2, r.e3);
      for (int c = 0; c < 3; ++c) r.M[mix(3, c + 1)] = static_cast<float>(u[c]);
    }
  }
  if (!col.euler && !col.point) r.M = identity3();
  return r;
}

}  // namespace

std::vector<Record> readElementTable(const std::string& file, const LengthConversion& length) {
  return elementTableOf(file, readInputFile(file, MAX_TABLE_BYTES, "a table of elements"), length);
}

std::vector<Record> elementTableOf(const std::string& file, std::string text, const LengthConversion& length) {
  // A spreadsheet's byte-order mark is not part of the first column's name.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  const std::string lower = [&] {
    std::string s = file;
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }();
  bool json = lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".json") == 0;
  if (!json && !(lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".csv") == 0)) {
    const std::string t = trim(text);
    json = !t.empty() && t[0] == '[';
  }
  const std::vector<Row> rows = json ? readJson(file, text) : readCsv(file, text);
  const Columns col = columnsOf(file, rows);
  std::vector<Record> records;
  records.reserve(rows.size());
  for (const auto& row : rows) records.push_back(recordOf(file, row, col, length));
  return records;
}

std::string elementFileBytes(const std::vector<Record>& records, float freq) {
  std::string bytes;
  bytes.reserve((records.size() + 1) * RECORD_BYTES);
  const Record header = encodeHeader(static_cast<int>(records.size()), freq);
  bytes.append(reinterpret_cast<const char*>(&header), RECORD_BYTES);
  for (const Record& r : records) bytes.append(reinterpret_cast<const char*>(&r), RECORD_BYTES);
  return bytes;
}

}  // namespace kaldo::interchange
