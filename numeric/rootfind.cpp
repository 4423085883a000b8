#include "numeric/rootfind.hpp"

#include <cmath>

namespace kaldo {

float falsePositionRoot(ParamFunc FUNC, float X1, float X2, float* P, int K, float XACC) {
    float* const pk = P + (K - 1);
    const float preset = 1.5f * X2;

    *pk = X1;
    float fl = FUNC(P);
    *pk = X2;
    float fh = FUNC(P);
    if (fl * fh > 0.0f) return preset;

    float xl;
    float xh;
    if (fl < 0.0f) {
        xl = X1;
        xh = X2;
    } else {
        xl = X2;
        xh = X1;
        const float swap = fl;
        fl = fh;
        fh = swap;
    }
    float dx = xh - xl;

    for (int iter = 0; iter < 30; ++iter) {
        const float r = xl + dx * fl / (fl - fh);
        *pk = r;
        const float f = FUNC(P);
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
        if (f == 0.0f || std::fabs(del) < XACC) return r;
    }
    return 0.66f * X1;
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
