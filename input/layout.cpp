#include "input/layout.hpp"

#include <array>
#include <bit>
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

namespace {

void appendI(std::string& out, long long value, int w, int m) {
  // The magnitude as digits, without the sign (the most negative value too),
  // then zeros up to m digits.
  const unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  unsigned long long q = magnitude;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(q % 10u));
    q /= 10u;
  } while (q != 0);
  const size_t digits = static_cast<size_t>(end - p);
  const size_t zeros = m > 0 && static_cast<size_t>(m) > digits ? static_cast<size_t>(m) - digits : 0;
  const size_t n = (value < 0 ? 1 : 0) + zeros + digits;
  if (n > static_cast<size_t>(w > 0 ? w : 0)) {
    out.append(static_cast<size_t>(w > 0 ? w : 0), '*');
    return;
  }
  out.append(static_cast<size_t>(w) - n, ' ');
  if (value < 0) out += '-';
  out.append(zeros, '0');
  out.append(p, digits);
}

}  // namespace

std::string formatI(long long value, int w, int m) {
  std::string out;
  appendI(out, value, w, m);
  return out;
}

namespace {

// Writes the digits of q / 10^d with the point in place (at least one digit
// before it; for d = 0 the point ends the text) backwards, ending just before
// end.  Returns the start of the text; zeroInteger tells whether the only digit
// before the point is a zero.
template <class Unsigned>
char* writeFixedBackwards(Unsigned q, int d, char* end, bool& zeroInteger) {
  // Two digits at a time from a table of the pairs 00 .. 99.
  static constexpr auto kPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
      t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
      t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
  }();
  auto pair = [&](char*& p) {
    const auto r = static_cast<size_t>(q % 100u);
    q /= 100u;
    p -= 2;
    p[0] = kPairs[2 * r];
    p[1] = kPairs[2 * r + 1];
  };
  auto single = [&](char*& p) {
    *--p = static_cast<char>('0' + static_cast<int>(q % 10u));
    q /= 10u;
  };
  char* p = end;
  if (d == 0) *--p = '.';
  int left = d;
  for (; left >= 2; left -= 2) pair(p);
  if (left == 1) single(p);
  if (d > 0) *--p = '.';
  zeroInteger = q == 0;
  while (q >= 100u) pair(p);
  if (q >= 10u) {
    pair(p);
  } else {
    single(p);
  }
  return p;
}

// |a| rounded to d decimals (half away from zero), computed exactly in integers
// and written backwards as digits with the point in place, ending just before
// end (room for 48 characters).  Returns the start of the text, or nullptr when
// a is too large for that.
char* fixedDigits(double a, int d, char* end, bool& zeroInteger) {
  if (d < 0 || d > 18) return nullptr;
  static constexpr unsigned long long kPowersOfTen[19] = {1ull,
                                                          10ull,
                                                          100ull,
                                                          1000ull,
                                                          10000ull,
                                                          100000ull,
                                                          1000000ull,
                                                          10000000ull,
                                                          100000000ull,
                                                          1000000000ull,
                                                          10000000000ull,
                                                          100000000000ull,
                                                          1000000000000ull,
                                                          10000000000000ull,
                                                          100000000000000ull,
                                                          1000000000000000ull,
                                                          10000000000000000ull,
                                                          100000000000000000ull,
                                                          1000000000000000000ull};
  // The largest integer whose product with 10^d fits in 64 bits.
  static constexpr auto kLargestFactor = [] {
    std::array<unsigned long long, 19> f{};
    for (size_t i = 0; i < f.size(); ++i) f[i] = ~0ull / kPowersOfTen[i];
    return f;
  }();
  u128 q = 0;
  if (a != 0.0) {
    // |a| = m * 2^e with m an integer of 53 bits, read from the bits of a normal
    // number; subnormal numbers go through frexp.
    const auto bits = std::bit_cast<unsigned long long>(a);
    const int biased = static_cast<int>((bits >> 52) & 0x7ffu);
    unsigned long long m = 0;
    int e = 0;
    if (biased != 0) {
      m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
      e = biased - 1075;
    } else {
      int exp2 = 0;
      double frac = std::frexp(a, &exp2);
      m = static_cast<unsigned long long>(std::ldexp(frac, 53));
      e = exp2 - 53;
    }
    // Values that came from single precision have at most 24 significant bits:
    // without the trailing zero bits their digits need only 64-bit integers.
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    e += zeros;
    if (e < 0 && m <= kLargestFactor[d]) {
      const unsigned long long p64 = m * kPowersOfTen[d];
      const int k = -e;
      unsigned long long q64 = 0;
      if (k < 64) {
        q64 = p64 >> k;
        if (((p64 >> (k - 1)) & 1u) != 0) ++q64;  // the remainder is at least half
      } else if (k == 64) {
        q64 = p64 >> 63;  // rounds up exactly when p64 >= 2^63
      }
      return writeFixedBackwards(q64, d, end, zeroInteger);
    }
    const u128 p = static_cast<u128>(m) * kPowersOfTen[d];  // below 2^113
    if (e >= 0) {
      if (e > 14) return nullptr;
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
  // The 64-bit digits serve every value that fits, which is all but the largest.
  if (q <= static_cast<u128>(~0ull)) {
    return writeFixedBackwards(static_cast<unsigned long long>(q), d, end, zeroInteger);
  }
  return writeFixedBackwards(q, d, end, zeroInteger);
}

void appendF(std::string& out, double value, int w, int d, int scale) {
  if (!std::isfinite(value)) {
    out += nonFinite(value, w);
    return;
  }
  double v = value;
  if (scale != 0) v = value * std::pow(10.0, scale);
  if (!std::isfinite(v)) {
    out += stars(w);  // the scale factor took it past every width
    return;
  }
  const bool negative = std::signbit(v);
  double a = std::fabs(v);
  // The digits are written backwards to the end of field, so that a field of
  // up to its size is built in place, padded, and appended at once.
  char field[64];
  char* const end = field + sizeof field;
  char wide[400];
  bool zeroInteger = false;
  std::string_view s;
  if (char* start = fixedDigits(a, d, end, zeroInteger)) {
    s = std::string_view(start, static_cast<size_t>(end - start));
  } else {
    // Ties are rounded away from zero; everything else is rounded to nearest.
    if (exactTie(a, d)) a = std::nextafter(a, INFINITY);
    int n = std::snprintf(wide, sizeof wide - 1, "%.*f", d, a);
    if (n < 0 || n >= static_cast<int>(sizeof wide) - 1) {
      out += stars(w);
      return;
    }
    if (d == 0) wide[n++] = '.';
    s = std::string_view(wide, static_cast<size_t>(n));
    zeroInteger = s.size() >= 2 && s[0] == '0' && s[1] == '.';
  }
  // The zero before the point may go to make room, but not when it is the only
  // digit (no decimals).
  const size_t width = static_cast<size_t>(w > 0 ? w : 0);
  const size_t sign = negative ? 1 : 0;
  if (sign + s.size() > width && d > 0 && zeroInteger) s.remove_prefix(1);
  if (sign + s.size() > width) {
    out.append(width, '*');
    return;
  }
  if (width <= sizeof field && s.data() + s.size() == end) {
    char* p = end - s.size();
    if (negative) *--p = '-';
    while (p > end - width) *--p = ' ';
    out.append(p, width);
    return;
  }
  out.append(width - sign - s.size(), ' ');
  if (negative) out += '-';
  out.append(s);
}

}  // namespace

std::string formatF(double value, int w, int d, int scale) {
  std::string out;
  appendF(out, value, w, d, scale);
  return out;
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

// Whether the items, from index from on, hold a data descriptor.
bool containsData(const std::vector<Item>& items, size_t from = 0) {
  for (size_t i = from; i < items.size(); ++i) {
    if (items[i].kind == Item::Data) return true;
    if (items[i].kind == Item::Group && containsData(items[i].items)) return true;
  }
  return false;
}

// A parsed layout with what its reuse needs: the reversion point (the last
// top-level group, or the whole layout) and whether it holds data at all and
// from the reversion point on.
struct Parsed {
  std::vector<Item> items;
  size_t revert = 0;
  bool hasData = false;
  bool dataFromRevert = false;

  explicit Parsed(std::string_view layout) : items(Parser(layout).parseTop()) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].kind == Item::Group) revert = i;
    hasData = containsData(items);
    dataFromRevert = containsData(items, revert);
  }
};

// Runs a layout against its values, appending the text to out.
class Writer {
 public:
  Writer(std::span<const FmtArg> args, std::string& out) : args_(args), out_(out) {}

  void run(const Parsed& layout) {
    size_t start = 0;
    while (true) {
      if (!runList(layout.items, start)) break;  // values ran out at a data item
      if (next_ >= args_.size() || !layout.hasData) break;
      out_ += '\n';  // the layout is used again for the remaining values
      start = layout.revert;
      if (!layout.dataFromRevert) break;
    }
    if (!dollar_) out_ += '\n';
  }

 private:
  std::span<const FmtArg> args_;
  std::string& out_;
  size_t next_ = 0;
  bool dollar_ = false;
  int scale_ = 0;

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
            appendField(it, args_[next_++]);
          }
          break;
      }
    }
    return true;
  }

  void appendField(const Item& it, const FmtArg& a) {
    if (it.code == 'A') {
      const auto* s = std::get_if<std::string_view>(&a.v);
      if (!s) throw std::logic_error("A item given a number");
      if (!it.hasWidth) {
        out_ += *s;
        return;
      }
      const std::string_view kept = s->substr(0, static_cast<size_t>(it.w));
      out_ += kept;
      out_.append(static_cast<size_t>(it.w) - kept.size(), ' ');
      return;
    }
    if (std::holds_alternative<std::string_view>(a.v)) throw std::logic_error("numeric item given a text");
    double x = std::holds_alternative<double>(a.v) ? std::get<double>(a.v)
                                                   : static_cast<double>(std::get<long long>(a.v));
    switch (it.code) {
      case 'I': {
        long long iv = std::holds_alternative<long long>(a.v) ? std::get<long long>(a.v)
                                                              : static_cast<long long>(std::trunc(x));
        appendI(out_, iv, it.w, it.d);
        return;
      }
      case 'F':
        appendF(out_, x, it.w, it.d, scale_);
        return;
      default:
        out_ += formatE(x, it.w, it.d, scale_, it.e);
        return;
    }
  }
};

}  // namespace

std::string formatLayout(std::string_view layout, const std::vector<FmtArg>& args) {
  const Parsed parsed(layout);
  std::string out;
  Writer(args, out).run(parsed);
  return out;
}

struct CompiledLayout::Items : Parsed {
  using Parsed::Parsed;
};

CompiledLayout::CompiledLayout(std::string_view layout) : items_(std::make_unique<Items>(layout)) {}

CompiledLayout::~CompiledLayout() = default;

std::string CompiledLayout::format(std::span<const FmtArg> args) const {
  std::string out;
  Writer(args, out).run(*items_);
  return out;
}

void CompiledLayout::appendTo(std::string& out, std::span<const FmtArg> args) const {
  Writer(args, out).run(*items_);
}

}  // namespace kaldo
