/*
 * Builds a natural cubic spline in single precision and evaluates it with its first derivative.
 * naturalSpline solves a symmetric tridiagonal system for the knot slopes, leaves them in B and
 * derives C and D from them. evaluateSpline needs those arrays with the same X, Y and N.
 */
#include "numeric/spline.hpp"

#include <cstddef>
#include <vector>

namespace kaldo {

namespace {

bool splineSizesOk(std::size_t nx, std::size_t ny, std::size_t nb, std::size_t nc,
                     std::size_t nd, int N) {
    // Tested before the conversion: a negative N would become a huge size, and N = 0 would make n
    // - 1 wrap round.
    if (N < 1) return false;
    const auto n = static_cast<std::size_t>(N);
    return nx >= n && ny >= n && nb >= n && nc >= n - 1 && nd >= n - 1;
}

}  // namespace

bool naturalSpline(std::span<const float> X, std::span<const float> Y, int N, std::span<float> B,
           std::span<float> C, std::span<float> D) {
    if (!splineSizesOk(X.size(), Y.size(), B.size(), C.size(), D.size(), N)) return false;
    if (N == 1) {
        B[0] = 0.0f;
        return true;
    }
    const auto n = static_cast<std::size_t>(N);

    // The tridiagonal system for the knot slopes: diag holds the diagonal
    // (2r(1); 2r(i-1) + 2r(i); 2r(N-1)), C the off-diagonal r(i), B the right side.
    std::vector<float> diag(n);
    std::vector<float> r(n - 1);
    B[0] = 0.0f;
    diag[0] = 0.0f;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        r[i] = 1.0f / (X[i + 1] - X[i]);
        // B[i + 1] is set afresh here and completed by the next pass, so an inner knot collects a
        // term from both its intervals. Points (0,0), (1,1), (2,0) give B = 3, 0, -3 and diag = 2,
        // 4, 2, which solve to slopes 1.5, 0, -1.5.
        B[i + 1] = 3.0f * (r[i] * r[i]) * (Y[i + 1] - Y[i]);
        diag[i + 1] = 2.0f * r[i];
        B[i] = B[i] + B[i + 1];
        diag[i] = diag[i] + diag[i + 1];
        C[i] = r[i];
    }

    // Forward elimination.
    for (std::size_t i = 1; i < n; ++i) {
        const float f = C[i - 1] / diag[i - 1];
        diag[i] = diag[i] - f * C[i - 1];
        B[i] = B[i] - f * B[i - 1];
    }

    // Back substitution.
    B[n - 1] = B[n - 1] / diag[n - 1];
    for (std::size_t i = n - 1; i-- > 0;) {
        B[i] = (B[i] - C[i] * B[i + 1]) / diag[i];
    }

    // Per-interval coefficients.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float delta = (Y[i + 1] - Y[i]) * r[i];
        D[i] = (r[i] * r[i]) * (B[i] - 2.0f * delta + B[i + 1]);
        // C held the off-diagonal until back substitution ended; only now may it be overwritten.
        C[i] = r[i] * (3.0f * delta - B[i + 1] - 2.0f * B[i]);
    }
    return true;
}

void evaluateSpline(std::span<const float> X, std::span<const float> Y, std::span<const float> B,
           std::span<const float> C, std::span<const float> D, int N, float U, float& S,
           float& DS) {
    if (!splineSizesOk(X.size(), Y.size(), B.size(), C.size(), D.size(), N)) {
        S = 0.0f;
        DS = 0.0f;
        return;
    }
    if (N == 1) {
        S = Y[0];
        DS = 0.0f;
        return;
    }

    // Bisection on 1-based indices i < j.
    int i = 1;
    int j = N;
    // i never passes N - 1, so C and D are read within their N - 1 entries; U = X(N) takes the
    // last cubic at its right end.
    while (j > i + 1) {
        const int k = (i + j) / 2;
        const float xk = X[static_cast<std::size_t>(k - 1)];
        if (U > xk) {
            i = k;
        } else if (U == xk) {
            i = k;
            break;
        } else {
            j = k;
        }
    }

    const auto ii = static_cast<std::size_t>(i - 1);
    const float t = U - X[ii];
    S = Y[ii] + t * (B[ii] + t * (C[ii] + t * D[ii]));
    DS = B[ii] + t * (2.0f * C[ii] + 3.0f * t * D[ii]);
}

}  // namespace kaldo
