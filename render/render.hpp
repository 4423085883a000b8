#pragma once
// Pictures of arrays and of what they radiate, as SVG text (with PNG inside),
// and HP-GL plots drawn as SVG.  Everything returns text; nothing here reads
// an option or writes a file.
//
//   svg.hpp             SVG pieces: text, ticks, colour maps
//   png.hpp             the PNG writer and base64
//   number_text.hpp     the text of one number in a printf layout
//   cut_plot.hpp        the plot of pattern cuts
//   map_picture.hpp     the picture of a u-v map
//   layout_picture.hpp  the picture of the element positions
//   line_plot.hpp       curves against one variable in panels: tolerance envelopes, scan curves
//   hpgl.hpp            the HP-GL reader and its drawing
#include "render/cut_plot.hpp"
#include "render/hpgl.hpp"
#include "render/layout_picture.hpp"
#include "render/line_plot.hpp"
#include "render/map_picture.hpp"
#include "render/number_text.hpp"
#include "render/png.hpp"
#include "render/svg.hpp"
