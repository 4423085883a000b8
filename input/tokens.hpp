#pragma once
// Directive tokens and yes/no answers.
#include <array>
#include <string>
#include <string_view>

#include "input/dialogue.hpp"

namespace kaldo {

// The tokens of one directive line: 8 tokens of 10 characters, blank-padded.
struct Tokens {
  std::array<std::array<char, 10>, 8> t{};
  Tokens() { clear(); }
  void clear() {
    for (auto& tok : t) tok.fill(' ');
  }
  // Token i (1-based) as 10 characters; a token beyond the eighth is blank.
  std::string_view operator[](int i) const {
    static constexpr char blanks[10] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if (i < 1 || i > 8) return {blanks, 10};
    return {t[static_cast<size_t>(i - 1)].data(), 10};
  }
  // True when the first two characters of token i are the command word w.
  bool is(int i, std::string_view w) const { return (*this)[i].substr(0, 2) == w.substr(0, 2); }
};

// Reads one directive line from the keyboard and cuts it into tokens; the token
// count is stored in count.
void readDirectiveTokens(Dialogue& io, Tokens& tokens, int& count);

// The same cutting, applied to a line already read.
void cutTokens(std::string_view line, Tokens& tokens, int& count);

// The value of the first n characters of a token.
float tokenValue(std::string_view token, int n);

// 1..9 for the digits "1".."9"; 0 for any other character.
int digitValue(char c);

// Reads one answer line from the input unit: 1 yes, -1 no, 0 neither.
int readYesNo(Dialogue& io, int& answer);

// The decision of readYesNo on a line already read.
int yesNoOf(std::string_view answer);

// A count or element number from a token: the value plus 0.1, truncated toward
// zero (minus 0.1 for a negative value).  A value beyond the int range gives
// the nearest end of it.
int tokenCount(std::string_view token);

// True when the token holds a digit: a count or an element number was typed
// there (perhaps 0, or negative), not left out.
bool numberGiven(std::string_view token);

// v truncated toward zero, saturated to -INT_MAX .. INT_MAX (0 for a NaN), so
// that a count typed far past anything a file holds stays a huge count of the
// same sign, and its negation is still an int.
int truncateToInt(float v);

}  // namespace kaldo
