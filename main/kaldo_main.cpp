// kaldo: build, edit and export the element file of a phased or conformal array.
#include <filesystem>
#include <iostream>

#include "input/line_editor.hpp"
#include "main/kaldo.hpp"

int main() {
  std::ios::sync_with_stdio(false);
  auto editor = kaldo::terminalLineEditor();
  return kaldo::runKaldo(std::cin, std::cout, std::cerr, std::filesystem::current_path(), editor.get());
}
