#pragma once
// The edit-descriptor formatter.  Every prompt, listing line and text record of
// kaldo is written through formatLayout(), which interprets a layout such as
//   (' Element No: ',I6,/,10X,' Location: X = ',F10.3)
// against a list of values.
//
// Supported items: 'text' (a doubled quote stands for one quote), Iw, Iw.m,
// Fw.d, Ew.d, Ew.dEe, kP (scale factor), Aw and A, nX, /, $ and n( ... )
// groups, with repeat counts on descriptors (3F10.3, 76A1).  A number too wide
// for its field is shown as w asterisks.  When the values run out, the layout
// ends its line at the next data descriptor; when values remain at the end of
// the layout, it starts a new line and resumes at its last top-level group.
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kaldo {

// One value handed to a layout: an integer, a real or a text.
struct FmtArg {
  std::variant<long long, double, std::string_view> v;
  FmtArg(int x) : v(static_cast<long long>(x)) {}
  FmtArg(long x) : v(static_cast<long long>(x)) {}
  FmtArg(long long x) : v(x) {}
  FmtArg(float x) : v(static_cast<double>(x)) {}
  FmtArg(double x) : v(x) {}
  FmtArg(std::string_view x) : v(x) {}
  FmtArg(const std::string& x) : v(std::string_view(x)) {}
  FmtArg(const char* x) : v(std::string_view(x)) {}
};

// The text the layout produces: records separated by '\n'.  The last record is
// closed by '\n' too, unless the layout ends with '$'.
std::string formatLayout(std::string_view layout, const std::vector<FmtArg>& args = {});

inline std::string formatLayout(std::string_view layout, std::initializer_list<FmtArg> args) {
  return formatLayout(layout, std::vector<FmtArg>(args));
}

// A layout parsed once, for loops that write the same layout many times.
class CompiledLayout {
 public:
  explicit CompiledLayout(std::string_view layout);
  ~CompiledLayout();
  CompiledLayout(const CompiledLayout&) = delete;
  CompiledLayout& operator=(const CompiledLayout&) = delete;
  std::string format(std::span<const FmtArg> args) const;
  std::string format(std::initializer_list<FmtArg> args) const {
    return format(std::span<const FmtArg>(args.begin(), args.size()));
  }
  // The same text, appended to out: a loop writing many lines reuses one buffer.
  void appendTo(std::string& out, std::span<const FmtArg> args) const;
  void appendTo(std::string& out, std::initializer_list<FmtArg> args) const {
    appendTo(out, std::span<const FmtArg>(args.begin(), args.size()));
  }

 private:
  struct Items;
  std::unique_ptr<Items> items_;
};

// Single fields, as the layout items write them.
std::string formatI(long long value, int w, int m = 0);
std::string formatF(double value, int w, int d, int scale = 0);
std::string formatE(double value, int w, int d, int scale = 0, int e = 0);
std::string formatA(std::string_view text, int w);

// Shortest text that reads back as the same value (used for free-format echoes).
std::string freeFormatValue(float value);
std::string freeFormatValue(double value);

}  // namespace kaldo
