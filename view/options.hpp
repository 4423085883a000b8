#pragma once
// Options shared by several kaldo-view commands.
#include <string>
#include <vector>

#include "pattern/pattern.hpp"
#include "view/commands.hpp"

namespace kaldo::view {

// A finite number; what names the option in the message.
double number(const std::string& text, const std::string& what);

// A comma-separated list of finite numbers.
std::vector<double> numbers(const std::string& text, const std::string& what);

// --element isotropic|cos:Q.
pattern::ElementPattern elementOption(const Options& o);

// --threads N (default: all hardware threads).
int threadsOption(const Options& o);

// A direction THETA,PHI in degrees given by the named option.
struct SteerDirection {
  bool given = false;
  double thetaDeg = 0, phiDeg = 0;
  pattern::Vec3d u;
};
SteerDirection directionOption(const Options& o, const std::string& name);

// "isotropic elements" or "cos^Q elements", as the pictures' subtitles say it.
std::string elementText(const pattern::ElementPattern& elements);

// "steered to theta T, phi P" or "not steered".
std::string steerText(const SteerDirection& steer);

}  // namespace kaldo::view
