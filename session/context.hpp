#pragma once
// The run context: everything one run of kaldo owns.  Nothing lives outside it,
// so that many whole dialogues can run one after another in one process.
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "input/dialogue.hpp"
#include "input/tokens.hpp"
#include "numeric/random.hpp"
#include "session/command_state.hpp"
#include "session/confine_state.hpp"
#include "session/generator_state.hpp"
#include "session/plot_state.hpp"
#include "session/transform_state.hpp"
#include "store/element_file.hpp"
#include "store/record.hpp"

namespace kaldo {

// What the directive and move loops keep for the run: the open element file,
// the last directive line and the batch being built.
struct RunState {
  std::string fileName;      // the element file's name as typed (51 characters)
  int lengthUnit = 1;        // 1..4
  int elementCount = 0;                 // element count of the open element file
  float freq = 0;            // GHz
  float k = 0;               // wavenumber, radians per inch
  bool fileOpen = false;     // an element file is open
  Record buf;                // the one record buffer of the directive and move loops
  Tokens tokens;             // the last directive line
  int ntokens = 0;
  int workUnit = 62;         // stream of the working file of the current array directive
  int count = 0;             // elements in the current batch
  int base = 0;              // record offset of the batch: always 0
  int done = 0;
  float ampDb = 0, phaseDeg = 0;
  int projection = 0;        // 1 after a projection in the move loop
  int projectionRefused = 0; // set by a projection that refused its input: the batch stays flat
  float sphereRadius = 0;    // returned by the spherical generators, kept, unused
  double patternWork = 0;    // the most field evaluations of a pattern summary; 0: its own bound
};

struct Ctx {
  Ctx(std::istream& keyboard, std::ostream& console, std::filesystem::path dir)
      : io(keyboard, console), files(std::move(dir)) {
    // While kaldo waits for an answer, what it has written is on disk: the
    // record files, the listing and the plot file.
    io.beforeEachRead([this] {
      files.flushAll();
      io.flushListing();
      plot.flushFile();
    });
  }
  Ctx(const Ctx&) = delete;
  Ctx& operator=(const Ctx&) = delete;

  Dialogue io;
  Store files;
  RunState run;
  RandomState ran;
  BscState bsc;
  AmplitudeState amplitude;
  GeneratorState generators;
  TransformState transforms;
  ConfineState confine;
  PlotState plot;
};

// True when a file of that name is one kaldo is using: its listing and scratch
// files, the open element file or the command file being read.  Such a name is
// refused for any file kaldo would write.
bool usedByKaldo(const Ctx& c, const std::string& name);

// A text file the user named, opened to be read.
struct NamedFile {
  std::string name;                      // as typed, trailing blanks removed
  std::unique_ptr<std::istream> stream;  // null when it cannot be read
  std::string why;                       // then why: the system's reason, or what it is ("it is a directory")
};

// Reads a file name with readName and opens that file: a regular file only,
// opened without waiting, so that a FIFO or a device named by mistake is
// refused, not waited for.  When person is true (a person at the terminal
// gives the name), one that cannot be read is explained (" The <what> NAME
// cannot be read (why): type another name") and the prompt and the name are
// asked again; otherwise the result holds why, for the caller to refuse or stop.
NamedFile askForTextFile(Ctx& c, const std::string& what, const std::string& prompt, bool person,
                         const std::function<std::string()>& readName);

// Writes the header record of the open element file from N and the frequency.
void writeHeader(Ctx& c);
// Sets the element count and brings the header on disk up to date.
void setElementCount(Ctx& c, int n);

}  // namespace kaldo
