#include "view/options.hpp"

#include <cmath>
#include <limits>

#include "render/render.hpp"

namespace kaldo::view {

double number(const std::string& text, const std::string& what) {
  std::size_t used = 0;
  double v = std::numeric_limits<double>::quiet_NaN();
  try {
    v = std::stod(text, &used);
  } catch (...) {
    used = 0;
  }
  if (used != text.size() || text.empty() || !std::isfinite(v)) throw UsageError{what + ": '" + text + "' is not a number"};
  return v;
}

std::vector<double> numbers(const std::string& text, const std::string& what) {
  std::vector<double> v;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    v.push_back(number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), what));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return v;
}

pattern::ElementPattern elementOption(const Options& o) {
  pattern::ElementPattern pattern;
  const std::string el = o.get("--element", "isotropic");
  if (el.rfind("cos:", 0) == 0) {
    pattern.isotropic = false;
    pattern.q = number(el.substr(4), "--element cos:Q");
    if (pattern.q < 0 || pattern.q > 1000) throw UsageError{"--element cos:Q needs Q from 0 to 1000"};
  } else if (el != "isotropic" && el != "iso") {
    throw UsageError{"--element takes cos:Q or isotropic, not '" + el + "'"};
  }
  return pattern;
}

int threadsOption(const Options& o) {
  if (!o.has("--threads")) return pattern::defaultThreads();
  const double t = number(o.get("--threads", ""), "--threads");
  if (t < 1 || t > 1024 || t != std::floor(t)) throw UsageError{"--threads takes a whole number from 1 to 1024"};
  return static_cast<int>(t);
}

SteerDirection directionOption(const Options& o, const std::string& name) {
  SteerDirection d;
  if (!o.has(name)) return d;
  const auto s = numbers(o.get(name, ""), name);
  if (s.size() != 2) throw UsageError{name + " takes THETA,PHI in degrees"};
  d.given = true;
  d.thetaDeg = s[0];
  d.phiDeg = s[1];
  d.u = pattern::cutDirection(s[0], s[1]);
  return d;
}

std::string elementText(const pattern::ElementPattern& elements) {
  return elements.isotropic ? "isotropic elements" : "cos^" + render::num(elements.q, 4) + " elements";
}

std::string steerText(const SteerDirection& steer) {
  return steer.given ? "steered to theta " + render::num(steer.thetaDeg, 3) + ", phi " + render::num(steer.phiDeg, 3)
                     : std::string("not steered");
}

}  // namespace kaldo::view
