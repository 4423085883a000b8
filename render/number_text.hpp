#pragma once
// The text of one number in a printf layout.
#include <cmath>
#include <cstdio>
#include <string>

namespace kaldo::render {

// v written in the printf layout f (one conversion of a double); a value that
// rounds to zero shows no minus sign.
inline std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  std::string s = b;
  if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
  return s;
}

// v in the printf layout f, right-aligned in width characters; "-" when v is
// not finite, and no minus sign when it rounds to zero.
inline std::string paddedNumber(double v, const char* f, int width) {
  std::string s = std::isfinite(v) ? fmt(f, v) : "-";
  // A level that rounds to zero is shown without a sign.
  if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  if (static_cast<int>(s.size()) < width) s = std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
  return s;
}

}  // namespace kaldo::render
