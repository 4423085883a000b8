#include "input/dialogue.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "input/fatal.hpp"
#include "input/file_access.hpp"
#include "input/interrupt.hpp"
#include "input/prompt_help.hpp"

namespace kaldo {

namespace {
// The longest console line kept as the prompt of a read.
constexpr size_t kLongestPrompt = 4096;

std::string trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}
}  // namespace

Dialogue::Dialogue(std::istream& keyboard, std::ostream& console)
    : keyboard_(KEYBOARD, "keyboard", keyboard), console_(&console) {}

void Dialogue::text(std::string_view s) {
  // The console's last, unfinished line: the prompt of the next read; and the
  // line finished before it, the prompt of a read whose question stands on a
  // line of its own (a title).
  if (const size_t nl = s.rfind('\n'); nl != std::string_view::npos) {
    const size_t before = nl == 0 ? std::string_view::npos : s.rfind('\n', nl - 1);
    if (before == std::string_view::npos) {
      if (currentLine_.size() < kLongestPrompt) currentLine_.append(s.substr(0, nl));
      lineBefore_ = std::move(currentLine_);
    } else {
      lineBefore_.assign(s.substr(before + 1, nl - before - 1));
    }
    currentLine_.assign(s.substr(nl + 1));
  } else if (currentLine_.size() < kLongestPrompt) {
    currentLine_.append(s);
  }
  if (!editor_) {
    console_->write(s.data(), static_cast<std::streamsize>(s.size()));
    return;
  }
  // Whole lines go out; the last partial line waits, since it may be the
  // prompt of the next keyboard read.
  pending_.append(s);
  size_t nl = pending_.rfind('\n');
  if (nl == std::string::npos) return;
  console_->write(pending_.data(), static_cast<std::streamsize>(nl + 1));
  pending_.erase(0, nl + 1);
}

void Dialogue::writePending() {
  if (pending_.empty()) return;
  console_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  pending_.clear();
}

void Dialogue::attachLineEditor(LineEditor* editor) {
  editor_ = editor;
  if (!editor) {
    keyboard_.setSource({});
    return;
  }
  keyboard_.setSource([this](std::string& l) {
    const std::string prompt = std::move(pending_);
    pending_.clear();
    while (true) {
      console_->flush();
      endWaitIfInterrupted();  // CTRL C typed while kaldo was busy counts now
      const bool typed = editor_->readLine(prompt, l, lineKind_);
      endWaitIfInterrupted();
      if (!typed) throw RunEnds(0);  // CTRL D on an empty line: the run ends
      // "?" as an answer asks what the question means; the question stays.
      if (lineKind_ == LineKind::Answer && trimmed(l) == "?") {
        explainPrompt();
        continue;
      }
      return true;
    }
  });
}

void Dialogue::line(std::string_view s) {
  text(s);
  text("\n");
}

void Dialogue::put(std::string_view layout, const std::vector<FmtArg>& args) { text(formatLayout(layout, args)); }

namespace {
constexpr std::streamsize kTextFileBuffer = 256 * 1024;
}  // namespace

void Dialogue::openListing(const std::filesystem::path& path) {
  listing_.reset();
  listingName_ = path.filename().string();
  const OpenedFile f = openFile(path, O_WRONLY | O_CREAT, FileKind::Own);
  if (f.fd < 0) fatal("cannot open it (" + f.why + ")", LISTING, listingName_);
  if (!lockExclusively(f.fd)) {
    const std::string other = otherRunHolding(f.fd);
    ::close(f.fd);
    fatal(other + " is using it and the scratch files of this directory: run kaldo in another directory", LISTING,
          listingName_);
  }
  // Only the run that owns it empties it.
  if (::ftruncate(f.fd, 0) != 0) {
    const std::string why = systemReason();
    ::close(f.fd);
    fatal("cannot empty it" + why, LISTING, listingName_);
  }
  listing_ = outputStreamOf(f.fd, static_cast<size_t>(kTextFileBuffer));
}

void Dialogue::list(std::string_view layout, const std::vector<FmtArg>& args) {
  std::string s = formatLayout(layout, args);
  writeListing(s);
}

void Dialogue::putOn(int unit, std::string_view layout, const std::vector<FmtArg>& args) {
  if (unit == LISTING)
    list(layout, args);
  else
    put(layout, args);
}

void Dialogue::putOn(int unit, const CompiledLayout& layout, std::span<const FmtArg> args) {
  lineBuffer_.clear();
  layout.appendTo(lineBuffer_, args);
  if (unit == LISTING) {
    writeListing(lineBuffer_);
  } else {
    text(lineBuffer_);
  }
}

void Dialogue::openCommandFile(const std::string& name, const std::filesystem::path& path) {
  // A pipe is a fair command file (a FIFO fed by a script): its open may wait.
  const OpenedFile f = openFile(path, O_RDONLY, FileKind::Readable);
  if (f.fd < 0 && f.error == EINTR) endRunIfStopped();  // a stop signal while it waited for a writer
  if (f.fd < 0) fatal("cannot open it (" + f.why + ")", COMMAND_FILE, name);
  commandFile_ = std::make_unique<TextInput>(COMMAND_FILE, name, inputStreamOf(f.fd));
}

void Dialogue::writeListing(std::string_view s) {
  if (!listing_) throw FatalError("the listing file is not open");
  errno = 0;
  listing_->write(s.data(), static_cast<std::streamsize>(s.size()));
  if (!*listing_) fatal("cannot write it" + systemReason(), LISTING, listingName_);
}

TextInput& Dialogue::input(int unit) {
  if (unit == COMMAND_FILE) {
    if (!commandFile_) throw FatalError("the command file is not open");
    return *commandFile_;
  }
  return keyboard_;
}

void Dialogue::flush() {
  writePending();
  console_->flush();
  if (listing_) listing_->flush();
}

void Dialogue::flushListing() {
  if (!listing_) return;
  errno = 0;
  listing_->flush();
  if (!*listing_) fatal("cannot write it" + systemReason(), LISTING, listingName_);
}

namespace {

size_t itemBytes(ListItem::Type t) {
  switch (t) {
    case ListItem::Int:
      return sizeof(int);
    case ListItem::Real:
      return sizeof(float);
    case ListItem::Double:
      return sizeof(double);
    case ListItem::Complex:
      return sizeof(std::complex<double>);
  }
  return 0;
}

// The plain line that tells a person what the read wants.
std::string expectedAnswer(const std::vector<ListItem>& items) {
  bool whole = true, complex = false;
  for (const ListItem& it : items) {
    whole = whole && it.type == ListItem::Int;
    complex = complex || it.type == ListItem::Complex;
  }
  if (items.size() == 1) {
    if (complex) return " A complex number such as (1.5,-2) is expected here: type it again";
    return whole ? " A whole number is expected here: type it again" : " A number is expected here: type it again";
  }
  std::string what = std::to_string(items.size()) + (whole ? " whole numbers" : " numbers");
  if (complex) what = std::to_string(items.size()) + " values, complex ones written as (1.5,-2),";
  return " " + what + " are expected here, separated by blanks or commas: type them again";
}

// The note on numbers typed past those a question reads, as in "1,5" for a
// single value.
std::string ignoredNote(size_t used, const ReadRest& rest) {
  auto numbers = [](size_t n) { return std::to_string(n) + (n == 1 ? " number" : " numbers"); };
  std::string note = " " + numbers(used) + " used, " + std::to_string(rest.ignored) + " ignored";
  const std::string& l = rest.lastLine;
  for (size_t i = 1; i + 1 < l.size(); ++i) {
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (l[i] == ',' && digit(l[i - 1]) && digit(l[i + 1])) {
      note += " (a comma separates numbers: type 1.5, not 1,5)";
      break;
    }
  }
  return note;
}

}  // namespace

void Dialogue::readFromPerson(TextInput& in, const std::vector<ListItem>& items, const Check* check) {
  // What a try changed goes back before the next one, so that an empty value
  // (two commas) keeps the value from before the question.
  std::vector<std::array<unsigned char, sizeof(std::complex<double>)>> before(items.size());
  for (size_t i = 0; i < items.size(); ++i) std::memcpy(before[i].data(), items[i].target, itemBytes(items[i].type));
  auto askAgain = [&](const std::string& why, size_t mark, const std::string& prompt) {
    for (size_t i = 0; i < items.size(); ++i) std::memcpy(items[i].target, before[i].data(), itemBytes(items[i].type));
    takeBack(mark);  // a replay must not see the refused answer
    line(why);
    text(prompt);
  };
  const std::string prompt = pending_;  // the question's last line, shown with each try
  const size_t mark = recordMark();
  while (true) {
    ReadRest rest;
    try {
      readList(in, items, &rest);
    } catch (const BadAnswer&) {
      askAgain(expectedAnswer(items), mark, prompt);
      continue;
    }
    if (check) {
      if (const std::string why = (*check)(); !why.empty()) {
        askAgain(why, mark, prompt);
        continue;
      }
    }
    if (rest.ignored > 0) line(ignoredNote(items.size(), rest));
    return;
  }
}

void Dialogue::startRead(int unit) {
  lastReadMark_ = recordMark();
  last_.unit = unit;
  last_.prompt = trimmed(currentLine_);
  if (last_.prompt.empty()) last_.prompt = trimmed(lineBefore_);
  currentLine_.clear();  // what follows belongs to the next prompt
  lineBefore_.clear();
  last_.replay = !(unit == KEYBOARD && atTerminal());
}

void Dialogue::placeInReplay(FatalError& e, bool atRead) const {
  if (!last_.replay || e.placed() || last_.unit == 0) return;
  std::string where = ", " + std::string(atRead ? "at" : "after") + " the prompt \"" + last_.prompt + "\"";
  // The input of the prompt's answer, unless the message names it already,
  // and where a command file of the replay stands when the answer came from
  // the keyboard.
  std::string places;
  if (!atRead || e.unit() != last_.unit) {
    const TextInput& in = last_.unit == COMMAND_FILE && commandFile_ ? *commandFile_ : keyboard_;
    places = fileDescription(in.unit(), in.name()) + ", line " + std::to_string(in.lines());
  }
  if (commandFile_ && last_.unit != COMMAND_FILE && e.unit() != COMMAND_FILE)
    places += (places.empty() ? "" : "; ") + fileDescription(COMMAND_FILE, commandFile_->name()) + ", after line " +
              std::to_string(commandFile_->lines());
  if (!places.empty()) where += " (" + places + ")";
  e.placeInReplay(where);
}

void Dialogue::readItems(int unit, Echo echo, std::string_view layout, const std::vector<ListItem>& items,
                         const Check* check) {
  if (beforeRead_) beforeRead_();
  if (unit == KEYBOARD) console_->flush();
  TextInput& in = input(unit);
  lineKind_ = LineKind::Answer;
  startRead(unit);
  try {
    if (typedByPerson(unit))
      readFromPerson(in, items, check);
    else
      readList(in, items);
  } catch (FatalError& e) {
    placeInReplay(e, true);
    throw;
  }
  if (unit != COMMAND_FILE || echo == NoEcho) return;
  if (echo == EchoFree) {
    line(echoText(items));
    return;
  }
  std::vector<FmtArg> args;
  for (const ListItem& it : items) {
    switch (it.type) {
      case ListItem::Int:
        args.emplace_back(*static_cast<int*>(it.target));
        break;
      case ListItem::Real:
        args.emplace_back(*static_cast<float*>(it.target));
        break;
      case ListItem::Double:
        args.emplace_back(*static_cast<double*>(it.target));
        break;
      case ListItem::Complex:
        args.emplace_back(static_cast<std::complex<double>*>(it.target)->real());
        args.emplace_back(static_cast<std::complex<double>*>(it.target)->imag());
        break;
    }
  }
  put(layout, args);
}

std::string Dialogue::readLine(int unit, LineKind kind) { return readLine(unit, kind, LineCheck()); }

std::string Dialogue::readLine(int unit, LineKind kind, const LineCheck& why) {
  if (beforeRead_) beforeRead_();
  if (unit == KEYBOARD) console_->flush();
  TextInput& in = input(unit);
  lineKind_ = kind;
  startRead(unit);
  std::string s;
  const std::string prompt = pending_;  // shown again with each try at a terminal
  const size_t mark = recordMark();
  while (true) {
    try {
      if (!in.getLine(s)) inputEnded(in.unit(), in.name(), in.lines());
      if (!why || !typedByPerson(unit)) return s;
      const std::string problem = why(s);
      if (problem.empty()) return s;
      takeBack(mark);
      line(problem);
      text(prompt);
    } catch (BadAnswer& e) {
      // A line past the longest one read: a replay stops, a person types again.
      if (!typedByPerson(unit)) {
        placeInReplay(e, true);
        throw;
      }
      line(" That line is too long: type it again");
      text(prompt);
    } catch (FatalError& e) {
      placeInReplay(e, true);
      throw;
    }
  }
}

namespace {
std::string field(const std::string& s, int w) {
  std::string f = s.substr(0, static_cast<size_t>(w));
  f.resize(static_cast<size_t>(w), ' ');
  return f;
}
}  // namespace

std::string Dialogue::readText(int w) {
  std::string f = field(readLine(inputUnit), w);
  if (fromCommandFile()) line(f);
  return f;
}

std::string Dialogue::readTextQuiet(int w) { return field(readLine(inputUnit), w); }

std::string Dialogue::readTextKeyboard(int w, LineKind kind) { return field(readLine(KEYBOARD, kind), w); }

namespace {
// A person who gives no file name is asked again.
std::string nameGiven(const std::string& l) {
  return trimmed(l).empty() ? " A file name is needed here: type it again" : std::string();
}
}  // namespace

std::string Dialogue::readFileName(int w) {
  std::string f = field(readLine(inputUnit, LineKind::Answer, nameGiven), w);
  if (fromCommandFile()) line(f);
  return f;
}

std::string Dialogue::readFileNameQuiet(int w) { return field(readLine(inputUnit, LineKind::Answer, nameGiven), w); }

std::string Dialogue::readFileNameKeyboard(int w) {
  return field(readLine(KEYBOARD, LineKind::Answer, nameGiven), w);
}

void Dialogue::recordTo(std::unique_ptr<std::ostream> out, const std::string& name) {
  recording_ = std::move(out);
  recordingName_ = name;
  keyboard_.setObserver([this](const std::string& l) { unsaved_.push_back(l); });
}

void Dialogue::keepRecorded() {
  if (!recording_) return;
  for (const std::string& l : unsaved_) *recording_ << l << '\n';
  unsaved_.clear();
  recording_->flush();
  if (!*recording_) fatal("cannot write it" + systemReason(), RECORDING, recordingName_);
}

void Dialogue::explainPrompt() {
  const char* help = promptHelp(last_.prompt);
  if (!help) {
    line(" There is no explanation of this question; the tables of docs/dialogue.md describe every directive");
    return;
  }
  // Wrapped to the width of a terminal, each line indented by one blank.
  std::string_view rest(help);
  while (!rest.empty()) {
    size_t cut = rest.size();
    if (cut > 76) {
      cut = rest.rfind(' ', 76);
      if (cut == std::string_view::npos || cut == 0) cut = 76;
    }
    line(" " + std::string(rest.substr(0, cut)));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
}

Dialogue::Check oneOf(const int& v, std::vector<int> codes, std::string why) {
  return [&v, codes = std::move(codes), why = std::move(why)] {
    return std::find(codes.begin(), codes.end(), v) != codes.end() ? std::string() : why;
  };
}

Dialogue::Check inRange(const int& v, long long lo, long long hi, std::string why) {
  return [&v, lo, hi, why = std::move(why)] { return v >= lo && v <= hi ? std::string() : why; };
}

std::string trimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

}  // namespace kaldo
