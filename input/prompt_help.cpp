#include "input/prompt_help.hpp"

#include <string>

namespace kaldo {

namespace {

constexpr PromptHelp TABLE[] = {
    {"Enter File Name", "The element file."},
};

}  // namespace

const char* promptHelp(std::string_view shownPrompt) {
  const PromptHelp* best = nullptr;
  size_t bestLength = 0;
  for (const PromptHelp& h : TABLE) {
    const std::string_view p(h.prompt);
    if (p.size() > bestLength && shownPrompt.find(p) != std::string_view::npos) {
      best = &h;
      bestLength = p.size();
    }
  }
  return best ? best->help : nullptr;
}

std::span<const PromptHelp> promptHelpTable() { return TABLE; }

}  // namespace kaldo
