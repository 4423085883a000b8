// li,fi,ri and li,fi,si: the BSC command file of the whole array.
#include "export/export.hpp"

#include <climits>
#include <filesystem>
#include <fstream>
#include <vector>

#include "geometry/rotations.hpp"
#include "input/fatal.hpp"
#include "session/context.hpp"
#include "store/units.hpp"

namespace kaldo {

namespace {

constexpr int BSC_FILE = 64;

// The pattern name as BSC version 4 wants it: in double quotes.
std::string quotedPattern(const std::string& name) {
  if (!name.empty() && name[0] == '"') return name;
  std::string q = "\"" + trimRight(name) + "\"";
  q.resize(70, ' ');
  return q;
}

// Hands the text of one element's entry to the deck's stream.
void writeDeck(std::ofstream& out, const std::string& outName, std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) fatal("cannot write it" + systemReason(), BSC_FILE, outName);
  text.clear();
}

}  // namespace

void exportBSC(Ctx& c, bool sources) {
  Dialogue& io = c.io;
  BscState& b = c.bsc;
  io.prompt(" Enter output listing file ");
  std::string outName = trimRight(io.readFileNameQuiet(70));
  io.prompt(" Enter interpolated receiver/source file ");
  std::string pattern = io.readTextQuiet(70);
  io.prompt(" Enter 3 rotation angles of array ");
  Vec3 angles{};
  io.read(angles[0], angles[1], angles[2]);
  std::array<int, 3> axes{3, 2, 3};
  // Why no deck can be written ("" when it can).  A person at a terminal is
  // asked a wrong axis code again; a replay reads the rest of the dialogue and
  // then writes nothing, so that the answers after it stay in step.
  std::string refusal;
  io.prompt(" Enter rotation axes: ");
  auto axesOk = [&] {
    bool ok = true;
    for (int a : axes) ok = ok && a >= 1 && a <= 3;
    return ok;
  };
  io.readQuietChecked([&] { return axesOk() ? std::string() : std::string(" Axis codes are 1 (X), 2 (Y) or 3 (Z)"); },
                      axes[0], axes[1], axes[2]);
  if (!axesOk()) refusal = " Axis codes are 1 (X), 2 (Y) or 3 (Z): nothing written";
  io.put("(' Enter translation after rotation ',A4,' ',$)", {unitName(c.run.lengthUnit)});
  Vec3 shift{};
  io.read(shift[0], shift[1], shift[2]);
  float f = unitFactor(c.run.lengthUnit);
  for (float& v : shift) v = v / f;
  io.prompt(" Enter BSC version: 3 or 4 ");
  int version = 4;
  io.readChecked(oneOf(version, {3, 4}, " The BSC version must be 3 or 4"), version);
  int type = 0;
  if (version == 3) {
    io.put(
        "(' Enter type: 1 .adf complex',/,'             2 .adf amp. & phase',/,'            -1 .paf complex',/,"
        "'            -2 .paf amp. & phase ',/,'            -3 .paf RHC & LHC ',$)");
    io.readChecked(oneOf(type, {1, 2, -1, -2, -3}, " The type must be 1, 2, -1, -2 or -3"), type);
  } else {
    pattern = quotedPattern(pattern);
  }
  std::filesystem::path outPath = c.files.resolve(outName);
  if (refusal.empty() && usedByKaldo(c, outName)) {
    refusal = " The BSC file cannot be the element file or one of kaldo's own files: nothing written";
    if (io.personAnswers()) {
      io.line(refusal);
      return;
    }
  }
  // A large stream buffer: the deck of a big array goes to the file in a few
  // transfers.  Declared first, it outlives the stream.
  std::vector<char> deckBuffer;
  std::ofstream out;
  if (refusal.empty()) {
    deckBuffer.resize(256 * 1024);
    out.rdbuf()->pubsetbuf(deckBuffer.data(), static_cast<std::streamsize>(deckBuffer.size()));
    out.open(outPath, std::ios::out | std::ios::trunc);
    if (!out) fatal("cannot open it" + systemReason(), BSC_FILE, outName);
  }
  if (sources) {
    io.prompt(" Enter step angle: start, increment, # (0 coupling)");
    io.readEchoChecked(
        "(2F8.2,I4)",
        inRange(b.stepCount, 0, INT_MAX, " The number of steps must be 0 (coupling) or more"), b.stepStart,
        b.stepInc, b.stepCount);
    if (b.stepCount > 0) {
      io.prompt(" Enter scan angle: start, increment, # ");
      io.readEcho("(2F8.2,I4)", b.scanStart, b.scanInc, b.scanCount);
      io.prompt(" Enter contour type: 1 conic, 2 great circle ");
      io.readChecked(oneOf(b.contour, {1, 2}, " The contour type must be 1 (conic) or 2 (great circle)"), b.contour);
    }
  }
  if (!refusal.empty()) {
    io.line(refusal);
    return;
  }
  for (float& a : angles) a = a * DEG;
  Mat3 rarr;
  eulerRotation(angles, axes, rarr);
  // The deck's layouts, parsed once for the whole array.
  const CompiledLayout sourceEntry("('NS:',/,'SI:',/,3F11.5,/,4F11.4)");
  const CompiledLayout receiverEntry("('NR:',/,'RI:',/,3F11.5,/,4F11.4)");
  const CompiledLayout ten("('10')");
  const CompiledLayout patternLine("(A70)");
  const CompiledLayout typeLine("(I3)");
  const CompiledLayout vfLines("('VF:',/,4F9.3)");
  const CompiledLayout conicStep("(' T ',2F9.4,I5)");
  const CompiledLayout greatCircleStep("(' F ',2F9.4,I5)");
  const CompiledLayout scanLine("(2F9.4,I5)");
  const CompiledLayout couplingLines("('PR:',/,' 1., 1.')");
  const CompiledLayout xqLine("('XQ:')");
  Record& r = c.run.buf;
  std::string deck;  // one element's entry, the buffer reused for every element
  auto write = [&deck](const CompiledLayout& layout, std::initializer_list<FmtArg> args) {
    layout.appendTo(deck, args);
  };
  for (int n = 1; n <= c.run.elementCount; ++n) {
    c.files.read(ELEMENT_FILE, n + 1, r);
    Mat3 t = matrixProduct(r.M, rarr);
    float thz = 0, phz = 0, thx = 0, phx = 0;
    pointingAndXAxisAngles(t, thz, phz, thx, phx);
    thz /= DEG;
    phz /= DEG;
    thx /= DEG;
    phx /= DEG;
    Vec3 p{r.X / c.run.k, r.Y / c.run.k, r.Z / c.run.k};
    Vec3 q = matrixProduct(p, rarr);
    for (int i = 0; i < 3; ++i) q[static_cast<size_t>(i)] += shift[static_cast<size_t>(i)];
    if (sources)
      write(sourceEntry, {q[0], q[1], q[2], thz, phz, thx, phx});
    else
      write(receiverEntry, {q[0], q[1], q[2], thz, phz, thx, phx});
    if (version == 4) write(ten, {});
    write(patternLine, {pattern});
    if (version == 3) write(typeLine, {type});
    if (sources && b.stepCount > 0) {
      write(vfLines, {thz, phz, thx, phx});
      if (b.contour == 1) write(conicStep, {b.stepStart, b.stepInc, b.stepCount});
      if (b.contour == 2) write(greatCircleStep, {b.stepStart, b.stepInc, b.stepCount});
      write(scanLine, {b.scanStart, b.scanInc, b.scanCount});
    }
    if (sources && b.stepCount == 0) write(couplingLines, {});
    write(xqLine, {});
    writeDeck(out, outName, deck);
  }
  out.close();
  if (!out) fatal("cannot write it" + systemReason(), BSC_FILE, outName);
}

}  // namespace kaldo
