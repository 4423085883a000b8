#include "interchange/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "store/units.hpp"

namespace kaldo::interchange {

namespace {

// The most significant digits a value may have and still be read as kaldo
// reads a typed value.
constexpr int TYPED_DIGITS = 9;
// Digits that carry any double back to itself.
constexpr int DOUBLE_DIGITS = 17;
// Radians per degree of a phase in double precision: exactly a quarter turn
// per 90 degrees, which the phase beside a multiple of 90 degrees relies on.
constexpr double RADIANS_PER_DEGREE = 3.141592653589793 / 180;

// The significant digits of a decimal as written: from the first non-zero
// digit of the mantissa to its last digit, trailing zeros included.
int significantDigits(const std::string& text) {
  int n = 0;
  for (char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') ++n;
    else if (c == '0' && n > 0) ++n;
  }
  return n;
}

bool typedForm(const std::string& text) { return significantDigits(text) <= TYPED_DIGITS; }

float typedFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }
double wideDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Two floats with the same bits (a zero keeps its sign).
bool sameWord(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The nearest decimal of p significant digits, without an exponent unless the
// number is very large or very small.  A short form (p of at most 9) loses its
// trailing zeros; a long one keeps them, so that it stays long.
std::string digits(double v, int p) {
  char b[64];
  const auto end = std::to_chars(b, b + sizeof b, v, std::chars_format::scientific, p - 1).ptr;
  const std::string s(b, end);
  const std::size_t at = s.find('e');
  const int exp = std::atoi(s.c_str() + at + 1);
  const bool negative = s[0] == '-';
  std::string mantissa = s.substr(negative ? 1 : 0, at - (negative ? 1 : 0));
  auto strip = [&](std::string& t) {
    if (p > TYPED_DIGITS || t.find('.') == std::string::npos) return;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
  };
  if (exp < -5 || exp > TYPED_DIGITS - 1) {
    strip(mantissa);
    return (negative ? "-" : "") + mantissa + s.substr(at);
  }
  std::string ds;
  for (char c : mantissa)
    if (c != '.') ds += c;
  std::string out;
  if (exp < 0) {
    out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + ds;
  } else {
    const std::size_t whole = static_cast<std::size_t>(exp) + 1;
    out = ds.size() <= whole ? ds + std::string(whole - ds.size(), '0') : ds.substr(0, whole) + "." + ds.substr(whole);
  }
  strip(out);
  return (negative ? "-" : "") + out;
}

// The forms of v as a person may type it, fewest digits first, each once: 0
// and the nearest decimals of 1 to 9 digits.
std::vector<std::string> typedForms(double v) {
  std::vector<std::string> forms{"0"};
  for (int p = 1; p <= TYPED_DIGITS; ++p) {
    std::string s = digits(v, p);
    if (std::find(forms.begin(), forms.end(), s) == forms.end()) forms.push_back(std::move(s));
  }
  return forms;
}

// The first typed form of v that reads back to the word, else the nearest
// decimal of 17 digits.
std::string shortestReading(double v, const std::function<bool(const std::string&)>& readsBack) {
  for (const std::string& s : typedForms(v))
    if (readsBack(s)) return s;
  return digits(v, DOUBLE_DIGITS);
}

// ---- exact decimal sums, for the phase beside a multiple of 90 degrees ------

// A decimal number: (-1 if negative) times the integer `digits` times 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

bool parseDecimal(const std::string& t, Decimal& d) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) d.negative = t[i++] == '-';
  int fraction = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      d.digits += t[i];
      if (point) ++fraction;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (d.digits.empty() || d.digits.size() > 1000) return false;
  long e = 0;
  if (i < t.size()) {
    if (t[i] != 'e' && t[i] != 'E') return false;
    char* end = nullptr;
    e = std::strtol(t.c_str() + i + 1, &end, 10);
    if (*end != '\0' || std::labs(e) > 400) return false;
  }
  d.exponent = static_cast<int>(e) - fraction;
  return true;
}

// Sum and difference of two digit strings of the same length.
std::string addDigits(const std::string& a, const std::string& b) {
  std::string s(a.size() + 1, '0');
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    const int d = (a[i] - '0') + (b[i] - '0') + carry;
    s[i + 1] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  s[0] = static_cast<char>('0' + carry);
  return s;
}

std::string subtractDigits(const std::string& a, const std::string& b) {  // a >= b
  std::string s(a.size(), '0');
  int borrow = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    int d = (a[i] - '0') - (b[i] - '0') - borrow;
    borrow = d < 0;
    s[i] = static_cast<char>('0' + d + 10 * borrow);
  }
  return s;
}

Decimal sum(Decimal a, Decimal b) {
  const int e = std::min(a.exponent, b.exponent);
  a.digits.append(static_cast<std::size_t>(a.exponent - e), '0');
  b.digits.append(static_cast<std::size_t>(b.exponent - e), '0');
  const std::size_t n = std::max(a.digits.size(), b.digits.size());
  a.digits.insert(0, n - a.digits.size(), '0');
  b.digits.insert(0, n - b.digits.size(), '0');
  Decimal s;
  s.exponent = e;
  if (a.negative == b.negative) {
    s.digits = addDigits(a.digits, b.digits);
    s.negative = a.negative;
  } else if (a.digits >= b.digits) {
    s.digits = subtractDigits(a.digits, b.digits);
    s.negative = a.negative;
  } else {
    s.digits = subtractDigits(b.digits, a.digits);
    s.negative = b.negative;
  }
  return s;
}

Decimal wholeDecimal(long v) {
  Decimal d;
  d.negative = v < 0;
  d.digits = std::to_string(std::labs(v));
  return d;
}

// The decimal written out without an exponent.
std::string fixedText(Decimal d) {
  const std::size_t first = std::min(d.digits.find_first_not_of('0'), d.digits.size() - 1);
  d.digits.erase(0, first);
  std::string s = d.digits;
  if (d.exponent >= 0) {
    s.append(static_cast<std::size_t>(d.exponent), '0');
  } else {
    const std::size_t f = static_cast<std::size_t>(-d.exponent);
    if (s.size() <= f) s.insert(0, f + 1 - s.size(), '0');
    s.insert(s.size() - f, ".");
  }
  return (d.negative ? "-" : "") + s;
}

// The cosine and sine of a phase in degrees given as a long decimal: from its
// nearest multiple of 90 degrees and the rest, taken exactly from the text, so
// that a phase a hair beside a multiple keeps its hair.  At an exact multiple
// a zero part has the sign that the phase's quadrant gives it: the sine at
// 180 is +0 and at -180 is -0 (as atan2 tells them apart); the cosine at 90 and
// -90 is +0, at 270 and -270 -0.
void phaseCosSin(const std::string& text, double& c, double& s) {
  const double v = wideDouble(text);
  Decimal d;
  if (!(std::fabs(v) < 1e9) || !parseDecimal(text, d)) {
    c = std::cos(v * RADIANS_PER_DEGREE);
    s = std::sin(v * RADIANS_PER_DEGREE);
    return;
  }
  const long q = std::lround(v / 90);
  const double r = wideDouble(fixedText(sum(d, wholeDecimal(-90 * q)))) * RADIANS_PER_DEGREE;
  const double cr = std::cos(r), sr = std::sin(r);
  switch (((q % 4) + 4) % 4) {
    case 0: c = cr, s = sr; break;
    case 1: c = -sr, s = cr; break;
    case 2: c = -cr, s = -sr; break;
    default: c = sr, s = -cr; break;
  }
  if (r == 0 && q % 2 != 0) c = std::fabs(v) > 180 ? -0.0 : 0.0;
  if (r == 0 && q % 2 == 0 && q != 0) s = v > 0 ? 0.0 : -0.0;
}

}  // namespace

std::string shortestFloat(float v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

float positionWord(const std::string& text, const LengthConversion& length) {
  if (typedForm(text)) return typedFloat(text) * length.k / length.factor;
  return static_cast<float>(wideDouble(text) / length.scale);
}

float angleWord(const std::string& degrees) {
  if (typedForm(degrees)) return typedFloat(degrees) * DEG;
  return static_cast<float>(wideDouble(degrees) * static_cast<double>(DEG));
}

void excitationWords(const std::string& ampDb, const std::string& phaseDeg, float& re, float& im) {
  if (typedForm(ampDb) && typedForm(phaseDeg)) {
    excitationOf(typedFloat(ampDb), typedFloat(phaseDeg), re, im);
    return;
  }
  const double a = std::pow(10.0, wideDouble(ampDb) / 20);
  double c = 0, s = 0;
  phaseCosSin(phaseDeg, c, s);
  re = static_cast<float>(a * c);
  im = static_cast<float>(a * s);
}

void zeroExcitationWords(const std::string& phaseDeg, float& re, float& im) {
  double c = 0, s = 0;
  phaseCosSin(phaseDeg, c, s);
  re = std::copysign(0.0f, static_cast<float>(c));
  im = std::copysign(0.0f, static_cast<float>(s));
}

std::string zeroExcitationPhase(float re, float im) {
  return std::signbit(re) ? (std::signbit(im) ? "-180" : "180") : (std::signbit(im) ? "-0" : "0");
}

std::string positionText(float word, const LengthConversion& length) {
  return shortestReading(static_cast<double>(word) * length.scale,
                         [&](const std::string& s) { return sameWord(positionWord(s, length), word); });
}

std::string angleText(float word) {
  return shortestReading(static_cast<double>(word) / static_cast<double>(DEG),
                         [&](const std::string& s) { return sameWord(angleWord(s), word); });
}

void excitationText(float re, float im, std::string& ampDb, std::string& phaseDeg) {
  const double x = re, y = im;
  const double db = 20 * std::log10(std::hypot(x, y));
  // -0 beside a non-zero imaginary part: the phase 270 or -270, not 90 or -90.
  const double ph = (re == 0 && std::signbit(re) && im != 0) ? (im > 0 ? -270.0 : 270.0)
                                                             : std::atan2(y, x) / RADIANS_PER_DEGREE;
  auto readsBack = [&](const std::string& a, const std::string& p) {
    float r = 0, i = 0;
    excitationWords(a, p, r, i);
    return sameWord(r, re) && sameWord(i, im);
  };
  // Typed forms, fewest digits first; a phase also a turn the other way, as a
  // phase typed as 180 may be stored a hair past -180, or one typed as 270 at
  // -90.  Forms too far from the excitation to read back to it are not tried.
  const double turned = ph < 0 ? ph + 360 : ph - 360;
  struct Form {
    std::string text;
    int digits;
  };
  std::vector<Form> amps, phases;
  for (auto& t : typedForms(db))
    if (std::fabs(wideDouble(t) - db) <= 1e-4 + 1e-6 * std::fabs(db)) amps.push_back({t, significantDigits(t)});
  for (double p : {ph, turned})
    for (auto& t : typedForms(p)) {
      const double off = std::remainder(wideDouble(t) - ph, 360.0);
      if (std::fabs(off) <= 1e-3 + 1e-6 * std::fabs(p)) phases.push_back({t, significantDigits(t)});
    }
  for (int total = 0; total <= 2 * TYPED_DIGITS; ++total)
    for (const Form& a : amps)
      for (const Form& p : phases)
        if (a.digits + p.digits == total && readsBack(a.text, p.text)) {
          ampDb = a.text;
          phaseDeg = p.text;
          return;
        }
  ampDb = db == 0 ? "0" : digits(db, DOUBLE_DIGITS);
  phaseDeg = digits(ph, DOUBLE_DIGITS);
  if (readsBack(ampDb, phaseDeg)) return;
  // A part far smaller than the other beside a multiple of 90 degrees: that
  // multiple and the small rest, with as many decimals as the rest needs.
  long q = 0;
  double rest = 0;
  if (std::fabs(x) >= std::fabs(y)) {
    q = x > 0 ? 0 : std::signbit(y) ? -2 : 2;
    rest = x > 0 ? std::atan2(y, x) : std::atan2(-y, -x);
  } else {
    q = y > 0 ? 1 : -1;
    rest = y > 0 ? std::atan2(-x, y) : std::atan2(x, -y);
  }
  rest /= RADIANS_PER_DEGREE;
  char b[512];
  for (int decimals = DOUBLE_DIGITS; decimals <= 460; ++decimals) {
    std::snprintf(b, sizeof b, "%.*f", decimals, rest);
    Decimal r;
    if (!parseDecimal(b, r)) break;
    const std::string p = fixedText(sum(wholeDecimal(90 * q), r));
    if (readsBack(ampDb, p)) {
      phaseDeg = p;
      return;
    }
  }
}

}  // namespace kaldo::interchange
