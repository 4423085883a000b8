#pragma once
// The trial-and-confirm scheme shared by the confinement commands.
//
// The batch is copied to the scratch file "kaldo.tmp"; each trial decides for
// every element afresh whether it stays, marking removal in a table of its own
// (never through the excitation, so that an element whose excitation is 0 can
// stay); once the user accepts a trial the remaining elements are packed, in
// their order, into the working file from record base + 2 on.
#include <sstream>
#include <string>
#include <vector>

#include "input/fatal.hpp"
#include "input/freeformat.hpp"
#include "input/tokens.hpp"
#include "session/context.hpp"
#include "store/element_file.hpp"

namespace kaldo::confine {

// Holds "kaldo.tmp" open for one command and deletes it however the command
// ends: accepted, ended on an unusable file, or stopped by a fatal failure.
class ScratchFile {
 public:
  explicit ScratchFile(Ctx& c) : c_(c) { c_.files.open(CONFINE_SCRATCH, CONFINE_SCRATCH_NAME, OpenMode::Unknown); }
  ~ScratchFile() { c_.files.close(CONFINE_SCRATCH, false); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

 private:
  Ctx& c_;
};

// Copies element k (record base + k + 1 of the working file) to scratch record
// k + 1, for k = 1..count, calling seen(k, record) on each.
template <class F>
void copyBatch(Ctx& c, int base, int count, int unit, F&& seen) {
  Record& r = c.run.buf;
  for (int k = 1; k <= count; ++k) {
    c.files.read(unit, base + k + 1, r);
    c.files.write(CONFINE_SCRATCH, k + 1, r);
    seen(k, r);
  }
}

// The first element's excitation (the reference excitation) and the extent of
// the batch in X and Y, gathered while the batch is copied to the scratch file.
struct BatchExtent {
  float refRe = 0, refIm = 0;
  float xmin = 500000.0f, xmax = -500000.0f, ymin = 500000.0f, ymax = -500000.0f;
};

inline BatchExtent copyBatchWithExtent(Ctx& c, int base, int count, int unit) {
  BatchExtent e;
  copyBatch(c, base, count, unit, [&](int k, const Record& r) {
    if (k == 1) {
      e.refRe = r.Are;
      e.refIm = r.Aim;
    }
    if (r.X < e.xmin) e.xmin = r.X;
    if (r.X > e.xmax) e.xmax = r.X;
    if (r.Y < e.ymin) e.ymin = r.Y;
    if (r.Y > e.ymax) e.ymax = r.Y;
  });
  return e;
}

// One trial: removed[k - 1] = !inside(k, record) for every element; returns the
// number that stay.
template <class F>
int decide(Ctx& c, int count, std::vector<unsigned char>& removed, F&& inside) {
  removed.assign(static_cast<size_t>(count), 0);
  Record& r = c.run.buf;
  int kept = count;
  for (int k = 1; k <= count; ++k) {
    c.files.read(CONFINE_SCRATCH, k + 1, r);
    if (!inside(k, r)) {
      removed[static_cast<size_t>(k - 1)] = 1;
      kept = kept - 1;
    }
  }
  return kept;
}

// Shows the number that would stay and asks whether to accept the trial.
inline bool accepted(Ctx& c, int kept) {
  c.io.put("(I5,' Elements in array, OK? ',$)", {kept});
  int ans = 0;
  return readYesNo(c.io, ans) == 1;
}

// Packs the elements that stay into the working file from record base + 2 on;
// with a reference excitation every one of them is given it.  count becomes
// the number packed.
inline void pack(Ctx& c, int base, int& count, int unit, const std::vector<unsigned char>& removed,
                 const float* refRe = nullptr, const float* refIm = nullptr) {
  Record& r = c.run.buf;
  int next = base + 1;
  for (int k = 1; k <= count; ++k) {
    c.files.read(CONFINE_SCRATCH, k + 1, r);
    if (removed[static_cast<size_t>(k - 1)]) {
      r.Are = 0;
      r.Aim = 0;
      continue;
    }
    if (refRe) {
      r.Are = *refRe;
      r.Aim = *refIm;
    }
    next = next + 1;
    c.files.write(unit, next, r);
  }
  count = next - base - 1;
}

// Tells why a file cannot be used; the command then ends, the batch unchanged.
inline void refuse(Ctx& c, const std::string& why) { c.io.line(" " + why + "; array unchanged"); }

// A command whose trials cannot be made (its file cannot be used) still reads,
// in a replay, the answers its trials ask for: askTrial() asks what a trial
// has left to ask, and the batch of count elements, unchanged, is offered
// until a trial is accepted.  Then why is said.  A person at the terminal is
// told at once.
template <class Ask>
void refuseTrials(Ctx& c, int count, const std::string& why, Ask&& askTrial) {
  if (!c.io.personAnswers()) {
    do {
      askTrial();
    } while (!accepted(c, count));
  } else {
    c.io.takeBack(c.io.commandMark());  // refused part-way: a replay of the run never sees it
  }
  refuse(c, why);
}

enum class Row { Ok, End, Bad };

// Reads the items from the next line of a polygon or table file that is not
// blank, from that line alone: a line that holds too few values, or a value
// that is not a number, gives Bad.  End at the end of the file.
inline Row readRow(TextInput& file, const std::vector<ListItem>& items) {
  std::string line;
  do {
    if (!file.getLine(line)) return Row::End;
  } while (line.find_first_not_of(" \t") == std::string::npos);
  std::istringstream one(line);
  TextInput in(file.unit(), file.name(), one);
  try {
    readList(in, items);
  } catch (const FatalError&) {
    return Row::Bad;
  }
  return Row::Ok;
}

}  // namespace kaldo::confine
