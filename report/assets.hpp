#pragma once
// The files the report carries inside it, built into the program: the
// plotting library, its licence, and the page's own script and style.
#include <string_view>

namespace kaldo::report {

struct PageAssets {
  std::string_view plotly;         // plotly.js, minified
  std::string_view plotlyVersion;  // "4.3.1"; empty when the program was built without it
  std::string_view plotlyLicence;  // its licence text
  std::string_view script;         // the page's script: draws the plots from the report's data
  std::string_view style;          // the page's style sheet
};

// The assets built into this program.
PageAssets pageAssets();

}  // namespace kaldo::report
