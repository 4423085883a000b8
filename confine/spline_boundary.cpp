// Confinement by a spline curve of Y along X read from a table file.
#include "confine/spline_boundary.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "confine/confine.hpp"
#include "confine/scheme.hpp"
#include "numeric/spline.hpp"
#include "store/units.hpp"

namespace kaldo {

// Removes the elements on one side of a curve through table points, or beyond the table's X range.
// Each trial copies the batch to the scratch file, reads two columns of a table, shifts the
// points, sorts them by X with the heap sort here, fits a natural cubic spline and tests the
// elements against it. A failure ends the command at once for a person; a replay first goes
// through the remaining questions, with the steps that need the table skipped. The working file
// changes only when an accepted trial is packed.
void sortPairs(int n, std::span<float> a, std::span<float> b) {
  // A single pair must return here: ir would go from 1 to 0 and miss the stop at 1 below.
  if (n < 2 || a.size() < static_cast<size_t>(n) || b.size() < static_cast<size_t>(n)) return;
  // 1-based heap indices over the 0-based spans.
  auto A = [&](int i) -> float& { return a[static_cast<size_t>(i - 1)]; };
  auto B = [&](int i) -> float& { return b[static_cast<size_t>(i - 1)]; };
  // While l > 1 the pairs are being ordered into a heap, largest a on top; after that each pass
  // retires the top. With n = 4, l starts at 3, so slots 2 and 1 are sifted before the first
  // retirement.
  int l = n / 2 + 1;
  int ir = n;
  while (true) {
    float ra, rb;
    if (l > 1) {
      l = l - 1;
      ra = A(l);
      rb = B(l);
    } else {
      ra = A(ir);
      rb = B(ir);
      // The largest remaining a moves to the end of the heap, and the pair it displaces is sifted
      // down from the top. b follows each move of a and is never compared.
      A(ir) = A(1);
      B(ir) = B(1);
      ir = ir - 1;
      if (ir == 1) {
        A(1) = ra;
        B(1) = rb;
        return;
      }
    }
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && A(j) < A(j + 1)) j = j + 1;
      if (ra < A(j)) {
        A(i) = A(j);
        B(i) = B(j);
        i = j;
        j = j + j;
      } else {
        j = ir + 1;
      }
    }
    A(i) = ra;
    B(i) = rb;
  }
}

namespace {
constexpr int TABLE_FILE = 36;
constexpr int MAX_ROWS = 501;
constexpr int MAX_COLUMNS = 20;

// The first X that two points share, in ascending x; false when there is none.
bool sharedX(std::span<const float> sortedX, float& x) {
  for (size_t i = 1; i < sortedX.size(); ++i) {
    if (!(sortedX[i - 1] < sortedX[i])) {
      x = sortedX[i];
      return true;
    }
  }
  return false;
}
}  // namespace

void confineBySpline(Ctx& c, int base, int& count, int unit, int lengthUnit) {
  using confine::Row;
  confine::ScratchFile scratch(c);
  const float F = unitFactor(lengthUnit);
  ConfineState& st = c.confine;
  std::array<float, MAX_ROWS> x{}, y{}, bs{}, cs{}, ds{};
  std::array<float, MAX_COLUMNS> row{};
  std::vector<unsigned char> removed;
  while (true) {
    // Every trial starts from the unchanged working file.
    float rmax = 0;
    float xmin = 5000.0f, xmax = -5000.0f, ymin = 5000.0f, ymax = -5000.0f;
    confine::copyBatch(c, base, count, unit, [&](int, const Record& r) {
      float rad = std::sqrt(r.X * r.X + r.Y * r.Y);
      if (rad > rmax) rmax = rad;
      if (r.X < xmin) xmin = r.X;
      if (r.X > xmax) xmax = r.X;
      if (r.Y < ymin) ymin = r.Y;
      if (r.Y > ymax) ymax = r.Y;
    });
    c.io.put(
        "(' Maximum Radius = ',1P,E13.5,/,' X-axis  Min: ',E13.5,'  Max: ',E13.5,/,"
        "' Y-axis  Min: ',E13.5,'  Max: ',E13.5,/,/,' Spline of Y points along X-axis',/,"
        "' X, Y values with points counted',/,' Enter file with table of X and Y ',$)",
        {rmax * F, xmin * F, xmax * F, ymin * F, ymax * F});
    NamedFile file = askForTextFile(c, "table file", " Enter file with table of X and Y ", c.io.personAnswers(),
                                    [&] { return c.io.readFileName(40); });
    const std::string& name = file.name;
    const std::string what = "Table file " + name + ": ";
    // A trial that cannot be made: a person is told at once; a replay still
    // answers the rest of the trial and its "OK?", and is told at the end.
    std::string failed;
    // True tells the caller to return at once. False means a replay goes on with failed set, so
    // the later steps that use the table check failed.empty() first. The first reason is the one
    // kept.
    auto fail = [&](const std::string& why) {
      if (failed.empty()) failed = why;
      if (!c.io.personAnswers()) return false;
      c.io.takeBack(c.io.commandMark());  // refused part-way: a replay of the run never sees it
      confine::refuse(c, why);
      return true;
    };
    if (!file.stream && fail("Cannot open table file " + name + " (" + file.why + ")")) return;
    int n = 0;
    float xmint = 5000.0f, xmaxt = -5000.0f, ymint = 5000.0f, ymaxt = -5000.0f;
    {
      c.io.prompt(" Enter columns with X, Y data ");
      c.io.readChecked(
          [&] {
            const bool ok = st.columnX >= 1 && st.columnX <= MAX_COLUMNS && st.columnY >= 1 && st.columnY <= MAX_COLUMNS;
            return ok ? std::string() : std::string(" The columns must be 1 to 20");
          },
          st.columnX, st.columnY);
      const int cx = st.columnX, cy = st.columnY;
      if (failed.empty() && (cx < 1 || cx > MAX_COLUMNS || cy < 1 || cy > MAX_COLUMNS) &&
          fail("The columns must be 1 to 20"))
        return;
      if (failed.empty()) {
        TextInput table(TABLE_FILE, name, std::move(file.stream));
        std::vector<ListItem> items;
        // Each row must supply every column up to the larger of the two: X in 1 and Y in 3 needs
        // three numbers.
        for (int i = 0; i < std::max(cx, cy); ++i) items.push_back(listItem(row[static_cast<size_t>(i)]));
        while (true) {
          Row got = confine::readRow(table, items);
          if (got == Row::End) break;
          if (got == Row::Bad) {
            if (fail(what + "cannot read " + std::to_string(items.size()) + " numbers from row " +
                     std::to_string(n + 1)))
              return;
            break;
          }
          // The test comes after the read, so exactly 501 rows pass and a 502nd is refused before
          // it could be stored past the end of x and y.
          if (n == MAX_ROWS) {
            if (fail(what + "more than 501 rows")) return;
            break;
          }
          float xv = row[static_cast<size_t>(cx - 1)];
          float yv = row[static_cast<size_t>(cy - 1)];
          x[static_cast<size_t>(n)] = xv;
          y[static_cast<size_t>(n)] = yv;
          n = n + 1;
          if (xv < xmint) xmint = xv;
          if (xv > xmaxt) xmaxt = xv;
          if (yv < ymint) ymint = yv;
          if (yv > ymaxt) ymaxt = yv;
        }
      }  // the table file is closed once read
    }
    const auto un = static_cast<size_t>(n);
    if (failed.empty() && n < 2 &&
        fail(what + std::to_string(n) + (n == 1 ? " row" : " rows") + ", at least 2 are needed"))
      return;
    if (failed.empty()) {
      std::vector<float> sorted(x.begin(), x.begin() + n);
      std::sort(sorted.begin(), sorted.end());
      float same = 0;
      if (sharedX(sorted, same) && fail(what + "two rows have X = " + freeFormatValue(same))) return;
    }

    if (failed.empty())
      c.io.put("(' File X-axis Max: ',1P,E13.5,' Min: ',E13.5,/,'      Y-axis Max: ',E13.5,' Min: ',E13.5)",
               {xmaxt, xmint, ymaxt, ymint});
    c.io.prompt(" Enter X-axis shift, Y boundary increase ");
    c.io.read(st.shiftX, st.increaseY);
    const float shift = st.shiftX / F;
    const float increase = st.increaseY / F;
    const float xlo = xmint + shift;
    const float xhi = xmaxt + shift;
    if (failed.empty()) {
      for (size_t i = 0; i < un; ++i) {
        x[i] = x[i] + shift;
        y[i] = y[i] + increase;
      }
      sortPairs(n, x, y);
      // The shift can round two distinct X to the same float: 0.001 and 0.002 both become 100000
      // when 100000 is added, as floats there lie about 0.008 apart. The spline needs strictly
      // rising X.
      float same = 0;
      if (sharedX(std::span<const float>(x.data(), un), same) &&
          fail(what + "two rows have X = " + freeFormatValue(same) + " once shifted"))
        return;
      if (failed.empty()) naturalSpline(x, y, n, bs, cs, ds);
    }

    c.io.prompt(" Enter size of array element X,Y ");
    c.io.read(st.sizeX, st.sizeY);
    const float dx = st.sizeX / F;
    const float dy = st.sizeY / F;
    c.io.prompt(" Remove elements: +1 above, -1 below spline curve ");
    c.io.readChecked(oneOf(st.side, {1, -1}, " Type +1 to remove the elements above the curve, -1 those below"),
                     st.side);
    const int side = st.side;
    if (!failed.empty()) {
      // The batch, unchanged, is offered; another trial may name a table that can be used.
      if (confine::accepted(c, count)) {
        confine::refuse(c, failed);
        return;
      }
      continue;
    }

    // True when the test point (u, v) removes the element.
    auto crosses = [&](float u, float v) {
      // The spline is not extended past its end points: outside the shifted table range an element
      // goes, whichever side was chosen.
      if (u < xlo || u > xhi) return true;
      if (side != 1 && side != -1) return false;
      float s = 0, slope = 0;
      evaluateSpline(x, y, bs, cs, ds, n, u, s, slope);
      // A point exactly on the curve stays: with s = 2 and side 1, v = 2 stays and v = 2.5 goes.
      return side == 1 ? v > s : v < s;
    };
    int kept = confine::decide(c, count, removed, [&](int, const Record& r) {
      bool out;
      if (dx > 0.0f || dy > 0.0f) {
        // An element with a size goes as soon as one corner crosses. With a table range ending at
        // 10 and size 1 in X, an element at X = 9.8 has a corner at 10.3 and goes.
        float hx = dx / 2.0f, hy = dy / 2.0f;
        out = crosses(r.X + hx, r.Y + hy) || crosses(r.X - hx, r.Y + hy) || crosses(r.X + hx, r.Y - hy) ||
              crosses(r.X - hx, r.Y - hy);
      } else {
        out = crosses(r.X, r.Y);
      }
      // An element already without excitation counts as removed.
      return !out && std::sqrt(r.Are * r.Are + r.Aim * r.Aim) != 0.0f;
    });
    if (confine::accepted(c, kept)) {
      // No reference excitation is passed, so the survivors keep their own, unlike in the ellipse,
      // rectangle and polygon commands.
      confine::pack(c, base, count, unit, removed);
      return;
    }
  }
}

}  // namespace kaldo
