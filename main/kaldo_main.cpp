// kaldo: build, edit and export the element file of a phased or conformal array.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "input/interrupt.hpp"
#include "input/line_editor.hpp"
#include "main/command_line.hpp"
#include "main/kaldo.hpp"
#include "pattern/pattern.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const kaldo::CommandLine line =
      kaldo::answerCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  if (line.exitStatus) return *line.exitStatus;
  // A write past the file-size limit fails with an error that kaldo reports,
  // after cutting off any part record, instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGINT, SIGTERM and SIGHUP end the run as the end of its input does, with
  // the exit status 128 + the signal; the keyboard is read so that its wait
  // gives way to them.
  // No thread but this one is left to take them (the linear algebra library's
  // pool is stopped).
  kaldo::pattern::blasOnOneThread();
  kaldo::catchStopSignals();
  kaldo::StandardInputBuffer standardInput;
  std::istream keyboard(&standardInput);
  auto editor = kaldo::terminalLineEditor();
  kaldo::RunOptions options;
  options.editor = editor.get();
  options.recordFile = line.recordFile;
  return kaldo::runKaldo(keyboard, std::cout, std::cerr, std::filesystem::current_path(), options);
}
