/*
 * Composes the text of failures that end the run and throws them as exceptions. The throwing
 * functions build FatalError, BadAnswer or InputEnded, whose message takes its file part from
 * fileDescription, so a handler needs only what(). On the way up, placeInReplay can append the
 * place in the replay.
 */
#include "input/fatal.hpp"

#include <cerrno>
#include <cstring>

namespace kaldo {

namespace {

// What each of kaldo's streams holds, as a message names it.
struct StreamRole {
  int unit;
  const char* role;
};
constexpr StreamRole ROLES[] = {
    {5, "the keyboard input"},       {13, "the plot file"},        {15, "the polygon file"},
    {36, "the table file"},          {42, "the coefficient file"}, {50, "the command file"},
    {55, "the element file"},        {58, "the single-feed copy"}, {60, "the scratch file"},
    {61, "the scratch file"},        {62, "the scratch file"},     {64, "the BSC command file"},
    {66, "the listing file"},        {67, "the recording file"},   {102, "the level file"},
};

std::string lineText(long line) { return line > 0 ? ", line " + std::to_string(line) : std::string(); }

}  // namespace

std::string systemReason() {
  // errno is copied before any string is built, because later library calls may change it; call
  // this straight after the call that failed.
  const int err = errno;
  return err != 0 ? " (" + std::string(std::strerror(err)) + ")" : std::string();
}

std::string fileDescription(int unit, const std::string& file) {
  if (unit == 5) return "the keyboard input";
  const char* role = "the file";
  // A unit missing from the table keeps "the file"; unit 13 with a.plt gives: the plot file
  // "a.plt".
  for (const StreamRole& r : ROLES)
    if (r.unit == unit) role = r.role;
  return std::string(role) + " \"" + file + "\"";
}

FatalError::FatalError(const std::string& reason, int unit, const std::string& file, long line)
    : std::runtime_error(reason), reason_(reason), unit_(unit) {
  message_ = fileDescription(unit, file) + lineText(line) + ": " + reason;
}

void FatalError::placeInReplay(const std::string& where) {
  // An empty place does not count as placed, so a later call can still add one.
  if (placed_ || where.empty()) return;
  placed_ = true;
  message_ += where;
}

void fatal(const std::string& what, int unit, const std::string& file, long line) {
  throw FatalError(what, unit, file, line);
}

void badAnswer(const std::string& what, int unit, const std::string& file, long line) {
  throw BadAnswer(what, unit, file, line);
}

namespace {
std::string endText(int unit, const std::string& file, long lines) {
  return "end of " + fileDescription(unit, file) +
         (lines > 0 ? " after line " + std::to_string(lines) : std::string(" before its first line"));
}
}  // namespace

// The text is already whole, so it goes to the protected constructor; the public one would put the
// file's description in front again.
InputEnded::InputEnded(int unit, const std::string& file, long lines)
    : FatalError(endText(unit, file, lines), endText(unit, file, lines), unit) {}

void inputEnded(int unit, const std::string& file, long lines) { throw InputEnded(unit, file, lines); }

}  // namespace kaldo
