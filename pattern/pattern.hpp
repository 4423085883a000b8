#pragma once
// The pattern engine: what an array of elements radiates, as plain functions
// on value types.  It reads no file and prints nothing; both programs call it.
//
//   array_sum.hpp      the prepared array, the element models and the far-field sum
//   analysis.hpp       the cuts, the directivity and the main beam of a pattern, together
//   cuts.hpp           pattern cuts and their figures
//   directivity.hpp    the directivity and the search for the peak on the sphere
//   field_table.hpp    an element's far field sampled on a theta-phi grid, interpolated on the sphere
//   main_beam.hpp      the main beam, and the cuts' figures relative to it
//   sky_map.hpp        the u-v maps of the two hemispheres and their grating lobes
//   quantisation.hpp   the excitations in the hardware's phase and amplitude steps, and their lobes
//   polarisation.hpp   polarised element patterns, the vector field and its co- and cross-polar parts
//   sky_views.hpp      the azimuth/elevation map of the whole sphere
//   steering.hpp       the excitations that steer the beam
//   scan.hpp           the beam steered in turn over a scan: directivity, scan loss, grating lobes
//   tolerance.hpp      trials of the array with random errors and failures
//   array_summary.hpp  extent, aperture, excitation range and pointing of an array
#include "pattern/analysis.hpp"
#include "pattern/array_sum.hpp"
#include "pattern/array_summary.hpp"
#include "pattern/cuts.hpp"
#include "pattern/directivity.hpp"
#include "pattern/field_table.hpp"
#include "pattern/main_beam.hpp"
#include "pattern/polarisation.hpp"
#include "pattern/quantisation.hpp"
#include "pattern/sky_map.hpp"
#include "pattern/sky_views.hpp"
#include "pattern/scan.hpp"
#include "pattern/steering.hpp"
#include "pattern/tolerance.hpp"
