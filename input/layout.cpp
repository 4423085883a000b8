#include "input/layout.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace kaldo {

namespace {

__extension__ typedef unsigned __int128 u128;

std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 0), '*'); }

std::string rightAlign(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// True when |v| * 10^d lies exactly half-way between two integers, that is when
// rounding to d decimals meets a tie.  v is a finite double.
bool exactTie(double v, int d) {
  if (v == 0.0 || d < 0 || d > 22) return false;
  int exp2 = 0;
  double frac = std::frexp(std::fabs(v), &exp2);  // |v| = frac * 2^exp2, 0.5 <= frac < 1
  // |v| = m * 2^e with m an integer of 53 bits
  auto m = static_cast<unsigned long long>(std::ldexp(frac, 53));
  int e = exp2 - 53;
  while (m != 0 && (m & 1u) == 0) {
    m >>= 1;
    ++e;
  }
  if (e >= 0) return false;  // |v| is an integer
  int k = -e;
  if (k > 120) return false;  // the product below cannot reach 2^(k-1)
  u128 p = m;
  for (int i = 0; i < d; ++i) p *= 10u;
  u128 mask = (static_cast<u128>(1) << k) - 1;
  u128 half = static_cast<u128>(1) << (k - 1);
  return (p & mask) == half;
}

std::string nonFinite(double value, int w) {
  if (std::isnan(value)) return rightAlign("NaN", w);
  if (value > 0) return w >= 8 ? rightAlign("Infinity", w) : rightAlign("Inf", w);
  return w >= 9 ? rightAlign("-Infinity", w) : rightAlign("-Inf", w);
}

}  // namespace

std::string formatI(long long value, int w, int m) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (m > 0 && static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<size_t>(m) - digits.size(), '0');
  if (m == 0 && value == 0 && w > 0) digits = "0";
  if (value < 0) digits.insert(0, "-");
  return rightAlign(digits, w);
}

namespace {

// |a| rounded to d decimals (half away from zero), as digits with the point in
// place, computed exactly in integers.  False when a is too large for that.
bool fixedDigits(double a, int d, std::string& s) {
  if (d < 0 || d > 18) return false;
  u128 q = 0;
  if (a != 0.0) {
    int exp2 = 0;
    double frac = std::frexp(a, &exp2);
    auto m = static_cast<unsigned long long>(std::ldexp(frac, 53));
    int e = exp2 - 53;
    u128 p = m;
    for (int i = 0; i < d; ++i) p *= 10u;  // below 2^113
    if (e >= 0) {
      if (e > 14) return false;
      q = p << e;
    } else {
      int k = -e;
      if (k < 114) {
        q = p >> k;
        u128 rem = p & ((static_cast<u128>(1) << k) - 1);
        if (rem >= (static_cast<u128>(1) << (k - 1))) ++q;
      }
    }
  }
  char digits[48];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(q % 10u));
    q /= 10u;
  } while (q != 0);
  while (n < d + 1) digits[n++] = '0';
  s.clear();
  for (int i = n - 1; i >= 0; --i) {
    s += digits[i];
    if (i == d && d > 0) s += '.';
  }
  return true;
}

}  // namespace

std::string formatF(double value, int w, int d, int scale) {
  if (!std::isfinite(value)) return nonFinite(value, w);
  double v = value;
  if (scale != 0) v = value * std::pow(10.0, scale);
  bool negative = std::signbit(v);
  double a = std::fabs(v);
  std::string s;
  if (!fixedDigits(a, d, s)) {
    // Ties are rounded away from zero; everything else is rounded to nearest.
    if (exactTie(a, d)) a = std::nextafter(a, INFINITY);
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%.*f", d, a);
    if (n < 0 || n >= static_cast<int>(sizeof buf)) return stars(w);
    s.assign(buf, static_cast<size_t>(n));
  }
  if (d == 0) s += '.';
  std::string full = (negative ? "-" : "") + s;
  // The zero before the point may go to make room, but not when it is the only
  // digit (no decimals).
  if (static_cast<int>(full.size()) > w && d > 0 && s.size() >= 2 && s[0] == '0' && s[1] == '.') {
    full = (negative ? "-" : "") + s.substr(1);
  }
  return rightAlign(full, w);
}

std::string formatE(double value, int w, int d, int scale, int e) {
  if (!std::isfinite(value)) return nonFinite(value, w);
  bool negative = std::signbit(value);
  double a = std::fabs(value);
  // Significant digits shown, and the digits before the point.
  int sig = scale > 0 ? d + 1 : d + scale;
  if (sig <= 0 || scale > d + 1) return stars(w);
  int before = scale > 0 ? scale : 0;
  std::string digits;
  int x = 0;  // decimal exponent with value = 0.digits * 10^x
  if (a == 0.0) {
    digits.assign(static_cast<size_t>(sig), '0');
    x = 0;
    if (scale > 0) x = 0;
  } else {
    // The exact decimal expansion, then rounding half away from zero.
    std::unique_ptr<char[]> buf(new char[1200]);
    int n = std::snprintf(buf.get(), 1200, "%.1100e", a);
    std::string s(buf.get(), static_cast<size_t>(n));
    size_t epos = s.find('e');
    int x10 = std::atoi(s.c_str() + epos + 1);
    std::string all = s.substr(0, 1) + s.substr(2, epos - 2);  // digits without the point
    x = x10 + 1;
    digits = all.substr(0, static_cast<size_t>(sig));
    if (all[static_cast<size_t>(sig)] >= '5') {
      int i = sig - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
        --i;
      }
      if (i < 0) {
        digits.insert(0, "1");
        digits.pop_back();
        ++x;
      } else {
        ++digits[static_cast<size_t>(i)];
      }
    }
    x -= scale;  // the scale factor moves digits before the point
  }
  std::string mant;
  if (scale > 0) {
    mant = digits.substr(0, static_cast<size_t>(before)) + "." + digits.substr(static_cast<size_t>(before));
  } else {
    mant = "0." + std::string(static_cast<size_t>(-scale), '0') + digits;
  }
  if (a == 0.0) x = 0;
  std::string expo;
  int ax = x < 0 ? -x : x;
  char sign = x < 0 ? '-' : '+';
  if (e > 0) {
    std::string ed = std::to_string(ax);
    if (static_cast<int>(ed.size()) > e) return stars(w);
    expo = std::string("E") + sign + std::string(static_cast<size_t>(e) - ed.size(), '0') + ed;
  } else if (ax <= 99) {
    expo = std::string("E") + sign + (ax < 10 ? "0" : "") + std::to_string(ax);
  } else if (ax <= 999) {
    expo = std::string(1, sign) + std::to_string(ax);
  } else {
    return stars(w);
  }
  std::string full = (negative ? "-" : "") + mant + expo;
  if (static_cast<int>(full.size()) > w && scale <= 0) {
    full = (negative ? "-" : "") + mant.substr(1) + expo;  // drop the optional leading zero
  }
  return rightAlign(full, w);
}

std::string formatA(std::string_view text, int w) {
  std::string s(text.substr(0, static_cast<size_t>(w)));
  s.resize(static_cast<size_t>(w), ' ');
  return s;
}

std::string freeFormatValue(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string freeFormatValue(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

namespace {

// Parsed layout items.
struct Item {
  enum Kind { Literal, Data, Blank, Slash, Dollar, Scale, Group } kind = Literal;
  explicit Item(Kind k) : kind(k) {}
  std::string text;   // Literal
  char code = 0;      // Data: 'I', 'F', 'E', 'A'
  int w = 0, d = 0, e = 0;
  bool hasWidth = false;
  int repeat = 1;     // Data, Group; Blank: count; Scale: k
  std::vector<Item> items;  // Group
};

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  std::vector<Item> parseTop() {
    skipSpaces();
    if (pos_ < s_.size() && s_[pos_] == '(') {
      ++pos_;
      auto items = parseList(true);
      return items;
    }
    return parseList(false);
  }

 private:
  std::string_view s_;
  size_t pos_ = 0;

  [[noreturn]] void fail(const char* why) const {
    throw std::logic_error(std::string("bad layout (") + why + "): " + std::string(s_));
  }
  void skipSpaces() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool digitAt() const { return pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9'; }
  int number() {
    int v = 0;
    bool any = false;
    while (digitAt()) {
      v = v * 10 + (s_[pos_] - '0');
      ++pos_;
      any = true;
    }
    if (!any) fail("number expected");
    return v;
  }

  std::vector<Item> parseList(bool closed) {
    std::vector<Item> items;
    while (true) {
      skipSpaces();
      if (pos_ >= s_.size()) {
        if (closed) fail("missing )");
        return items;
      }
      char c = s_[pos_];
      if (c == ')') {
        if (!closed) fail("unbalanced )");
        ++pos_;
        return items;
      }
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == '/') {
        ++pos_;
        items.push_back(Item(Item::Slash));
        continue;
      }
      if (c == '$') {
        ++pos_;
        items.push_back(Item(Item::Dollar));
        continue;
      }
      if (c == '\'') {
        ++pos_;
        Item it(Item::Literal);
        while (true) {
          if (pos_ >= s_.size()) fail("unterminated text");
          if (s_[pos_] == '\'') {
            if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
              it.text += '\'';
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          it.text += s_[pos_++];
        }
        items.push_back(std::move(it));
        continue;
      }
      int repeat = 1;
      bool hadCount = false;
      bool negative = false;
      if (c == '-') {
        negative = true;
        ++pos_;
      }
      if (digitAt()) {
        repeat = number();
        hadCount = true;
      }
      if (negative) repeat = -repeat;
      skipSpaces();
      if (pos_ >= s_.size()) fail("item expected");
      char k = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[pos_])));
      if (k == '(') {
        ++pos_;
        Item g(Item::Group);
        g.repeat = repeat;
        g.items = parseList(true);
        items.push_back(std::move(g));
      } else if (k == 'X') {
        ++pos_;
        Item b(Item::Blank);
        b.repeat = hadCount ? repeat : 1;
        items.push_back(b);
      } else if (k == 'P') {
        ++pos_;
        Item p(Item::Scale);
        p.repeat = repeat;
        items.push_back(p);
      } else if (k == 'I' || k == 'F' || k == 'E' || k == 'A') {
        ++pos_;
        Item dta(Item::Data);
        dta.code = k;
        dta.repeat = repeat;
        if (digitAt()) {
          dta.w = number();
          dta.hasWidth = true;
        } else if (k != 'A') {
          fail("width expected");
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
          ++pos_;
          dta.d = number();
        }
        if (k == 'E' && pos_ < s_.size() && (s_[pos_] == 'E' || s_[pos_] == 'e')) {
          ++pos_;
          dta.e = number();
        }
        items.push_back(dta);
      } else {
        fail("unknown item");
      }
    }
  }
};

class Writer {
 public:
  explicit Writer(const std::vector<FmtArg>& args) : args_(args) {}

  std::string run(const std::vector<Item>& top) {
    // Reversion point: the last top-level group, or the whole layout.
    size_t revert = 0;
    for (size_t i = 0; i < top.size(); ++i)
      if (top[i].kind == Item::Group) revert = i;
    bool hasData = containsData(top);
    size_t start = 0;
    while (true) {
      if (!runList(top, start)) break;  // values ran out at a data item
      if (next_ >= args_.size() || !hasData) break;
      out_ += '\n';  // the layout is used again for the remaining values
      start = revert;
      if (!containsData(top, revert)) break;
    }
    if (!dollar_) out_ += '\n';
    return std::move(out_);
  }

 private:
  const std::vector<FmtArg>& args_;
  size_t next_ = 0;
  std::string out_;
  bool dollar_ = false;
  int scale_ = 0;

  static bool containsData(const std::vector<Item>& items, size_t from = 0) {
    for (size_t i = from; i < items.size(); ++i) {
      if (items[i].kind == Item::Data) return true;
      if (items[i].kind == Item::Group && containsData(items[i].items)) return true;
    }
    return false;
  }

  // Returns false when a data item found no value left.
  bool runList(const std::vector<Item>& items, size_t from = 0) {
    for (size_t i = from; i < items.size(); ++i) {
      const Item& it = items[i];
      switch (it.kind) {
        case Item::Literal:
          out_ += it.text;
          break;
        case Item::Blank:
          out_.append(static_cast<size_t>(it.repeat), ' ');
          break;
        case Item::Slash:
          out_ += '\n';
          break;
        case Item::Dollar:
          dollar_ = true;
          break;
        case Item::Scale:
          scale_ = it.repeat;
          break;
        case Item::Group:
          for (int r = 0; r < it.repeat; ++r)
            if (!runList(it.items)) return false;
          break;
        case Item::Data:
          for (int r = 0; r < it.repeat; ++r) {
            if (next_ >= args_.size()) return false;
            out_ += field(it, args_[next_++]);
          }
          break;
      }
    }
    return true;
  }

  std::string field(const Item& it, const FmtArg& a) const {
    if (it.code == 'A') {
      const auto* s = std::get_if<std::string_view>(&a.v);
      if (!s) throw std::logic_error("A item given a number");
      return it.hasWidth ? formatA(*s, it.w) : std::string(*s);
    }
    if (std::holds_alternative<std::string_view>(a.v)) throw std::logic_error("numeric item given a text");
    double x = std::holds_alternative<double>(a.v) ? std::get<double>(a.v)
                                                   : static_cast<double>(std::get<long long>(a.v));
    switch (it.code) {
      case 'I': {
        long long iv = std::holds_alternative<long long>(a.v) ? std::get<long long>(a.v)
                                                              : static_cast<long long>(std::trunc(x));
        return formatI(iv, it.w, it.d);
      }
      case 'F':
        return formatF(x, it.w, it.d, scale_);
      default:
        return formatE(x, it.w, it.d, scale_, it.e);
    }
  }
};

}  // namespace

std::string formatLayout(std::string_view layout, const std::vector<FmtArg>& args) {
  Parser p(layout);
  std::vector<Item> items = p.parseTop();
  Writer w(args);
  return w.run(items);
}

struct CompiledLayout::Items {
  std::vector<Item> items;
};

CompiledLayout::CompiledLayout(std::string_view layout) : items_(std::make_unique<Items>()) {
  Parser p(layout);
  items_->items = p.parseTop();
}

CompiledLayout::~CompiledLayout() = default;

std::string CompiledLayout::format(const std::vector<FmtArg>& args) const {
  Writer w(args);
  return w.run(items_->items);
}

}  // namespace kaldo
