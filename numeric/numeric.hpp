#pragma once
// The numerical routines shared by the distributions and generators.
#include "numeric/chirp_z.hpp"
#include "numeric/gauss_legendre.hpp"
#include "numeric/param_func.hpp"
#include "numeric/random.hpp"
#include "numeric/rootfind.hpp"
#include "numeric/spline.hpp"
