// The main program: start-up, the file dialogue and the directive loop.
#include "main/kaldo.hpp"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "export/export.hpp"
#include "generators/generators.hpp"
#include "input/fatal.hpp"
#include "input/interrupt.hpp"
#include "main/pattern_summary.hpp"
#include "session/context.hpp"
#include "store/units.hpp"

namespace kaldo {

namespace {

constexpr const char* HELP[] = {
    " Directive Array File Definition Directives",
    "",
    "  1. (??,(pr)). . . . List Directives",
    "  2. (ad,el,#). . . . Add, Elements,<Number>",
    "  3. (ad,re,#,(ar)) . Add, Rectangular Array",
    "  4. (ad,he,#,(ar)) . Add, Hexangular Array",
    "  5. (ad,ci,#,(ar)) . Add, Circular Array",
    "  6. (ad,ep,#,(ar)) . Add, Elliptical Array",
    "  7. (ad,ar,#,(ar)) . Add, Arc Array ",
    "  8. (ad,ca,#,(ar)) . Add, Cap Array ",
    "  9. (ad,co,#,(ar)) . Add, Cone Array ",
    " 10. (ad,tr,#,(ar)) . Add, Triangular Spaced Array",
    " 11. (ad,ri,#,(ar)) . Add, Ring filled Array",
    " 12. (ad,sp,#,(ar)) . Add, Spherical Array",
    " 12. (ad,ic,#,(ar)) . Add, Icosahedron Spherical Array",
    " 13. (li,fi,(pr)) . . List File",
    " 14. (li,<NUMBER>). . List Element <NUMBER>",
    " 15. (ed,lo,#). . . . Edit Location <NUMBER>",
    " 16. (ed,am,#). . . . Edit Amplitude <NUMBER>",
    " 17. (ed,am,gr,#,#) . Edit Amplitude Group,<#>,to<#>",
    " 18. (ed,ph,#). . . . Edit Phase <NUMBER>",
    " 19. (ed,eu,#). . . . Edit Euler Angles <NUMBER>",
    " 20. (ch,fr). . . . . Change Frequency",
    " 21. (ex) . . . . . . Exit kaldo",
    " 22. (pa) . . . . . . Pattern of the File",
};

// The refusal of a typed value whose stored form would overflow a binary32
// word: no record ever holds an infinity.
constexpr const char* TOO_LARGE_UNCHANGED = " A value is too large to store: the element is unchanged";

constexpr const char* ELEMENT_DISPLAY =
    "(' Element No: ',I6,/,10X,' Location: X = ',F10.3,2X,' Y = ',F10.3,2X,' Z = ',F10.3,/,10X,"
    "' Ampl(dB) = ',F7.2,1X,' Phase = ',F7.2,/,' Euler Angles = ',3(3X,F7.2))";

void help(Ctx& c, int unit) {
  if (unit == LISTING) c.io.noteListing();
  auto out = [&](const char* s) {
    if (unit == LISTING)
      c.io.list("(A)", {s});
    else
      c.io.line(s);
  };
  out("");
  for (const char* s : HELP) out(s);
  out("");
}

// Position of a stored element in the length unit.
float shown(const Ctx& c, float stored) { return stored / c.run.k * unitFactor(c.run.lengthUnit); }
// A typed length stored as phase radians.
float stored(const Ctx& c, float typed) { return typed * c.run.k / unitFactor(c.run.lengthUnit); }

// Reads a position in the length unit into X, Y, Z as phase radians.
void readLocation(Ctx& c, Record& r) {
  float x = 0, y = 0, z = 0;
  c.io.read(x, y, z);
  r.X = stored(c, x);
  r.Y = stored(c, y);
  r.Z = stored(c, z);
}

// Reads three Euler angles in degrees into e1, e2, e3 and their matrix.
void readEulerAngles(Ctx& c, Record& r) {
  float a = 0, b = 0, g = 0;
  c.io.read(a, b, g);
  r.e1 = a * DEG;
  r.e2 = b * DEG;
  r.e3 = g * DEG;
  r.M = orientationOf(r.e1, r.e2, r.e3);
}

void listFile(Ctx& c, int unit) {
  if (unit == LISTING) c.io.noteListing();
  c.io.putOn(unit,
             "(/,' File:',A51,/,/,19X,' Location',19X,' Element',/,' No',7X,' X',8X,' Y',8X,' Z',5X,' Ampl(dB)',2X,"
             "' Phase',5X,' Euler Angles')",
             {c.run.fileName});
  Record& r = c.run.buf;
  const CompiledLayout entry("(I5,1X,3F10.3,2X,F7.2,1X,F7.2,3(1X,F7.2))");
  for (int n = 1; n <= c.run.elementCount; ++n) {
    c.files.read(ELEMENT_FILE, n + 1, r);
    c.io.putOn(unit, entry,
               {n, shown(c, r.X), shown(c, r.Y), shown(c, r.Z), ampDbOf(r.Are, r.Aim), phaseDegOf(r.Are, r.Aim),
                r.e1 / DEG, r.e2 / DEG, r.e3 / DEG});
  }
}

void showElement(Ctx& c, int n) {
  const Record& r = c.run.buf;
  c.io.put(ELEMENT_DISPLAY, {n, shown(c, r.X), shown(c, r.Y), shown(c, r.Z), ampDbOf(r.Are, r.Aim),
                             phaseDegOf(r.Are, r.Aim), r.e1 / DEG, r.e2 / DEG, r.e3 / DEG});
}

// The elements a person may name, said when another number is typed.
std::string elementRange(const Ctx& c) {
  if (c.run.elementCount < 1) return " The file holds no elements";
  return " The elements are numbered 1 to " + std::to_string(c.run.elementCount);
}

// Reads the answers of the edit named by t2 into r and the excitation (are,
// aim), starting from the shown amplitude db and phase deg.  False for a t2
// that names no edit: nothing is read then.
bool readEdit(Ctx& c, Record& r, float db, float deg, float& are, float& aim) {
  const Tokens& t = c.run.tokens;
  if (t.is(2, "am")) {
    c.io.prompt(" Enter New Amplitude (dB) ");
    float v = 0;
    c.io.read(v);
    excitationOf(v, deg, are, aim);
  } else if (t.is(2, "ph")) {
    c.io.prompt(" Enter New Phase ");
    float v = 0;
    c.io.read(v);
    excitationOf(db, v, are, aim);
  } else if (t.is(2, "lo")) {
    c.io.prompt(" Enter New Location X, Y, Z ");
    readLocation(c, r);
  } else if (t.is(2, "eu")) {
    c.io.prompt(" Enter New Euler Angles ");
    readEulerAngles(c, r);
  } else {
    return false;
  }
  return true;
}

// li,n and the ed directives.
void oneElement(Ctx& c, bool edit) {
  const Tokens& t = c.run.tokens;
  bool group = edit && t.is(3, "gr");
  int n = tokenCount(t[edit ? (group ? 4 : 3) : 2]);
  int last = n;
  if (group) last = truncateToInt(tokenValue(t[5], 10) + 0.2f);
  if (edit && (n < 1 || n > c.run.elementCount)) {
    // No such element (0, a negative number, past the last, or an empty file).
    // Editing the last one instead would be a wrong result, so the edit is
    // refused; a replay first reads the answers the edit asks for, so that the
    // answers after them stay with their own prompts.  An edit typed without
    // a number asks nothing.
    if (!c.io.personAnswers() && numberGiven(t[group ? 4 : 3])) {
      Record scratch = c.run.buf;
      float are = 0, aim = 0;
      readEdit(c, scratch, 0.0f, 0.0f, are, aim);
    } else {
      c.io.takeBack(c.io.commandMark());  // refused before any answer: a replay of the run never sees it
    }
    c.io.line(" ??");
    c.io.hint(elementRange(c));
    return;
  }
  if (n > c.run.elementCount) n = c.run.elementCount;  // li past the end shows the last element
  if (n < 1) {  // 0 after clamping, or a negative number
    c.io.line(" ??");
    c.io.hint(elementRange(c));
    return;
  }
  if (last > c.run.elementCount) last = c.run.elementCount;
  Record& r = c.run.buf;
  c.files.read(ELEMENT_FILE, n + 1, r);
  showElement(c, n);
  if (!edit) return;
  float are = r.Are, aim = r.Aim;
  if (!readEdit(c, r, ampDbOf(r.Are, r.Aim), phaseDegOf(r.Are, r.Aim), are, aim)) {
    c.io.line(" ??");  // no such edit: nothing asked, nothing changed
    return;
  }
  r.Are = are;
  r.Aim = aim;
  if (!isFiniteRecord(r)) {
    c.io.line(TOO_LARGE_UNCHANGED);
    c.files.read(ELEMENT_FILE, n + 1, r);  // the buffer holds the element as it is
    return;
  }
  if (last <= n) {
    c.files.write(ELEMENT_FILE, n + 1, r);
    return;
  }
  // A group is rewritten as a whole file: a stop part-way leaves no group half edited.
  const Record edited = r;
  c.files.replace(ELEMENT_FILE, [&](const RecordFile& old, RecordFile& fresh) {
    Record x;
    for (int i = 0; i <= c.run.elementCount; ++i) {  // record i + 1: the header, then element i
      old.read(i + 1, x);
      if (i == n) {
        x = edited;
      } else if (i > n && i <= last) {
        x.Are = are;
        x.Aim = aim;
      }
      fresh.write(i + 1, x);
      if (i == last) r = x;  // the buffer ends holding the last element edited
    }
  });
}

// Why a typed frequency (GHz) cannot be used, or null when it can.  Below the
// smallest normal binary32 the wavenumber would lose every position.
const char* frequencyProblem(float f) {
  if (!(f > 0.0f)) return " The frequency must be above 0 GHz";
  if (f < std::numeric_limits<float>::min()) return " The frequency is too small to hold positions";
  return nullptr;
}

void refuseFull(Ctx& c) {
  c.io.put("(' The element file can hold at most ',I5,' elements: nothing added')", {MAX_ELEMENTS});
}

void addElements(Ctx& c) {
  const Tokens& t = c.run.tokens;
  float v = tokenValue(t[3], 10);
  if (v == 0.0f) return;
  int count = tokenCount(t[3]);
  if (count == 0) return;  // a value such as 0.5 counts no element either way
  if (count > 0) {
    // A batch past the element limit is refused.  A person is told at once; a
    // replay first reads the answers of every element, one at a time and
    // storing none, so that the answers after them stay with their own prompts.
    const bool full = count > MAX_ELEMENTS - c.run.elementCount;
    if (full && c.io.personAnswers()) {
      c.io.takeBack(c.io.commandMark());  // refused before any answer: a replay of the run never sees it
      refuseFull(c);
      return;
    }
    c.io.put(
        "(' Euler Angles:',/,5X,' Rotate Through Angle E(1) About Z Axis',/,' Rotate Through Angle E(2) About New Y "
        "Axis',/,' Rotate Through Angle E(3) About New Z Axis',/)");
    Record unused = c.run.buf;  // the answers of a refused batch go here, never into the buffer
    Record& r = full ? unused : c.run.buf;
    const long long first = c.run.elementCount + 1;
    bool refused = full;  // nothing to add: the elements from here on are read, not added
    for (long long n = first; n < first + count; ++n) {
      c.io.put("(/,2X,I3,' Enter Position X, Y, Z ',$)", {n});
      readLocation(c, r);
      c.io.put("(2X,I3,' Enter Ampl(dB), Phase ',$)", {n});
      float db = 0, deg = 0;
      c.io.read(db, deg);
      excitationOf(db, deg, r.Are, r.Aim);
      c.io.prompt(" Enter Euler Angles ");
      readEulerAngles(c, r);
      if (refused) continue;
      if (!isFiniteRecord(r)) {
        c.io.put("(' Element',I6,' holds a value too large to store: it and the elements after it are not added')",
                 {n});
        refused = true;
        continue;
      }
      const int element = static_cast<int>(n);  // within the element limit here
      c.files.write(ELEMENT_FILE, element + 1, r);
      setElementCount(c, element);  // each element counts as soon as it is on disk
    }
    if (full) {
      refuseFull(c);
      return;
    }
    if (refused) r = Record{};  // the buffer, a template of later batches, holds only finite words
    return;
  }
  int remove = -count;  // count is at least -INT_MAX, so this is an int
  c.io.prompt(" Enter Element Number to Start Removal ");
  int s = 0;
  c.io.readChecked(inRange(s, 1, c.run.elementCount, elementRange(c)), s);
  if (s < 1 || s > c.run.elementCount) {
    c.io.line(" ??");
    return;
  }
  if (static_cast<long long>(s) + remove - 1 >= c.run.elementCount) {
    setElementCount(c, s - 1);
    return;
  }
  // The elements after the range move down into a new file that replaces the
  // old one at once: a stop part-way loses and doubles nothing.
  const int kept = c.run.elementCount - remove;
  Record& r = c.run.buf;
  c.files.replace(ELEMENT_FILE, [&](const RecordFile& old, RecordFile& fresh) {
    fresh.write(1, encodeHeader(kept, c.run.freq));
    Record x;
    for (int i = 1; i < s; ++i) {
      old.read(i + 1, x);
      fresh.write(i + 1, x);
    }
    for (int i = s + remove; i <= c.run.elementCount; ++i) {
      old.read(i + 1, r);
      fresh.write(i - remove + 1, r);
    }
  });
  c.run.elementCount = kept;
}

// The generators by their array words; false when the word names none.
bool callGenerator(Ctx& c, std::string_view word) {
  RunState& s = c.run;
  using Gen = void (*)(Ctx&, int, int&, Record&, float, float, int&, int, int);
  struct Entry {
    const char* word;
    Gen gen;
  };
  static constexpr Entry table[] = {
      {"re", rectangularArray}, {"he", hexagonalArray},  {"ci", ringArray},
      {"ar", arcArray},         {"ep", ellipticalArray}, {"ca", capArray},
      {"co", coneArray},        {"tr", triangularArray}, {"ri", ringFilledArray},
      {"sq", squareGridArray},
  };
  // The scratch file refuses the record past the element limit: a generator
  // whose batch grows too large stops at once, and the directive is refused.
  c.files.unit(s.workUnit).limitRecords(s.base + MAX_ELEMENTS + 1);
  try {
    for (const Entry& e : table) {
      if (word.substr(0, 2) == e.word) {
        e.gen(c, s.base, s.count, s.buf, s.ampDb, s.phaseDeg, s.done, s.workUnit, s.lengthUnit);
        return true;
      }
    }
    if (word.substr(0, 2) == "sp")
      sphericalArray(c, s.base, s.count, s.buf, s.ampDb, s.phaseDeg, s.done, s.workUnit, s.lengthUnit, s.sphereRadius);
    else if (word.substr(0, 2) == "ic")
      icosahedronArray(c, s.base, s.count, s.buf, s.ampDb, s.phaseDeg, s.done, s.workUnit, s.lengthUnit, s.sphereRadius);
    else
      return false;
  } catch (const BatchLimitReached&) {
    refuseOversizeBatch(c, s.done);
  } catch (const NonFiniteRecord&) {
    c.io.line(" The layout would store a value too large or undefined: no elements added");
    s.done = 0;
  }
  return true;
}

void arrayDirective(Ctx& c) {
  RunState& s = c.run;
  const Tokens& t = s.tokens;
  s.count = tokenCount(t[3]);
  // A count below 1 makes no batch.  A directive without a count asks
  // nothing; one whose count is 0 or negative is refused, a person at once,
  // a replay once it has read the answers of the directive's dialogue.
  const bool noBatch = s.count < 1;
  if (noBatch && !numberGiven(t[3])) {
    c.io.hint(" An array directive needs its number of elements, as in ad,re,64: nothing done");
    return;
  }
  if (noBatch && c.io.personAnswers()) {
    c.io.takeBack(c.io.commandMark());  // refused before any answer: a replay of the run never sees it
    c.io.line(" ??");
    c.io.hint(" An array directive needs a count of 1 or more elements: nothing done");
    return;
  }
  if (noBatch) s.count = 0;
  c.io.prompt(" Enter Ampl (dB), Phase ");
  c.io.read(s.ampDb, s.phaseDeg);
  // An amplitude whose linear value overflows: the generator's questions are
  // still asked and answered, over a batch of 0 dB, and then the batch is refused.
  float are = 0, aim = 0;
  excitationOf(s.ampDb, s.phaseDeg, are, aim);
  const bool tooLarge = !std::isfinite(are) || !std::isfinite(aim);
  if (tooLarge) s.ampDb = 0.0f;
  c.files.open(KALDO_TTP, KALDO_TTP_NAME, OpenMode::Unknown);
  s.buf.M = identity3();
  s.workUnit = KALDO_TTP;
  s.base = 0;
  if (t.is(4, "ar")) s.workUnit = KALDOT;
  s.done = 0;
  const int requested = s.count;
  const bool known = callGenerator(c, t[2]);
  if (tooLarge && s.done != 0) {
    c.io.line(" The amplitude is too large to store: no elements added");
    s.done = 0;
  }
  if (noBatch) s.done = 0;  // the answers are read; the batch is not made
  if (s.done == 0) {
    c.io.line(" ??");
    if (!known) c.io.hint(" Type ?? for the list of directives");
    return;
  }
  if (s.count != requested)
    c.io.hint(" " + std::to_string(s.count) + (s.count == 1 ? " element" : " elements") + " made, of " +
              std::to_string(requested) + " asked for");
  s.projection = 0;
  moveLoop(c);
}

// A stored coordinate (phase radians) rescaled from one frequency to another.
// In single precision, unless the ratio itself overflows or underflows one
// (a change from 1e-37 GHz to 10 GHz): then in double.  An infinity when the
// result is too large for a record.
float rescaled(float stored, float ratio, double wideRatio) {
  if (std::isnormal(ratio)) return stored * ratio;
  const double v = static_cast<double>(stored) * wideRatio;
  if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())))
    return std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

void changeFrequency(Ctx& c) {
  c.io.put("(/,' Old Frequency (GHz) = ',F8.3)", {c.run.freq});
  c.io.prompt(" Enter Frequency (GHz) ");
  float f = 0;
  c.io.read(f);
  if (const char* why = frequencyProblem(f)) {
    c.io.line(std::string(why) + ": unchanged");
    return;
  }
  float ratio = f / c.run.freq;
  const double wideRatio = static_cast<double>(f) / static_cast<double>(c.run.freq);
  Record& r = c.run.buf;
  // Every position must stay storable before the first one changes.
  for (int n = 1; n <= c.run.elementCount; ++n) {
    c.files.read(ELEMENT_FILE, n + 1, r);
    for (float w : {r.X, r.Y, r.Z}) {
      if (!std::isfinite(rescaled(w, ratio, wideRatio))) {
        c.io.line(" At that frequency positions are too large to store: unchanged");
        return;
      }
    }
  }
  // The rescaled elements and the new frequency go into a new file that
  // replaces the old one at once: never a file of elements at two scales.
  c.files.replace(ELEMENT_FILE, [&](const RecordFile& old, RecordFile& fresh) {
    fresh.write(1, encodeHeader(c.run.elementCount, f));
    for (int n = 1; n <= c.run.elementCount; ++n) {
      old.read(n + 1, r);
      r.X = rescaled(r.X, ratio, wideRatio);
      r.Y = rescaled(r.Y, ratio, wideRatio);
      r.Z = rescaled(r.Z, ratio, wideRatio);
      fresh.write(n + 1, r);
    }
  });
  c.run.freq = f;
  c.run.k = wavenumber(f);
}

void singleFeed(Ctx& c) {
  c.io.prompt(" Enter new KALDO file ");
  std::string name = trimRight(c.io.readFileName(51));
  if (usedByKaldo(c, name)) {
    c.io.line(" The copy cannot be the element file or one of kaldo's own files: nothing written");
    return;
  }
  int n = tokenCount(c.run.tokens[3]);
  if (n < 1 || n > c.run.elementCount) {  // no such element: no copy is made
    c.io.line(" ??");
    return;
  }
  // The copy is written whole beside its name and renamed over it: a stop
  // part-way leaves the old file or the new copy, never a mix.
  Record& r = c.run.buf;
  const std::string refused = c.files.writeWhole(FEED_COPY, name, [&](RecordFile& copy) {
    copy.write(1, encodeHeader(c.run.elementCount, c.run.freq));
    for (int i = 1; i <= c.run.elementCount; ++i) {
      c.files.read(ELEMENT_FILE, i + 1, r);
      if (i != n) {
        r.Are = 0;
        r.Aim = 0;
      }
      copy.write(i + 1, r);
    }
  });
  if (!refused.empty()) c.io.line(" " + name + ": " + refused + ": nothing written");
}

// ex: returns true when the user wants another file.
bool exitFile(Ctx& c) {
  writeHeader(c);
  c.files.close(ELEMENT_FILE, true);
  c.files.close(KALDOT, false);
  c.run.fileOpen = false;
  c.io.prompt(" Another file? ");
  int ans = 0;
  try {
    return readYesNo(c.io, ans) == 1;
  } catch (const Interrupted&) {
    throw RunEnds(SIGINT);  // the file is closed already: CTRL C ends the run, as "no" would
  }
}

// What a directive abandoned with CTRL C puts back: the element count (an
// ad,el stopped part-way), the record buffer, the batch's scratch file.
struct DirectiveStart {
  int elementCount;
  Record buf;
};

void abandonDirective(Ctx& c, const DirectiveStart& start) {
  if (c.run.elementCount != start.elementCount) setElementCount(c, start.elementCount);
  c.run.buf = start.buf;
  if (c.files.isOpen(KALDO_TTP)) c.files.close(KALDO_TTP, false);
  c.io.takeBack(c.io.commandMark());  // a replay of the run never sees it
  c.io.line(" Abandoned: nothing changed");
}

}  // namespace

namespace {

// A frequency (GHz) as the stop's message shows it.
std::string shownFrequency(float f) {
  char shown[32];
  std::snprintf(shown, sizeof shown, "%g", static_cast<double>(f));
  return shown;
}

// Asks a new element file's frequency, then creates the file with its
// header: a run stopped before a frequency is given (a kill, the end of the
// input, an answer that cannot be read or used) leaves no file, and the file
// never exists without its header.  A name that could not be created is a
// stop before the frequency is asked, as it always was.
void createElementFile(Ctx& c, const std::string& name) {
  RunState& s = c.run;
  c.files.checkCreatable(ELEMENT_FILE, name);
  s.elementCount = 0;
  c.io.prompt(" Enter Frequency (GHz) ");
  c.io.readChecked([&] { return std::string(frequencyProblem(s.freq) ? frequencyProblem(s.freq) : ""); }, s.freq);
  if (const char* why = frequencyProblem(s.freq)) {  // a fatal stop in a replay, as in the file dialogue
    std::string reason(why + 1);  // without its leading blank, in lower case
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    throw FatalError("cannot create the element file \"" + name + "\" at " + shownFrequency(s.freq) +
                     " GHz: " + reason);
  }
  c.files.create(ELEMENT_FILE, name, encodeHeader(0, s.freq));
  s.fileOpen = true;
  s.k = wavenumber(s.freq);
}

// Opens an existing element file after checking its header; false (the file
// closed untouched) when the header cannot be used and a person is typing, who
// is then asked for another file.  In a replay such a file is a fatal stop.
bool openElementFile(Ctx& c, const std::string& name) {
  RunState& s = c.run;
  RecordFile& f = c.files.open(ELEMENT_FILE, name, OpenMode::Old);
  int nel = 0;
  float freq = 0;
  const long records = f.records();
  if (records >= 1) {
    f.read(1, s.buf);
    decodeHeader(s.buf, nel, freq);
  }
  std::string problem = headerProblem(nel, freq, records);
  if (problem.empty()) problem = elementsProblem(f, nel);
  if (!problem.empty()) {
    c.files.close(ELEMENT_FILE, true);
    if (!c.io.personAnswers()) throw FatalError("cannot use the element file \"" + name + "\": " + problem);
    c.io.line(" " + name + " cannot be used: " + problem);
    return false;
  }
  // What runs that were stopped left behind: the part of a record a kill cut
  // short at the end (past the counted elements), and unfinished rewrites.
  if (const long part = f.cutPartRecord(); part > 0)
    c.io.line(" " + name + " ended in " + std::to_string(part) +
              " bytes of a record that a stopped run left unfinished: they are cut off");
  for (const std::string& stale : c.files.removeStaleRewrites(ELEMENT_FILE))
    c.io.line(" Removed " + stale + ", an unfinished rewrite of " + name + " that a stopped run left");
  s.elementCount = nel;
  s.freq = freq;
  s.fileOpen = true;
  s.k = wavenumber(s.freq);
  c.io.put("(' Number of Elements: ',I6)", {s.elementCount});
  return true;
}

// Why the answer to " New File? " cannot be carried out for a person at the
// terminal, who is then asked for the name again; empty when it can.
std::string newFileProblem(const Ctx& c, const std::string& name, bool create) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(std::filesystem::symlink_status(c.files.resolve(name), ec));
  if (create && exists) return " " + name + " exists already: answer no to open it, or give another name";
  if (!create && !exists) return " There is no file " + name + ": answer yes to make it, or give another name";
  return {};
}

}  // namespace

// Asks for the element file: its name, its length unit, new or old, and a new
// file's frequency.  A person is asked again after an answer that cannot be
// used.  A replay stops there as at any fatal stop, once the answer is read:
// asking again would pair every later answer with the wrong prompt, and
// without a usable element file the replay cannot go on, so stopping is the
// conservative choice.
void fileDialogue(Ctx& c) {
  RunState& s = c.run;
  while (true) {
    const bool person = c.io.personAnswers();
    // The answers of a try a person is asked to redo are no part of the
    // run's recording.
    const size_t mark = c.io.recordMark();
    while (true) {
      c.io.prompt(" Enter File Name ");
      s.fileName = c.io.readFileName(51);
      if (!usedByKaldo(c, trimRight(s.fileName))) break;
      if (!person)
        throw FatalError("cannot use \"" + trimRight(s.fileName) +
                         "\" as the element file: the name belongs to a file kaldo is using");
      c.io.forgetLastAnswer();
      c.io.line(" That name belongs to a file kaldo is using; choose another");
    }
    c.io.prompt(" Enter units: 1 in., 2 ft, 3 cm, 4 m ");
    c.io.readChecked([&] { return validLengthUnit(s.lengthUnit) ? "" : " The units must be 1, 2, 3 or 4"; },
                     s.lengthUnit);
    if (!validLengthUnit(s.lengthUnit))
      throw FatalError("bad length unit " + std::to_string(s.lengthUnit) + ": the units must be 1, 2, 3 or 4");
    // The listing's title line: in a replay before " New File? ", for a person
    // (who may be asked for the name again) once the file is open.
    auto titleLine = [&] {
      c.io.list("(/,' KALDO file: ',A51,' Length units:',A4)", {s.fileName, unitName(s.lengthUnit)});
    };
    if (!person) titleLine();
    c.io.prompt(" New File? ");
    int ans = 0;
    std::string name = trimRight(s.fileName);
    const bool create = readYesNo(c.io, ans) == 1;
    if (!person) {
      if (create) {
        createElementFile(c, name);
        break;
      }
      if (openElementFile(c, name)) break;
      continue;
    }
    if (const std::string problem = newFileProblem(c, name, create); !problem.empty()) {
      c.io.takeBack(mark);
      c.io.line(problem);
      continue;
    }
    try {
      if (create) {
        createElementFile(c, name);
      } else if (!openElementFile(c, name)) {
        c.io.takeBack(mark);
        continue;
      }
    } catch (const FatalError& e) {
      c.io.takeBack(mark);
      c.io.line(" " + name + ": " + e.reason() + "; give another name");
      continue;
    }
    titleLine();
    break;
  }
  c.files.open(KALDOT, KALDOT_NAME, OpenMode::Unknown);
}

namespace {

// Carries out the directive in the run's tokens; true for ex.
bool carryOut(Ctx& c) {
  RunState& s = c.run;
  const Tokens& t = s.tokens;
  if (t[1][0] == '?') {
    help(c, t.is(2, "pr") ? LISTING : CONSOLE);
  } else if ((t.is(1, "li") || t.is(1, "ed")) && (t[2][0] == 'f' || t[2][1] == 'i')) {
    if (t.is(3, "ri"))
      exportBSC(c, false);
    else if (t.is(3, "si"))
      exportBSC(c, true);
    else
      listFile(c, t.is(3, "pr") ? LISTING : CONSOLE);
  } else if (t.is(1, "li")) {
    oneElement(c, false);
  } else if (t.is(1, "ed")) {
    oneElement(c, true);
  } else if (t.is(1, "ad") && t.is(2, "el")) {
    addElements(c);
  } else if (t.is(1, "ad")) {
    arrayDirective(c);
  } else if (t.is(1, "ch") && t.is(2, "fr")) {
    changeFrequency(c);
  } else if (t.is(1, "si") && t.is(2, "fe")) {
    singleFeed(c);
  } else if (t.is(1, "pa")) {
    patternOfFile(c);
  } else if (t.is(1, "ex")) {
    return true;
  } else {
    c.io.line(" ??");
    c.io.hint(" Type ?? for the list of directives");
  }
  return false;
}

}  // namespace

bool directiveLoop(Ctx& c) {
  RunState& s = c.run;
  Tokens& t = s.tokens;
  while (true) {
    c.io.keepRecorded();  // the directives carried out so far stay in the recording
    c.io.prompt(" kaldo: ");
    try {
      readDirectiveTokens(c.io, t, s.ntokens);
    } catch (const Interrupted&) {
      throw RunEnds(SIGINT);  // CTRL C at " kaldo: " ends the run
    }
    const DirectiveStart start{s.elementCount, s.buf};
    try {
      if (carryOut(c)) return exitFile(c);
    } catch (const Interrupted&) {
      abandonDirective(c, start);  // CTRL C at a question of the directive
    }
  }
}


namespace {

// Ends a run before its " Another file? ": keeps what the user added (the
// header on disk matches the records, every record is on disk) and removes the
// scratch files.  Failures are passed over: the run is ending anyway.  True
// when an element file was open and its header is written.
bool endRunEarly(Ctx& c) {
  bool saved = false;
  try {
    if (c.run.fileOpen) {
      writeHeader(c);
      saved = true;
    }
  } catch (const FatalError&) {
  }
  c.files.flushAllQuietly();
  try {
    c.files.close(ELEMENT_FILE, true);
  } catch (const FatalError&) {
  }
  for (int scratch : {KALDO_TTP, KALDOT, CONFINE_SCRATCH}) {
    try {
      c.files.close(scratch, false);
    } catch (const FatalError&) {
    }
  }
  try {
    c.io.flushListing();
    c.plot.flushFile();
  } catch (const FatalError&) {
  }
  try {
    c.io.keepRecorded();
  } catch (const FatalError&) {
  }
  c.io.line("");
  c.io.flush();
  return saved;
}

// The end of a run at CTRL D (signal 0) or a stop signal; its exit status.
int endedBySignal(Ctx& c, int signal, std::ostream& errors) {
  const bool saved = endRunEarly(c);
  if (signal == 0) return 0;
  // Only a run that had an element file open has one to save.
  errors << "kaldo: stopped by signal " << signal << (saved ? "; the element file is saved" : "") << "\n";
  errors.flush();
  return 128 + signal;
}

}  // namespace

int runKaldo(std::istream& keyboard, std::ostream& console, std::ostream& errors, const std::filesystem::path& dir,
             LineEditor* editor) {
  RunOptions options;
  options.editor = editor;
  return runKaldo(keyboard, console, errors, dir, options);
}

namespace {

int runSession(std::istream& keyboard, std::ostream& console, std::ostream& errors, const std::filesystem::path& dir,
               const RunOptions& options) {
  Ctx c(keyboard, console, dir);
  if (options.filesInsideDir) c.files.keepFilesInside();
  c.run.patternWork = options.patternWork;
  c.io.attachLineEditor(options.editor);
  try {
    int seed = -1;
    uniformDeviate(c.ran, seed);  // the generator's start state; the value is not used
    c.files.checkScratchNames();
    c.io.openListing(c.files.resolve(LISTING_NAME));
    if (!options.recordFile.empty()) {
      auto out = std::make_unique<std::ofstream>(c.files.resolve(options.recordFile.string()),
                                                 std::ios::out | std::ios::trunc);
      if (!*out) fatal("cannot open it" + systemReason(), RECORDING, options.recordFile.string());
      c.io.recordTo(std::move(out), options.recordFile.string());
    }
    c.io.prompt(" Enter input 0 keyboard, 1 file ");
    int choice = 0;
    c.io.readKeyboardChecked(
        oneOf(choice, {0, 1}, " Type 0 to answer the questions at the keyboard, or 1 to read them from a command file"),
        choice);
    if (choice == 1) {
      c.io.inputUnit = COMMAND_FILE;
      while (true) {
        c.io.prompt(" Enter file ");
        std::string name = trimRight(c.io.readFileNameKeyboard(40));
        // A pipe is a fair command file (a FIFO fed by a script); a directory is not.
        std::error_code ec;
        const auto status = std::filesystem::status(c.files.resolve(name), ec);
        if (c.io.atTerminal() && !std::filesystem::exists(status)) {
          c.io.forgetLastAnswer();
          c.io.line(" There is no command file " + name + ": type its name again");
          continue;
        }
        if (c.io.atTerminal() && std::filesystem::is_directory(status)) {
          c.io.forgetLastAnswer();
          c.io.line(" " + name + " is a directory: type the command file's name again");
          continue;
        }
        c.io.openCommandFile(name, c.files.resolve(name));
        break;
      }
    }
    do {
      fileDialogue(c);
    } while (directiveLoop(c));
    c.files.close(KALDO_TTP, false);  // left open by an (ar) batch or a generator that did not finish
    c.io.keepRecorded();
    c.io.flush();
    return 0;
  } catch (const RunEnds& e) {
    // CTRL D at a terminal, or a stop signal: the run ends where it stands,
    // the batch being built is dropped.
    return endedBySignal(c, e.signal(), errors);
  } catch (const Interrupted&) {
    // CTRL C where no directive is being answered (the file dialogue).
    return endedBySignal(c, SIGINT, errors);
  } catch (FatalError& e) {
    c.io.placeInReplay(e);
    const std::string file = trimRight(c.run.fileName);
    const bool saved = endRunEarly(c);
    std::string message = e.what();
    // A replay that runs out of answers keeps all it did: the user is told so.
    if (saved && dynamic_cast<const InputEnded*>(&e)) message += "; the element file \"" + file + "\" is saved";
    errors << "kaldo: " << message << '\n';
    errors.flush();
    return 2;
  }
}

}  // namespace

int runKaldo(std::istream& keyboard, std::ostream& console, std::ostream& errors, const std::filesystem::path& dir,
             const RunOptions& options) {
  int status = runSession(keyboard, console, errors, dir, options);
  // A console that could not be written (a full disk, /dev/full) is a failure
  // of the run, however well the files went: the transcript is lost.
  errno = 0;
  console.flush();
  if (!console) {
    const std::string why = systemReason();
    errors << "kaldo: cannot write the console output" << why
           << "; the element file and the listing are written as the run left them\n";
    errors.flush();
    if (status == 0) status = 2;
  }
  return status;
}

}  // namespace kaldo
