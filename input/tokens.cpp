/*
 * Turns typed dialogue lines into fixed-width lower-case tokens, numbers and yes/no decisions. A
 * directive line is cut once into the caller's blank-padded tokens, and the numeric readers then
 * work on single tokens. They reject nothing, so a blank token reads as 0.
 */
#include "input/tokens.hpp"

#include <algorithm>

#include <cmath>
#include <limits>

namespace kaldo {

void cutTokens(std::string_view raw, Tokens& tokens, int& count) {
  tokens.clear();
  std::string_view line = raw.substr(0, 80);
  size_t last = line.size();
  while (last > 0 && line[last - 1] == ' ') --last;
  int t = 1;
  int j = 1;
  for (size_t i = 0; i < last; ++i) {
    char c = line[i];
    if (c == ',' || c == ' ') {
      // Every separator starts a token, so "a, b" gives three tokens with the second blank, which
      // keeps an omitted value's place.
      ++t;
      j = 1;
      continue;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Characters past the tenth and tokens past the eighth are dropped, but the tokens still
    // count.
    if (t <= 8 && j <= 10) tokens.t[static_cast<size_t>(t - 1)][static_cast<size_t>(j - 1)] = c;
    ++j;
  }
  // An empty line gives 1, not 0, and the count can exceed the 8 stored tokens.
  count = t;
}

void readDirectiveTokens(Dialogue& io, Tokens& tokens, int& count) { cutTokens(io.readDirectiveLine(), tokens, count); }

int digitValue(char c) {
  static constexpr char digits[9] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  for (int i = 0; i < 9; ++i)
    if (c == digits[i]) return i + 1;
  return 0;
}

float tokenValue(std::string_view token, int n) {
  float v = 0.0f;
  float s = 1.0f;
  int d = 0;
  for (int i = 0; i < n && i < static_cast<int>(token.size()); ++i) {
    char c = token[static_cast<size_t>(i)];
    if (c == '-') {
      s = -1.0f;
    } else if (c == ' ' || c == '+') {
    } else if (c == '.') {
      d = 1;
    } else if (d == 0) {
      // Any other character acts as a zero digit: "1e3" reads as 103.
      v = 10.0f * v + static_cast<float>(digitValue(c));
    } else {
      // d is the next decimal place: "2.5" goes from 2 to 2 + 5/10.
      v = v + static_cast<float>(digitValue(c)) / std::pow(10.0f, static_cast<float>(d));
      d = d + 1;
    }
  }
  return s * v;
}

int yesNoOf(std::string_view answer) {
  // The first deciding letter wins, so "maybe" is yes by its y.
  for (size_t i = 0; i < 20 && i < answer.size(); ++i) {
    switch (answer[i]) {
      case 'y':
      case 'Y':
      case 's':
      case 'S':
      case 'd':
      case 'D':
      case 'j':
      case 'J':
        return 1;
      case 'n':
      case 'N':
        return -1;
      default:
        break;
    }
  }
  return 0;
}

namespace {
// A person's answer to a yes/no question must be a yes or no word: a word
// that merely holds one of the deciding letters ("maybe", "okay") is asked
// again rather than taken as yes.
std::string yesOrNoWord(const std::string& line) {
  std::string word;
  for (char ch : line) {
    if (ch == ' ' || ch == '\t' || ch == ',' || ch == '.' || ch == '!') {
      if (!word.empty()) break;
      continue;
    }
    word += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  }
  // An empty result accepts the line; a blank line matches no word and gets the message.
  for (const char* w : {"y", "yes", "n", "no", "s", "si", "j", "ja", "d", "da"})
    if (word == w) return {};
  return " Answer yes or no (y or n)";
}
}  // namespace

int readYesNo(Dialogue& io, int& answer) {
  std::string line = io.readLine(io.inputUnit, LineKind::Answer, yesOrNoWord);
  std::string buf = line.substr(0, 20);
  buf.resize(20, ' ');
  if (io.fromCommandFile()) io.line(buf);
  answer = yesNoOf(buf);
  return answer;
}

int truncateToInt(float v) {
  constexpr float kIntLimit = 2147483648.0f;  // 2^31, exactly a float
  // NaN fails both range tests below, and casting it or an out-of-range float to int is undefined.
  if (std::isnan(v)) return 0;
  if (v >= kIntLimit) return std::numeric_limits<int>::max();
  if (v <= -kIntLimit) return -std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

int tokenCount(std::string_view token) {
  // With the 0.1 margin "2.95" gives 3 and "2.8" gives 2.
  float v = tokenValue(token, 10);
  if (v < 0.0f) return truncateToInt(v - 0.1f);
  return truncateToInt(v + 0.1f);
}

bool numberGiven(std::string_view token) {
  return std::any_of(token.begin(), token.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

}  // namespace kaldo
