#include "numeric/rootfind.hpp"

#include <cmath>

namespace kaldo {

float falsePositionRoot(ParamFunc func, float from, float to, float* params, int slot, float tolerance) {
    float* const pk = params + (slot - 1);
    const float preset = 1.5f * to;

    *pk = from;
    float fl = func(params);
    *pk = to;
    float fh = func(params);
    if (fl * fh > 0.0f) return preset;

    float xl;
    float xh;
    if (fl < 0.0f) {
        xl = from;
        xh = to;
    } else {
        xl = to;
        xh = from;
        const float swap = fl;
        fl = fh;
        fh = swap;
    }
    float dx = xh - xl;

    for (int iter = 0; iter < 30; ++iter) {
        const float r = xl + dx * fl / (fl - fh);
        *pk = r;
        const float f = func(params);
        float del;
        if (f < 0.0f) {
            del = xl - r;
            xl = r;
            fl = f;
        } else {
            del = xh - r;
            xh = r;
            fh = f;
        }
        dx = xh - xl;
        if (f == 0.0f || std::fabs(del) < tolerance) return r;
    }
    return 0.66f * from;
}

namespace {

// x^n by repeated squaring, the way a real raised to an integer power is formed.
float intPower(float x, int m) {
    unsigned n = m < 0 ? 0u - static_cast<unsigned>(m) : static_cast<unsigned>(m);
    float y = (n % 2u) != 0u ? x : 1.0f;
    while ((n >>= 1u) != 0u) {
        x = x * x;
        if ((n % 2u) != 0u) y = y * x;
    }
    return m < 0 ? 1.0f / y : y;
}

}  // namespace

float geometricSpacingResidual(float* P) {
    const float g = P[0];
    // The count is a small whole number; it is limited so that the conversion is
    // always defined.
    const float count = std::fmax(-1.0e9f, std::fmin(P[2], 1.0e9f));
    const int n = static_cast<int>(count);
    return (intPower(1.0f + g, n) - 1.0f) / g - P[1];
}

}  // namespace kaldo
