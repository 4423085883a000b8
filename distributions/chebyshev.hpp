#pragma once
// Dolph-Chebyshev element weights for uniformly spaced linear arrays and square
// grids, obtained by inverting sampled array factors (a discrete Fourier
// transform) rather than by expanding the polynomial.  Double precision inside.
#include <span>
#include <vector>

namespace kaldo {

// The Chebyshev polynomial T_n(x) for any real x.
double chebyshevPolynomial(int n, double x);

// Linear Dolph-Chebyshev weights of an N-element array with main beam to sidelobe
// voltage ratio R, x0 = cosh(acosh(R) / (N - 1)) (order N - 1).  One weight per
// symmetric pair, innermost first: A(1 .. N/2) for even N, A(1 .. (N+1)/2) with
// A(1) the centre element for odd N.  Normalised so that the largest |A| is 1.
// Returns false, writing nothing, when N < 1 or A holds fewer than (N + 1)/2.
bool chebyshevLinearWeights(int N, double R, double x0, std::span<double> A);

// Weights of an N x N square grid whose array factor is proportional to
// T_nu(x0 cos(psi_x / 2) cos(psi_y / 2)), psi the inter-element phases along the
// two sides, of order nu = N - 1.  With x0 = cosh(acosh(R) / (N - 1)) the
// principal-plane sidelobes lie at 1/R of the main beam.  The order depends only
// on N, never on earlier calls.
//
// The weights are not normalised and may be negative; they are four times the
// excitations whose array factor is exactly T_nu(...).  N = 1 gives the weight 1.
//
// The grid object computes everything that does not depend on the element once;
// weight(I, J) and row() give values identical to chebyshevGridWeight.
class ChebSquareGrid {
public:
    ChebSquareGrid(int N, double x0);

    int size() const { return n_; }

    // Weight of element (I, J), grid indices 1..N along the two sides; 0 for
    // indices outside 1..N.
    float weight(int I, int J) const;

    // W(J) = weight(I, J) for J = 1..N, written to W[0 .. N-1].  Returns false,
    // writing nothing, when I is outside 1..N or W holds fewer than N values.
    bool row(int I, std::span<float> W) const;

private:
    int distance(int I) const;  // row distance IX (or JY) of index I

    int n_;
    int m_;           // number of distinct row distances (M or M + 1)
    bool odd_;
    // tw_[p * m_ + q]: the weighted pattern samples (w(p) w(q) T for odd N).
    std::vector<double> tw_;
    // cs_[d * m_ + p]: the transform cosines for row distance index d and sample p.
    std::vector<double> cs_;
    std::vector<double> csT_;  // csT_[p * m_ + d] = cs_[d * m_ + p]
};

// Weight of element (I, J) of an N x N grid (see ChebSquareGrid), returned in
// single precision.  The order is N - 1; the square-grid generator passes
// x0 = cosh(acosh(R) / (N - 1)).  Each call sets up the whole grid's tables, so a
// caller weighting every element of a large grid uses one ChebSquareGrid.
float chebyshevGridWeight(int I, int J, int N, double x0);

}  // namespace kaldo
