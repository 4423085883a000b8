/*
 * Reads HPGL pen-plotter instructions into a drawing of strokes and labels, and writes such a
 * drawing as SVG. readHpgl walks the text once and keeps the plotter's state in a Plotter, which
 * the helpers change as they add to the drawing. Positions are turned into plotter units as they
 * are read, so user scaling is gone from the result. drawingSvg then measures the drawing, fits a
 * page around it and flips the y axis. The character spacing used while reading must agree with
 * that used for measuring and drawing labels.
 */
#include "render/hpgl.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "render/svg.hpp"

namespace kaldo::render {

using Drawing = HpglDrawing;
using Point = HpglDrawing::Point;
using Label = HpglDrawing::Label;

namespace {

// Plotter units: 40 to the millimetre, 400 to the centimetre.
constexpr double UNITS_PER_CM = 400;
// The pen's line, about 0.3 mm.
constexpr double PEN_WIDTH = 12;

// Pen colours, as on a plotter's carousel of the usual eight pens.
const char* const PEN_COLOURS[9] = {"#000000", "#000000", "#d00000", "#008a00", "#0000d0",
                                    "#008a8a", "#b000b0", "#b08a00", "#707070"};

// The plotter's state while it reads the instructions.
struct Plotter {
  // Stays in plotter units even while user scaling is on, so a change of scale does not move the
  // pen.
  Point pen;            // current position, plotter units
  bool down = false;
  // Set by PR and cleared by PA; it also governs the coordinates given to later PU and PD.
  bool relative = false;
  int selected = 0;     // 0: no pen in the holder
  // The default size comes to 76 by 108 plotter units.
  double charWidth = 0.19 * UNITS_PER_CM, charHeight = 0.27 * UNITS_PER_CM;
  // The label direction as given by DI, of any length; label() brings it to unit length.
  double run = 1, rise = 0;
  // Ends the text of LB and can be replaced by DT.
  char terminator = '\x03';
  // User scaling (SC) between P1 and P2.
  bool scaled = false;
  // The user coordinates that fall on P1 (sx0, sy0) and on P2 (sx1, sy1).
  double sx0 = 0, sx1 = 1, sy0 = 0, sy1 = 1;
  Point p1{250, 596}, p2{10250, 7796};
};

// Maps user coordinates linearly so that the scale's ends fall on P1 and P2. With the default
// points and a scale of 0 to 100 both ways, (50, 50) becomes (5250, 4196). SC refuses a range of
// zero width, which keeps the divisors from being zero.
Point toPlotter(const Plotter& p, double x, double y) {
  if (!p.scaled) return {x, y};
  return {p.p1.x + (x - p.sx0) * (p.p2.x - p.p1.x) / (p.sx1 - p.sx0),
          p.p1.y + (y - p.sy0) * (p.p2.y - p.p1.y) / (p.sy1 - p.sy0)};
}

// Commas and white space count alike as separators, so an empty field holds no place: "10,,20"
// gives two values, 10 and 20.
std::vector<double> parameters(const std::string& text) {
  std::vector<double> v;
  const char* s = text.c_str();
  while (*s) {
    while (*s && (std::isspace(static_cast<unsigned char>(*s)) || *s == ',')) ++s;
    if (!*s) break;
    char* end = nullptr;
    const double d = std::strtod(s, &end);
    if (end == s) {
      ++s;  // not a number: skipped
      continue;
    }
    // A run of digits too long for a double reads as infinity and is dropped, so that it cannot
    // spoil the picture's extent.
    if (std::isfinite(d)) v.push_back(d);
    s = end;
  }
  return v;
}

// Draws the pen to q, up or down.
void moveTo(Drawing& d, Plotter& p, Point q) {
  if (p.down && p.selected > 0) {
    // The last stroke is extended if it has the same pen and ends where the pen stands; otherwise
    // a new one starts there. Lines drawn by successive instructions thus join into one polyline,
    // while a change of pen or a move with the pen up breaks it.
    if (d.strokes.empty() || d.strokes.back().pen != p.selected || d.strokes.back().points.empty() ||
        d.strokes.back().points.back().x != p.pen.x || d.strokes.back().points.back().y != p.pen.y ||
        d.strokes.back().points.size() == 0)
      d.strokes.push_back({p.selected, {p.pen}});
    d.strokes.back().points.push_back(q);
  }
  p.pen = q;
}

// The one-point stroke stored here is the start of the line if a move follows, since moveTo finds
// its end at the pen and extends it. If none follows, it remains as a dot. Lowering a pen that is
// already down adds nothing.
void penDown(Drawing& d, Plotter& p) {
  // Lowering the pen marks the paper even before it moves.
  if (!p.down && p.selected > 0) d.strokes.push_back({p.selected, {p.pen}});
  p.down = true;
}

void plotPoints(Drawing& d, Plotter& p, const std::vector<double>& v) {
  // Coordinates are taken in pairs; an odd value left at the end is ignored.
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    Point q = p.relative ? Point{p.pen.x + v[i], p.pen.y + v[i + 1]} : toPlotter(p, v[i], v[i + 1]);
    // A relative move under scaling needs the scale but not the offset of P1, so the image of the
    // origin is subtracted. With 0 to 100 across the default width, a step of 5 gives 750 - 250 =
    // 500 units.
    if (p.relative && p.scaled) {
      const Point o = toPlotter(p, 0, 0), s = toPlotter(p, v[i], v[i + 1]);
      q = {p.pen.x + s.x - o.x, p.pen.y + s.y - o.y};
    }
    moveTo(d, p, q);
  }
}

// A label: the characters at the pen, along the direction; the pen ends past them.
void label(Drawing& d, Plotter& p, const std::string& raw) {
  const double len = std::hypot(p.run, p.rise);
  // DI 3,4 becomes (0.6, 0.8), so the steps below depend on the character size and not on how the
  // direction was written.
  const double cx = len > 0 ? p.run / len : 1, cy = len > 0 ? p.rise / len : 0;
  const double advance = 1.5 * p.charWidth, lineStep = 2 * p.charHeight;
  Point lineStart = p.pen;
  Label cur{p.selected, p.pen, cx, cy, p.charWidth, p.charHeight, ""};
  // Stores the text gathered so far, without trailing blanks. With no pen in the holder nothing is
  // stored, yet the pen still moves past the characters.
  auto flush = [&] {
    std::string t = cur.text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty() && cur.pen > 0) {
      cur.text = t;
      d.labels.push_back(cur);
    }
  };
  for (char ch : raw) {
    if (ch == '\n') {  // line feed: one line down, perpendicular to the text
      flush();
      // For level text the line feed lowers y by two character heights and keeps x. lineStart
      // moves down as well, so that a carriage return after it goes to the start of the new line.
      p.pen = {p.pen.x + cy * lineStep, p.pen.y - cx * lineStep};
      lineStart = {lineStart.x + cy * lineStep, lineStart.y - cx * lineStep};
      // cur is set up again after the move because it records the place where its text begins.
      cur = {p.selected, p.pen, cx, cy, p.charWidth, p.charHeight, ""};
    } else if (ch == '\r') {  // carriage return: back to the start of the line
      flush();
      p.pen = lineStart;
      cur = {p.selected, p.pen, cx, cy, p.charWidth, p.charHeight, ""};
    } else if (ch == '\b') {
      p.pen = {p.pen.x - cx * advance, p.pen.y - cy * advance};
    } else if (static_cast<unsigned char>(ch) >= 32 && ch != 127) {
      cur.text += ch;
      p.pen = {p.pen.x + cx * advance, p.pen.y + cy * advance};
    }
  }
  flush();
}

}  // namespace

// Reads leniently: what it cannot interpret is skipped or tallied, and the drawing made from the
// rest is returned. Instructions are two letters in either case, with or without semicolons
// between them.
Drawing readHpgl(const std::string& s) {
  Drawing d;
  Plotter p;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalpha(c)) {
      ++i;  // separators, newlines, stray characters between instructions
      continue;
    }
    // A single letter with no second letter after it cannot be an instruction and is passed over.
    if (i + 1 >= n || !std::isalpha(static_cast<unsigned char>(s[i + 1]))) {
      ++i;
      continue;
    }
    std::string op = {static_cast<char>(std::toupper(c)), static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 1])))};
    i += 2;
    ++d.instructions;
    if (op == "LB") {
      // Label text may contain semicolons and letters, so it is cut out before the general
      // parameter scan. If the terminator is missing, the rest of the input is the label.
      const std::size_t end = s.find(p.terminator, i);
      label(d, p, s.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end == std::string::npos ? n : end + 1;
      continue;
    }
    if (op == "DT") {
      // The character is taken raw, since it may itself be a letter or a control code. DT with a
      // semicolon straight after it restores the default.
      if (i < n && s[i] != ';') p.terminator = s[i++];
      else p.terminator = '\x03';
      continue;
    }
    // Parameters run to a semicolon or the next instruction's letters.
    std::size_t end = i;
    while (end < n && s[end] != ';' && !std::isalpha(static_cast<unsigned char>(s[end]))) ++end;
    const std::vector<double> v = parameters(s.substr(i, end - i));
    // A semicolon is consumed, but a letter is left in place as the start of the next instruction,
    // so "PU0,0PD" reads as two.
    i = end < n && s[end] == ';' ? end + 1 : end;
    if (op == "IN" || op == "DF") {
      const Point pen = p.pen;
      const int sel = p.selected;
      // Both instructions restore the defaults, including scaling, P1, P2, terminator and a raised
      // pen. DF then puts back the position and the selected pen. What is already drawn stays.
      p = Plotter{};
      if (op == "DF") {
        p.pen = pen;
        p.selected = sel;
      }
    } else if (op == "SP") {
      // The carousel's pens 1 to 8 (0 puts the pen away); a number past them,
      // however long, takes the last, and the clamp comes before the conversion.
      p.selected = v.empty() || !(v[0] >= 0) ? 0 : static_cast<int>(std::min(v[0], 8.0));
    } else if (op == "PU" || op == "PD") {
      // The pen is raised or lowered before the moves, so coordinates given to PU are travelled
      // without drawing and those given to PD are drawn.
      if (op == "PU") p.down = false;
      else penDown(d, p);
      plotPoints(d, p, v);
    } else if (op == "PA" || op == "PR") {
      p.relative = op == "PR";
      plotPoints(d, p, v);
    } else if (op == "SI") {
      // Sizes are in centimetres. No parameters restore the default; a single value or one that is
      // not positive leaves the size as it was.
      if (v.size() >= 2 && v[0] > 0 && v[1] > 0) {
        p.charWidth = v[0] * UNITS_PER_CM;
        p.charHeight = v[1] * UNITS_PER_CM;
      } else if (v.empty()) {
        p.charWidth = 0.19 * UNITS_PER_CM;
        p.charHeight = 0.27 * UNITS_PER_CM;
      }
    } else if (op == "DI") {
      if (v.size() >= 2 && (v[0] != 0 || v[1] != 0)) {
        p.run = v[0];
        p.rise = v[1];
      } else if (v.empty()) {
        p.run = 1;
        p.rise = 0;
      }
    } else if (op == "SC") {
      // The order is both x limits, then both y limits, unlike IP, which takes two points.
      // Anything unusable, including no parameters, turns scaling off.
      if (v.size() >= 4 && v[1] != v[0] && v[3] != v[2]) {
        p.scaled = true;
        p.sx0 = v[0];
        p.sx1 = v[1];
        p.sy0 = v[2];
        p.sy1 = v[3];
      } else {
        p.scaled = false;
      }
    } else if (op == "IP") {
      if (v.size() >= 4) {
        p.p1 = {v[0], v[1]};
        p.p2 = {v[2], v[3]};
      }
    } else {
      // Unknown instructions are counted by name and taken back out of the total, which leaves
      // instructions as the number understood. Their parameters have already been passed over.
      ++d.ignored[op];
      --d.instructions;
    }
  }
  return d;
}

namespace {

// The corners of a label's characters, for the extent of the picture.
void labelCorners(const Label& l, std::vector<Point>& out) {
  // Uses the same 1.5 widths per character as label(). The height is laid off at right angles to
  // the text, to its left, so text running upwards extends towards smaller x.
  const double len = static_cast<double>(l.text.size()) * 1.5 * l.width;
  out.push_back(l.at);
  out.push_back({l.at.x + l.run * len, l.at.y + l.rise * len});
  out.push_back({l.at.x - l.rise * l.height, l.at.y + l.run * l.height});
  out.push_back({l.at.x + l.run * len - l.rise * l.height, l.at.y + l.rise * len + l.run * l.height});
}

}  // namespace

std::string drawingSvg(const Drawing& d, const std::string& title) {
  std::vector<Point> all;
  for (const auto& s : d.strokes) all.insert(all.end(), s.points.begin(), s.points.end());
  for (const auto& l : d.labels) labelCorners(l, all);
  // The page for a drawing with nothing in it; otherwise these limits are replaced by the extent
  // of the points.
  double x0 = 0, x1 = 10160, y0 = 0, y1 = 7840;
  if (!all.empty()) {
    x0 = x1 = all[0].x;
    y0 = y1 = all[0].y;
    for (const auto& q : all) {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
  }
  // The page: what is drawn with a margin, one scale both ways.
  const double margin = 0.04 * std::max({x1 - x0, y1 - y0, 400.0});
  x0 -= margin;
  x1 += margin;
  y0 -= margin;
  y1 += margin;
  const double w = x1 - x0, h = y1 - y0;
  // The longer side becomes 1000 pixels while the viewBox stays in plotter units. A drawing of
  // 10000 by 5000 has a page of 10800 by 5800 with its margins and comes out at 1000 by 537
  // pixels.
  const double pixels = 1000.0 / std::max(w, h) * (w >= h ? 1 : 1);
  const int width = std::max(1, static_cast<int>(std::lround(w * pixels))), height = std::max(1, static_cast<int>(std::lround(h * pixels)));
  auto X = [&](double x) { return num(x - x0, 1); };
  auto Y = [&](double y) { return num(y1 - y, 1); };  // the plotter's y runs up
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width
    << "\" height=\"" << height << "\" viewBox=\"0 0 " << num(w, 1) << " " << num(h, 1)
    << "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\">\n<title>" << xmlEscape(title) << "</title>\n"
    << "<rect x=\"0\" y=\"0\" width=\"" << num(w, 1) << "\" height=\"" << num(h, 1) << "\" fill=\"#ffffff\"/>\n";
  s << "<g fill=\"none\" stroke-width=\"" << num(PEN_WIDTH, 1) << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const auto& st : d.strokes) {
    // The index stays within the table because SP limits the pen to 8, and strokes are recorded
    // only with a pen above 0.
    const char* col = PEN_COLOURS[st.pen];
    bool moves = false;
    // A stroke whose points all coincide has no line to show, so it becomes a filled circle as
    // wide as the pen.
    for (const auto& q : st.points) moves = moves || q.x != st.points[0].x || q.y != st.points[0].y;
    if (!moves) {
      s << "<circle cx=\"" << X(st.points[0].x) << "\" cy=\"" << Y(st.points[0].y) << "\" r=\"" << num(PEN_WIDTH / 2, 1)
        << "\" fill=\"" << col << "\" stroke=\"none\"/>\n";
      continue;
    }
    s << "<polyline stroke=\"" << col << "\" points=\"";
    for (const auto& q : st.points) s << X(q.x) << "," << Y(q.y) << " ";
    s << "\"/>\n";
  }
  s << "</g>\n";
  for (const auto& l : d.labels) {
    // Each character in its cell of 1.5 widths, its cap height the character
    // height, the line of cells turned to the label's direction.
    const double size = l.height / 0.73;
    // The sign is reversed because SVG's y axis points down and its positive angles turn
    // clockwise: text running straight up gets -90.
    const double angle = -std::atan2(l.rise, l.run) * 180 / std::numbers::pi;
    s << "<g class=\"label\" fill=\"" << PEN_COLOURS[l.pen] << "\" font-size=\"" << num(size, 1)
      << "\" text-anchor=\"middle\" transform=\"translate(" << X(l.at.x) << " " << Y(l.at.y) << ")";
    if (std::fabs(angle) > 1e-9) s << " rotate(" << num(angle, 4) << ")";
    // The characters are placed one by one, so the whole text is kept here in one readable piece.
    s << "\"><desc>" << xmlEscape(l.text) << "</desc>";
    for (std::size_t k = 0; k < l.text.size(); ++k) {
      if (l.text[k] == ' ') continue;
      // This is the centre of the character's own width, the last third of its cell being the gap.
      // At a width of 76 the first three centres are 38, 152 and 266.
      s << "<text x=\"" << num((1.5 * static_cast<double>(k) + 0.5) * l.width, 1) << "\" y=\"0\">"
        << xmlEscape(std::string(1, l.text[k])) << "</text>";
    }
    s << "</g>\n";
  }
  s << "</svg>\n";
  return s.str();
}

// Counts line segments, not polylines: a stroke of five points counts as four, and a lone dot as
// one.
std::size_t penStrokes(const Drawing& d) {
  std::size_t segments = 0;
  for (const auto& s : d.strokes) segments += s.points.size() > 1 ? s.points.size() - 1 : 1;
  return segments;
}

}  // namespace kaldo::render
