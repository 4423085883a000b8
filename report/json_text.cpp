/*
 * Builds JSON text by appending to one string, with a single flag, first_, deciding where the
 * commas go. Keys and values pass through separate(), which writes a comma unless the flag is set;
 * an opening bracket or a key sets it and a closing bracket clears it. No stack of open brackets
 * is kept, so the caller has to pair brackets and follow each key with one value.
 */
#include "report/json_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kaldo::report {

std::string fixedDecimals(double v, int decimals) {
  char b[400];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
  std::string s(b, r.ptr);
  // Without a point the zeros are part of the number: 100 stays 100, while 2.50 becomes 2.5 and
  // 3.00 becomes 3.
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

void JsonText::separate() {
  if (!first_) text_ += ',';
  first_ = false;
}

JsonText& JsonText::key(std::string_view name) {
  string(name);
  text_ += ':';
  first_ = true;  // the value that follows needs no comma of its own
  return *this;
}

JsonText& JsonText::open(char bracket) {
  separate();
  text_ += bracket;
  first_ = true;
  return *this;
}

JsonText& JsonText::close(char bracket) {
  text_ += bracket;
  // The closed object or array is itself a value of the one around it, so the next item there
  // needs a comma.
  first_ = false;
  return *this;
}

JsonText& JsonText::beginObject() { return open('{'); }
JsonText& JsonText::endObject() { return close('}'); }
JsonText& JsonText::beginArray() { return open('['); }
JsonText& JsonText::endArray() { return close(']'); }

JsonText& JsonText::string(std::string_view s) {
  separate();
  text_ += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += static_cast<char>(c);
    } else if (c == '/' && i > 0 && s[i - 1] == '<') {
      text_ += "\\/";
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      text_ += b;
    } else {
      text_ += static_cast<char>(c);
    }
  }
  text_ += '"';
  return *this;
}

JsonText& JsonText::number(double v, int decimals) {
  // Returns before separate(), since null() calls it too.
  if (!std::isfinite(v)) return null();
  separate();
  text_ += fixedDecimals(v, decimals);
  return *this;
}

JsonText& JsonText::integer(long long v) {
  separate();
  text_ += std::to_string(v);
  return *this;
}

JsonText& JsonText::boolean(bool v) {
  separate();
  text_ += v ? "true" : "false";
  return *this;
}

JsonText& JsonText::null() {
  separate();
  text_ += "null";
  return *this;
}

JsonText& JsonText::raw(std::string_view number) {
  separate();
  text_ += number;
  return *this;
}

}  // namespace kaldo::report
