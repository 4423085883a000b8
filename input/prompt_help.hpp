#pragma once
// What each question of the dialogue means, for a person at a terminal who
// answers "?": what it wants, in which unit, the valid range and an example.
#include <span>
#include <string_view>

namespace kaldo {

// One question: its text as kaldo prints it (the last line of the prompt,
// without the values a layout puts into it and without leading and trailing
// blanks), and its explanation.
struct PromptHelp {
  const char* prompt;
  const char* help;
};

// The explanation of the prompt shown (its last line, as printed): the entry
// whose text the prompt holds, the longest such entry when several do.  Null
// when none does.
const char* promptHelp(std::string_view shownPrompt);

// The whole table, in the order of the dialogue.
std::span<const PromptHelp> promptHelpTable();

}  // namespace kaldo
