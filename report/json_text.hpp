#pragma once
// JSON text for the report's data, numbers written with the decimals they
// carry: a level to 0.01 dB is "-30.1", not "-30.099998474121094".
#include <string>
#include <string_view>

namespace kaldo::report {

class JsonText {
 public:
  // An object's key, the comma before it included when it is not the first.
  JsonText& key(std::string_view name);
  JsonText& beginObject();
  JsonText& endObject();
  JsonText& beginArray();
  JsonText& endArray();
  // A string, escaped; "</" is written "<\/" so that the text may stand inside
  // an HTML script element.
  JsonText& string(std::string_view text);
  // v rounded to the given decimals, trailing zeros dropped ("-0" keeps the
  // sign of a value that rounds to zero); null when v is not finite.
  JsonText& number(double v, int decimals);
  JsonText& integer(long long v);
  JsonText& boolean(bool v);
  JsonText& null();
  // A number as it is already written (a field of kaldo's listing).
  JsonText& raw(std::string_view number);
  const std::string& text() const { return text_; }

 private:
  void separate();
  JsonText& open(char bracket);
  JsonText& close(char bracket);
  std::string text_;
  bool first_ = true;  // no value yet in the innermost object or array
};

// v rounded to the given decimals, trailing zeros and a bare point dropped.
std::string fixedDecimals(double v, int decimals);

}  // namespace kaldo::report
