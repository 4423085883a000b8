#pragma once
// kaldo-view's report: one HTML file that shows an array and what it radiates,
// with every script, style and number inside it, for any browser, offline.
//
//   content.hpp    what the report shows, worked out by the pattern engine
//   page.hpp       the page: its tables, its data and the scripts that draw it
//   assets.hpp     the files built into the program: plotly.js, the page's script and style
//   json_text.hpp  JSON text with numbers at the decimals they carry
#include "report/assets.hpp"
#include "report/content.hpp"
#include "report/json_text.hpp"
#include "report/page.hpp"
