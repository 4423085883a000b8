#pragma once
// Pieces shared by the commands: pi, 2 pi and the text of one number in a
// printf layout.
#include <cstdio>
#include <string>

namespace kaldo::view {

inline constexpr double PI = 3.141592653589793;
inline constexpr double TWO_PI = 6.283185307179586;

// v written in the printf layout f (one conversion of a double); a value that
// rounds to zero shows no minus sign.
inline std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  std::string s = b;
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

}  // namespace kaldo::view
