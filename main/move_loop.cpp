// The move loop and the merge of a batch into the element file.
#include <complex>

#include "confine/confine.hpp"
#include "input/interrupt.hpp"
#include "generators/generators.hpp"
#include "geometry/rotations.hpp"
#include "amplitude/amplitude.hpp"
#include "session/context.hpp"
#include "main/kaldo.hpp"
#include "main/merge.hpp"
#include "main/pattern_summary.hpp"
#include "store/units.hpp"
#include "transforms/transforms.hpp"

namespace kaldo {

namespace {

constexpr const char* MOVE_HELP[] = {
    " MOVE Commands:",
    "  1. (tw) . . . . . . Twist Array",
    "  2. (ta) . . . . . . Sample Circular Taylor Distr.",
    "  3. (li) . . . . . . Sample Linear Distribution",
    "  4. (sp) . . . . . . Space Feed Distribution",
    "  5. (ti) . . . . . . Tilt Elements about plane Z axis",
    "  6. (ro,pl). . . . . Rotate Elements in Plane",
    "  7. (ro,ax). . . . . Rotate Array about Axis",
    "  8. (tr,pl). . . . . Translate elements in plane",
    "  9. (tr,ge). . . . . Translate elements in general",
    " 10. (pr,co). . . . . Project Array on to Cone",
    " 11. (pr,he). . . . . Project on to Cylindrical Helix",
    " 12. (pr,ep). . . . . Project on to Elliptical Helix",
    " 13. (ci) . . . . . . Confine array to circle",
    " 14. (re) . . . . . . Confine array to rectangle",
    " 15. (co,sp). . . . . Confine using spline of Y",
    " 16. (po) . . . . . . Confine array in polygon",
    " 17. (no) . . . . . . Normalize Array to power = 1",
    " 18. (mo) . . . . . . Apply spiral mode ",
    " 19. (qa) . . . . . . Quantize amplitudes",
    " 20. (ex) . . . . . . Exit and convert array",
    " 21. (pa) . . . . . . Pattern of the Batch",
};

// One move command: its words (a null second word matches any second token),
// the call, and whether it leaves the batch projected onto a surface.
struct MoveCommand {
  const char* w1;
  const char* w2;
  void (*run)(Ctx&, RunState&);
  bool projects;
};

// While the batch is flat, in the order they are tested.
constexpr MoveCommand FLAT[] = {
    {"ta", nullptr, [](Ctx& c, RunState& s) { sampleCircularTaylor(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"li", nullptr, [](Ctx& c, RunState& s) { sampleLinearDistribution(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"sp", nullptr, [](Ctx& c, RunState& s) { weightBySpaceFeed(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"qa", nullptr, [](Ctx& c, RunState& s) { quantiseAmplitudes(c, s.base, s.count, s.workUnit); }, false},
    {"tw", nullptr, [](Ctx& c, RunState& s) { twistBatch(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"mo", nullptr, [](Ctx& c, RunState& s) { imposeSpiralMode(c, s.base, s.count, s.workUnit); }, false},
    {"ro", "pl", [](Ctx& c, RunState& s) { rotateInPlane(c, s.base, s.count, s.workUnit); }, false},
    {"tr", "pl", [](Ctx& c, RunState& s) { translateBatch(c, s.base, s.count, 1, s.workUnit, s.lengthUnit); }, false},
    {"ti", nullptr, [](Ctx& c, RunState& s) { tiltElements(c, s.base, s.count, s.workUnit); }, false},
    {"ro", "ax", [](Ctx& c, RunState& s) { rotateAboutAxisThrough(c, s.base, s.count, s.workUnit); }, false},
    {"tr", "ge", [](Ctx& c, RunState& s) { translateBatch(c, s.base, s.count, 2, s.workUnit, s.lengthUnit); }, false},
    {"pr", "co", [](Ctx& c, RunState& s) { projectOntoCone(c, s.base, s.count, s.workUnit, s.lengthUnit); }, true},
    {"pr", "he", [](Ctx& c, RunState& s) { projectOntoHelix(c, s.base, s.count, s.workUnit, s.lengthUnit); }, true},
    {"pr", "ep", [](Ctx& c, RunState& s) { projectOntoEllipticalHelix(c, s.base, s.count, s.workUnit, s.lengthUnit); }, true},
    {"pr", "bu", [](Ctx& c, RunState& s) { projectOntoBullet(c, s.base, s.count, s.workUnit, s.lengthUnit); }, true},
    {"ci", nullptr, [](Ctx& c, RunState& s) { confineToEllipse(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"re", nullptr, [](Ctx& c, RunState& s) { confineToRectangle(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"po", nullptr, [](Ctx& c, RunState& s) { confineToPolygon(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"co", "sp", [](Ctx& c, RunState& s) { confineBySpline(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"no", nullptr, [](Ctx& c, RunState& s) { normalisePower(c, s.base, s.count, s.workUnit); }, false},
    {"pa", nullptr, [](Ctx& c, RunState& s) { patternOfBatch(c, s.base, s.count, s.workUnit); }, false},
};

// After a projection only these remain.
constexpr MoveCommand PROJECTED[] = {
    {"ro", nullptr, [](Ctx& c, RunState& s) { rotateAboutAxisThrough(c, s.base, s.count, s.workUnit); }, false},
    {"tr", nullptr, [](Ctx& c, RunState& s) { translateBatch(c, s.base, s.count, 2, s.workUnit, s.lengthUnit); }, false},
    {"sp", nullptr, [](Ctx& c, RunState& s) { weightBySpaceFeed(c, s.base, s.count, s.workUnit, s.lengthUnit); }, false},
    {"pa", nullptr, [](Ctx& c, RunState& s) { patternOfBatch(c, s.base, s.count, s.workUnit); }, false},
};

// Carries out the commands of the table that the line names; false when it
// names none.
template <size_t K>
bool dispatch(Ctx& c, const MoveCommand (&table)[K], const Tokens& t) {
  bool known = false;
  for (const MoveCommand& m : table) {
    if (!t.is(1, m.w1)) continue;
    if (m.w2 && !t.is(2, m.w2)) continue;
    known = true;
    c.run.projectionRefused = 0;
    // A command that would store a NaN or an infinity in the batch (a
    // translation past the largest number, a projection of such a batch) is
    // undone whole: the batch is as it was before the command.
    RecordFile& batch = c.files.unit(c.run.workUnit);
    const int count = c.run.count;
    const Record buf = c.run.buf;
    batch.startJournal();
    try {
      m.run(c, c.run);
      batch.endJournal();
    } catch (const NonFiniteRecord&) {
      batch.rollBack();
      c.run.count = count;
      c.run.projectionRefused = 1;
      c.io.line(" The command would store a value too large or undefined: the batch is unchanged");
    } catch (const Interrupted&) {
      // CTRL C at one of its questions: the command is abandoned whole.
      batch.rollBack();
      c.run.count = count;
      c.run.buf = buf;
      c.run.projectionRefused = 1;
      c.io.takeBack(c.io.commandMark());  // a replay of the run never sees it
      c.io.line(" Abandoned: the batch is unchanged");
    }
    if (m.projects && !c.run.projectionRefused) c.run.projection = 1;
  }
  return known;
}

// True when the line names a command of the flat batch, which a projection
// has taken away.
bool flatOnly(const Tokens& t) {
  for (const MoveCommand& m : FLAT)
    if (t.is(1, m.w1) && (!m.w2 || t.is(2, m.w2))) return true;
  return false;
}

void moveHelp(Ctx& c, int unit) {
  if (unit == LISTING) c.io.noteListing();
  for (const char* s : MOVE_HELP) {
    if (unit == LISTING)
      c.io.list("(A)", {s});
    else
      c.io.line(s);
  }
}

// The warning at " move: " before a batch would be lost.
std::string notMerged(int count) {
  return " " + std::to_string(count) + (count == 1 ? " element" : " elements") +
         " not merged: type ex to merge " + (count == 1 ? "it" : "them");
}

// Drops the batch of an array directive abandoned at " move: ": nothing is
// merged, and a recording of the run keeps nothing of the directive.
void dropBatch(Ctx& c, size_t directiveMark) {
  if (c.run.workUnit == KALDO_TTP) c.files.close(KALDO_TTP, false);
  c.io.takeBack(directiveMark);
  c.io.line(" The batch is dropped: nothing merged");
}

}  // namespace

void moveLoop(Ctx& c) {
  Tokens t;
  int n = 0;
  const size_t directiveMark = c.io.commandMark();  // before the array directive's line
  // The key a person pressed at the last " move: " with elements not merged:
  // pressed again, it leaves without them.
  enum class Warned { None, CtrlD, CtrlC } warned = Warned::None;
  while (true) {
    c.io.prompt(" move: ");
    const Warned before = warned;
    warned = Warned::None;
    try {
      readDirectiveTokens(c.io, t, n);
    } catch (const RunEnds& e) {
      // CTRL D: the run ends, but first a person is told what it would lose.
      if (e.signal() != 0 || c.run.count == 0 || before == Warned::CtrlD) throw;
      c.io.line(notMerged(c.run.count) + ", or CTRL D again to leave without them");
      warned = Warned::CtrlD;
      continue;
    } catch (const Interrupted&) {
      // CTRL C abandons the array directive, once a person has been told.
      if (c.run.count == 0 || before == Warned::CtrlC) {
        dropBatch(c, directiveMark);
        return;
      }
      c.io.line(notMerged(c.run.count) + ", or CTRL C again to drop them");
      warned = Warned::CtrlC;
      continue;
    }
    const bool projected = c.run.projection != 0;
    const bool known = projected ? dispatch(c, PROJECTED, t) : dispatch(c, FLAT, t);
    // A line that names no command is passed over in silence; a person at the
    // terminal is told where the commands are listed.
    const bool empty = n == 1 && t[1] == std::string_view("          ");
    if (!known && !empty && t[1][0] != '?' && !t.is(1, "ex")) {
      if (projected && flatOnly(t))
        c.io.hint(" After a projection only ro, tr, sp, pa and ex apply; type ? for the list of move commands");
      else
        c.io.hint(" Type ? for the list of move commands");
    }
    if (t[1][0] == '?') moveHelp(c, t.is(2, "pr") ? LISTING : CONSOLE);
    if (t.is(1, "ex")) {
      try {
        merge(c);
      } catch (const Interrupted&) {
        // CTRL C at the merge's questions: nothing merged, the batch stays.
        c.io.takeBack(c.io.commandMark());
        c.io.line(" Abandoned: nothing merged");
        continue;
      }
      return;
    }
  }
}

void merge(Ctx& c) {
  RunState& s = c.run;
  c.io.prompt(" Enter Final New Z axis Rotation of Antennas (array) ");
  float a = 0;
  c.io.read(a);
  const Mat3 rz = finalRotation(a * DEG);
  int start = 0, m = 1;
  bool subArray = s.workUnit == KALDOT;
  if (subArray) {
    c.io.prompt(" Enter Start element, number of elements in subarray ");
    c.io.readChecked(
        [&] {
          if (start >= 1 && m >= 1 && static_cast<long long>(start) + m - 1 <= s.elementCount) return std::string();
          return " The sub-array must lie in the element file, elements 1 to " + std::to_string(s.elementCount) +
                 ": type its first element and its number of elements";
        },
        start, m);
    // A sub-array that does not lie inside the element file: the batch is dropped.
    if (start < 1 || m < 1 || static_cast<long long>(start) + m - 1 > s.elementCount) {
      c.io.line(" The sub-array does not lie in the file: nothing merged");
      return;
    }
  }
  if (s.count > 0 && static_cast<long long>(s.count) * m > MAX_ELEMENTS - s.elementCount) {
    c.io.put("(' The element file can hold at most ',I5,' elements: nothing merged')", {MAX_ELEMENTS});
  } else {
    // Hands every merged record, in order, to emit(record number, record).
    const RecordFile& batch = c.files.unit(s.workUnit);
    const RecordFile& elementsRead = c.files.unit(ELEMENT_FILE);
    auto mergedRecords = [&](auto&& emit) {
      Record r;
      int next = s.elementCount;
      for (int i = 1; i <= s.count; ++i) {
        batch.read(s.base + i + 1, r);
        if (!subArray) {
          toMergedElement(r, rz, s.k);
          if (!emit(s.elementCount + i + 1, r)) return false;
          continue;
        }
        Vec3 p{r.X, r.Y, r.Z};
        float are = r.Are, aim = r.Aim;
        Mat3 t = matrixProduct(rz, r.M);
        Vec3 q{s.k * p[0], s.k * p[1], s.k * p[2]};
        for (int j = 1; j <= m; ++j) {
          elementsRead.read(start + j, r);
          float bre = r.Are, bim = r.Aim;
          r.Are = bre * are - bim * aim;
          r.Aim = bre * aim + bim * are;
          Vec3 turned = matrixProduct(Vec3{r.X, r.Y, r.Z}, t);
          r.X = turned[0] + q[0];
          r.Y = turned[1] + q[1];
          r.Z = turned[2] + q[2];
          r.M = matrixProduct(r.M, t);
          Vec3 e;
          eulerAnglesOf(r.M, e);
          r.e1 = e[0];
          r.e2 = e[1];
          r.e3 = e[2];
          if (!emit(next + 2, r)) return false;
          next = next + 1;
        }
      }
      return true;
    };
    // A batch with a word that would overflow in the element file (a position
    // too far out for the wavenumber) is refused whole.  The merged records go
    // past the counted ones and are counted only once all of them are written;
    // a refusal part-way cuts the file back to the length it had.
    RecordFile& elements = c.files.unit(ELEMENT_FILE);
    const long length = elements.records();
    Record last = s.buf;
    bool written = true;
    try {
      mergedRecords([&](int at, const Record& r) {
        elements.write(at, r);  // refuses a record with a NaN or an infinity
        last = r;
        return true;
      });
    } catch (const NonFiniteRecord&) {
      written = false;
    }
    if (!written) {
      elements.cutTo(length);
      c.io.line(" The batch holds a value too large to store: nothing merged");
    } else {
      s.buf = last;
      if (s.count > 0) setElementCount(c, s.elementCount + s.count * m);
    }
  }
  if (s.workUnit == KALDO_TTP) c.files.close(KALDO_TTP, false);
}

}  // namespace kaldo
