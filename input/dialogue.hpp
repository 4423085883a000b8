#pragma once
// The dialogue layer: every prompt, answer, echo and console line of a run goes
// through here.
//
// Prompts are written to the console without a line end.  Answers are read from
// the input unit: the keyboard (stream 5) or the command file (stream 50).  When
// the answers come from the command file every value read is written back to the
// console (the echo), so that the console shows what the file answered.
// Directive lines, and the few answers that always come from the keyboard, are
// read from stream 5 whatever the input unit.
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <span>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "input/fatal.hpp"
#include "input/freeformat.hpp"
#include "input/layout.hpp"
#include "input/line_editor.hpp"

namespace kaldo {

constexpr int KEYBOARD = 5;
constexpr int CONSOLE = 6;
constexpr int COMMAND_FILE = 50;
constexpr int LISTING = 66;
constexpr int RECORDING = 67;  // the recording of the run (kaldo --record FILE)

// The listing file's name, in the run's directory.
constexpr const char* LISTING_NAME = "kaldo.out";

class Dialogue {
 public:
  Dialogue(std::istream& keyboard, std::ostream& console);

  // Stream from which prompted values are read: KEYBOARD or COMMAND_FILE.
  int inputUnit = KEYBOARD;
  bool fromCommandFile() const { return inputUnit == COMMAND_FILE; }
  // True when a person at a terminal answers the prompts: the keyboard is the
  // input unit and a line editor reads it.  False for every replay (a command
  // file, or keyboard lines piped in), which must read exactly the answers the
  // dialogue defines and never be asked again.
  bool personAnswers() const { return editor_ != nullptr && inputUnit == KEYBOARD; }
  // True when a person types at a terminal (stdin and stdout both terminals):
  // directive lines are then typed by that person, whatever the input unit.
  bool atTerminal() const { return editor_ != nullptr; }

  // ---- console output (stream 6)
  void text(std::string_view s);                    // raw text
  void line(std::string_view s);                    // text and a line end
  void put(std::string_view layout, const std::vector<FmtArg>& args = {});
  void put(std::string_view layout, std::initializer_list<FmtArg> args) { put(layout, std::vector<FmtArg>(args)); }
  void prompt(std::string_view s) { text(s); }
  // A line of help for a person at a terminal; nothing in a replay.
  void hint(std::string_view s) {
    if (atTerminal()) line(s);
  }
  std::ostream& console() {
    writePending();
    return *console_;
  }

  // Keyboard lines from now on come from a terminal's line editor, which shows
  // the prompt pending on the console itself.
  void attachLineEditor(LineEditor* editor);

  // ---- listing file (stream 66, "kaldo.out")
  // Opens the listing as a file of kaldo's own (no link, no other name) and
  // locks it: the run owns the listing and the scratch files of its directory
  // until it ends.  Only then is the listing emptied.  Fatal when another run
  // holds it.
  void openListing(const std::filesystem::path& path);
  // Tells a person, once in a run, where a directive's listing goes; nothing
  // in a replay.
  void noteListing() {
    if (!atTerminal() || listingNoted_) return;
    listingNoted_ = true;
    line(" This goes into the listing file " + listingName_ + ", in the current directory");
  }
  void list(std::string_view layout, const std::vector<FmtArg>& args = {});
  void list(std::string_view layout, std::initializer_list<FmtArg> args) { list(layout, std::vector<FmtArg>(args)); }
  // Formatted output on stream 6 or 66.
  void putOn(int unit, std::string_view layout, const std::vector<FmtArg>& args = {});
  void putOn(int unit, const CompiledLayout& layout, std::span<const FmtArg> args);
  void putOn(int unit, const CompiledLayout& layout, std::initializer_list<FmtArg> args) {
    putOn(unit, layout, std::span<const FmtArg>(args.begin(), args.size()));
  }

  // ---- the command file (stream 50)
  void openCommandFile(const std::string& name, const std::filesystem::path& path);
  // Its name as typed ("" when there is none).
  std::string commandFileName() const { return commandFile_ ? commandFile_->name() : std::string(); }

  // ---- free-format reads
  // From the input unit, echoed in free format when it is the command file.
  template <class... T>
  void read(T&... v) {
    readItems(inputUnit, EchoFree, {}, {listItem(v)...});
  }
  // From the input unit, echoed with the given layout when it is the command file.
  template <class... T>
  void readEcho(std::string_view layout, T&... v) {
    readItems(inputUnit, EchoLayout, layout, {listItem(v)...});
  }
  // From the input unit, never echoed.
  template <class... T>
  void readQuiet(T&... v) {
    readItems(inputUnit, NoEcho, {}, {listItem(v)...});
  }
  // Always from the keyboard, never echoed.
  template <class... T>
  void readKeyboard(T&... v) {
    readItems(KEYBOARD, NoEcho, {}, {listItem(v)...});
  }

  // ---- answers that a person is asked again
  // Why the values just read cannot be used; "" when they can.
  using Check = std::function<std::string()>;
  // As read(), readQuiet() and readKeyboard(); but a person at a terminal whose
  // answer fails the check is told why and asked again.  A replay takes the
  // values as they are read, and its caller does what the dialogue defines.
  template <class... T>
  void readChecked(const Check& why, T&... v) {
    readItems(inputUnit, EchoFree, {}, {listItem(v)...}, &why);
  }
  template <class... T>
  void readEchoChecked(std::string_view layout, const Check& why, T&... v) {
    readItems(inputUnit, EchoLayout, layout, {listItem(v)...}, &why);
  }
  template <class... T>
  void readQuietChecked(const Check& why, T&... v) {
    readItems(inputUnit, NoEcho, {}, {listItem(v)...}, &why);
  }
  template <class... T>
  void readKeyboardChecked(const Check& why, T&... v) {
    readItems(KEYBOARD, NoEcho, {}, {listItem(v)...}, &why);
  }

  // ---- fixed-width text reads (Aw): one line, its first w characters, padded
  // with blanks.
  std::string readText(int w);          // input unit; echoed in its width from the command file
  std::string readTextQuiet(int w);     // input unit; never echoed
  std::string readTextKeyboard(int w, LineKind kind = LineKind::Answer);  // keyboard; never echoed
  // The same reads for a file name: a person at a terminal who gives none is
  // asked again.
  std::string readFileName(int w);
  std::string readFileNameQuiet(int w);
  std::string readFileNameKeyboard(int w);

  // One raw line from a stream (keyboard or command file); fatal at its end.
  std::string readLine(int unit, LineKind kind = LineKind::Answer);
  // Why a line typed cannot be used; "" when it can.
  using LineCheck = std::function<std::string(const std::string&)>;
  // The same; a person at a terminal whose line fails the check is told why
  // and asked again.
  std::string readLine(int unit, LineKind kind, const LineCheck& why);
  // A directive or move command line, always from the keyboard.
  std::string readDirectiveLine() {
    commandMark_ = recordMark();
    return readLine(KEYBOARD, LineKind::Directive);
  }

  TextInput& input(int unit);

  // Adds to a failure where the replay stood: the prompt being answered and,
  // unless the failure is in the input being read, that input and its line.
  // atRead: the failure came while the answer was read.  Nothing for a person.
  void placeInReplay(FatalError& e, bool atRead = false) const;

  // The prompt of the read under way, or of the last one, without its
  // leading and trailing blanks.
  const std::string& lastPrompt() const { return last_.prompt; }


  // ---- the recording of a run: every line read from the keyboard, so that
  // the run can be replayed from it.  Lines a person typed that a replay must
  // not see (an answer asked again, a directive abandoned or refused at once)
  // are taken back before they reach the file.
  void recordTo(std::unique_ptr<std::ostream> out, const std::string& name);
  // Where the recording stands: a mark to take lines back to.
  size_t recordMark() const { return unsaved_.size(); }
  // Drops the keyboard lines read since the mark.
  void takeBack(size_t mark) {
    if (mark < unsaved_.size()) unsaved_.resize(mark);
  }
  // The mark before the last directive or move-command line.
  size_t commandMark() const { return commandMark_; }
  // Takes back the lines of the last read: a person's answer refused and asked
  // again by the caller.
  void forgetLastAnswer() { takeBack(lastReadMark_); }
  // The lines read so far go to the recording file, for good (marks taken
  // before are spent).
  void keepRecorded();

  // Output is buffered; it is flushed before every keyboard read and at the end.
  void flush();
  // Hands what the listing file holds to the system (at every read, so that a
  // listing is on disk when its directive ends).
  void flushListing();

  // Runs before every read of an answer or a line, so that what the run has
  // written is in its files while it waits (the record files' write-behind).
  void beforeEachRead(std::function<void()> f) { beforeRead_ = std::move(f); }

 private:
  enum Echo { NoEcho, EchoFree, EchoLayout };
  void writeListing(std::string_view s);
  void writePending();
  // Notes the prompt and the input of a read that starts.
  void startRead(int unit);
  void readItems(int unit, Echo echo, std::string_view layout, const std::vector<ListItem>& items,
                 const Check* check = nullptr);
  // Reads the items from a person at the terminal, asking again after an
  // answer that is not what was asked for, or that fails the check.
  void readFromPerson(TextInput& in, const std::vector<ListItem>& items, const Check* check);
  // True when a read from the unit is typed by a person at the terminal.
  bool typedByPerson(int unit) const { return unit == KEYBOARD && atTerminal(); }
  // Shows the explanation of the prompt being answered (a person typed "?").
  void explainPrompt();

  TextInput keyboard_;
  std::ostream* console_;
  std::unique_ptr<TextInput> commandFile_;
  // The listing, with a large buffer, so that a listing of many thousand lines
  // goes to the file in a few transfers.
  std::unique_ptr<std::ostream> listing_;
  std::string listingName_;
  bool listingNoted_ = false;
  LineEditor* editor_ = nullptr;
  std::string pending_;  // with a line editor: the console text after the last line end
  std::string lineBuffer_;  // one formatted line of a compiled layout, reused line after line
  std::function<void()> beforeRead_;
  LineKind lineKind_ = LineKind::Answer;  // what the line being read is for
  std::string currentLine_;  // the console's last, unfinished line
  std::string lineBefore_;   // the line finished before it, since the last read
  // The last read: its input, its prompt, and whether it was a replay's.
  struct ReadPlace {
    int unit = 0;
    std::string prompt;
    bool replay = false;
  } last_;
  std::unique_ptr<std::ostream> recording_;
  std::string recordingName_;
  std::vector<std::string> unsaved_;  // keyboard lines read, not yet in the recording
  size_t commandMark_ = 0;
  size_t lastReadMark_ = 0;
};

// Checks for readChecked: v must be one of the codes, or lie in lo .. hi;
// otherwise a person is told why.  v is looked at when the check runs.
Dialogue::Check oneOf(const int& v, std::vector<int> codes, std::string why);
Dialogue::Check inRange(const int& v, long long lo, long long hi, std::string why);

// Removes trailing blanks.
std::string trimRight(std::string_view s);

}  // namespace kaldo
