#include "view/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/units.hpp"

namespace kaldo::view {

namespace {

// The nearest decimal of the given number of significant digits, without an
// exponent unless the number is very large or very small.
std::string digits(double v, int p) {
  char b[400];
  std::snprintf(b, sizeof b, "%.*e", p - 1, v);
  const char* e = std::strchr(b, 'e');
  const int exp = e ? std::atoi(e + 1) : 0;
  if (exp < -5 || exp > 16) {
    std::snprintf(b, sizeof b, "%.*g", p, v);
    return b;
  }
  std::snprintf(b, sizeof b, "%.*f", std::max(0, p - 1 - exp), v);
  std::string s = b;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// Floats in the order of their values as integers.
std::int64_t ordinal(float f) {
  std::int32_t i;
  std::memcpy(&i, &f, 4);
  return i >= 0 ? static_cast<std::int64_t>(i) : -static_cast<std::int64_t>(i & 0x7fffffff);
}

// The unit in the last place of a float's magnitude.
double ulpOf(float f) {
  const float a = std::fabs(f);
  return static_cast<double>(std::nextafter(a, INFINITY)) - static_cast<double>(a);
}

// Allowed distance in floats for a value of p significant digits.
long slack(int p) { return p <= 6 ? 1 : 0; }

}  // namespace

std::string shortestFloat(float v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

long ulpsApart(float a, float b) { return static_cast<long>(std::llabs(ordinal(a) - ordinal(b))); }

float positionWord(double shown, double scale) { return static_cast<float>(shown / scale); }

float angleWord(double degrees) { return static_cast<float>(degrees * static_cast<double>(DEG)); }

void excitationWords(double ampDb, double phaseDeg, float& re, float& im) {
  const double a = std::pow(10.0, ampDb / 20);
  // Degrees as kaldo converts them, so that a typed phase reads back as typed.
  const double p = phaseDeg * static_cast<double>(DEG);
  re = static_cast<float>(a * std::cos(p));
  im = static_cast<float>(a * std::sin(p));
}

std::string positionText(float word, double scale) {
  const double v = static_cast<double>(word) * scale;
  for (int p = 1; p <= 17; ++p) {
    const std::string s = digits(v, p);
    if (ulpsApart(positionWord(std::strtod(s.c_str(), nullptr), scale), word) <= slack(p)) return s;
  }
  return digits(v, 17);
}

std::string angleText(float word) {
  const double v = static_cast<double>(word) / static_cast<double>(DEG);
  for (int p = 1; p <= 17; ++p) {
    const std::string s = digits(v, p);
    if (ulpsApart(angleWord(std::strtod(s.c_str(), nullptr)), word) <= slack(p)) return s;
  }
  return digits(v, 17);
}

void excitationText(float re, float im, std::string& ampDb, std::string& phaseDeg) {
  const double a = std::hypot(static_cast<double>(re), static_cast<double>(im));
  const double db = 20 * std::log10(a);
  const double ph = std::atan2(static_cast<double>(im), static_cast<double>(re)) / static_cast<double>(DEG);
  // Both parts to one unit in the last place of the larger one: the excitation
  // to single precision.
  const double tol = ulpOf(std::max(std::fabs(re), std::fabs(im)));
  auto close = [&](double amp, double phase) {
    float r, i;
    excitationWords(amp, phase, r, i);
    return std::fabs(static_cast<double>(r) - re) <= tol && std::fabs(static_cast<double>(i) - im) <= tol;
  };
  auto read = [](const std::string& t) { return std::strtod(t.c_str(), nullptr); };
  // The digits each needs with the other exact bound the search of the two together.
  int pa0 = 1, pp0 = 1;
  while (pa0 < 17 && !close(read(digits(db, pa0)), ph)) ++pa0;
  while (pp0 < 17 && !close(db, read(digits(ph, pp0)))) ++pp0;
  for (int total = pa0 + pp0; total <= 34; ++total)
    for (int pa = std::max(pa0, total - 17); pa <= std::min(17, total - pp0); ++pa) {
      const std::string sa = digits(db, pa), sp = digits(ph, total - pa);
      if (close(read(sa), read(sp))) {
        ampDb = sa;
        phaseDeg = sp;
        return;
      }
    }
  ampDb = digits(db, 17);
  phaseDeg = digits(ph, 17);
}

}  // namespace kaldo::view
