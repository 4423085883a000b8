#include "distributions/chebyshev.hpp"

#include <cmath>
#include <cstddef>
#include <complex>
#include <cstdlib>

#include "numeric/chirp_z.hpp"

namespace kaldo {

namespace {

constexpr double kPi = 3.141592654;
// The single-precision 2 pi of the grid transform.
constexpr double kTwoPiSingle = static_cast<double>(6.2831855f);

std::size_t usize(int n) { return static_cast<std::size_t>(n); }

}  // namespace

double chebyshevPolynomial(int n, double x) {
    const double dn = static_cast<double>(n);
    if (std::fabs(x) <= 1.0) return std::cos(dn * std::acos(x));
    const double ax = std::fabs(x);
    double t = std::cosh(dn * std::log(ax + std::sqrt(x * x - 1.0)));
    if (x < 0.0 && n % 2 != 0) t = -t;
    return t;
}

bool chebyshevLinearWeights(int N, double R, double x0, std::span<double> A) {
    if (N < 1) return false;
    const int mprime = (N + 1) / 2;
    if (A.size() < usize(mprime)) return false;

    const int nu = N - 1;
    const int M = N / 2;  // pattern samples k = 1..M (N = 2M or 2M + 1)
    const double dN = static_cast<double>(N);

    // The pattern samples do not depend on the element.
    std::vector<double> samples(usize(M) + 1);
    for (int k = 1; k <= M; ++k) {
        samples[usize(k)] = chebyshevPolynomial(nu, x0 * std::cos(static_cast<double>(k) * kPi / dN));
    }

    // A(i) = (2/N) (R + 2 sum over k of T(k) cos(pi u k)): the real parts of one
    // set of unit-circle sums, b(0) = R and b(k) = 2 T(k), at the phase step
    // 2 pi / N.  For even N, u N = 2i + 1 (0-based i), the half step goes into b.
    const bool odd = (N % 2) != 0;
    std::vector<std::complex<double>> b(usize(M) + 1);
    b[0] = R;
    for (int k = 1; k <= M; ++k) {
        const double t = 2.0 * samples[usize(k)];
        b[usize(k)] = odd ? std::complex<double>(t)
                          : t * std::polar(1.0, kPi * static_cast<double>(k) / dN);  // t may be negative
    }
    const std::vector<std::complex<double>> sums = unitCircleSums(b, usize(mprime), N, kPi);
    for (int i = 0; i < mprime; ++i) A[usize(i)] = (2.0 / dN) * sums[usize(i)].real();

    double amax = odd ? std::fabs(A[0]) : -10000.0;
    for (int i = odd ? 1 : 0; i < mprime; ++i) {
        if (std::fabs(A[usize(i)]) > amax) amax = std::fabs(A[usize(i)]);
    }
    for (int i = 0; i < mprime; ++i) A[usize(i)] = A[usize(i)] / amax;
    return true;
}

ChebSquareGrid::ChebSquareGrid(int N, double x0)
    : n_(N < 1 ? 0 : N), m_(0), odd_((N % 2) != 0) {
    if (n_ <= 1) return;
    const int M = n_ / 2;
    m_ = odd_ ? M + 1 : M;
    const double dN = static_cast<double>(n_);
    const int nu = n_ - 1;

    // Sample offset of sample index p: p - 0.5 (p = 1..M) for even N, p (p = 0..M)
    // for odd N; row distances use the same offsets.
    auto offset = [this](int idx) {
        return odd_ ? static_cast<double>(idx) : static_cast<double>(idx + 1) - 0.5;
    };

    std::vector<double> c(usize(m_));
    for (int p = 0; p < m_; ++p) c[usize(p)] = std::cos(kPi * offset(p) / dN);

    tw_.resize(usize(m_) * usize(m_));
    for (int p = 0; p < m_; ++p) {
        for (int q = 0; q < m_; ++q) {
            const double t = chebyshevPolynomial(nu, x0 * c[usize(p)] * c[usize(q)]);
            double w = 1.0;
            if (odd_) w = (p == 0 ? 1.0 : 2.0) * (q == 0 ? 1.0 : 2.0);
            tw_[usize(p) * usize(m_) + usize(q)] = w * t;
        }
    }

    cs_.resize(usize(m_) * usize(m_));
    for (int d = 0; d < m_; ++d) {
        for (int p = 0; p < m_; ++p) {
            cs_[usize(d) * usize(m_) + usize(p)] =
                std::cos(kTwoPiSingle * offset(d) * offset(p) / dN);
        }
    }
    csT_.resize(cs_.size());
    for (int d = 0; d < m_; ++d) {
        for (int p = 0; p < m_; ++p) {
            csT_[usize(p) * usize(m_) + usize(d)] = cs_[usize(d) * usize(m_) + usize(p)];
        }
    }
}

int ChebSquareGrid::distance(int I) const {
    // Index into the row-distance tables: IX - 1 (IX = 1..M) for even N,
    // IX = |I - (M + 1)| for odd N.
    const int M = n_ / 2;
    if (odd_) return std::abs(I - (M + 1));
    return I <= M ? M - I : I - M - 1;
}

float ChebSquareGrid::weight(int I, int J) const {
    if (I < 1 || I > n_ || J < 1 || J > n_) return 0.0f;
    if (n_ == 1) return 1.0f;
    const std::size_t m = usize(m_);
    const double* cx = &cs_[usize(distance(I)) * m];
    const double* cy = &cs_[usize(distance(J)) * m];
    double s = 0.0;
    for (std::size_t p = 0; p < m; ++p) {
        const double* t = &tw_[p * m];
        for (std::size_t q = 0; q < m; ++q) s += t[q] * cx[p] * cy[q];
    }
    const double dN = static_cast<double>(n_);
    return static_cast<float>((odd_ ? 4.0 : 16.0) * s / (dN * dN));
}

bool ChebSquareGrid::row(int I, std::span<float> W) const {
    if (I < 1 || I > n_ || W.size() < usize(n_)) return false;
    if (n_ == 1) {
        W[0] = 1.0f;
        return true;
    }
    const std::size_t m = usize(m_);
    const double* cx = &cs_[usize(distance(I)) * m];

    // The same terms in the same order as weight(), for every row distance of J at
    // once: s[d] accumulates over (p, q) exactly as weight() does.
    std::vector<double> s(m, 0.0);
    for (std::size_t p = 0; p < m; ++p) {
        const double* t = &tw_[p * m];
        for (std::size_t q = 0; q < m; ++q) {
            const double u = t[q] * cx[p];
            const double* cq = &csT_[q * m];
            for (std::size_t d = 0; d < m; ++d) s[d] += u * cq[d];
        }
    }
    const double dN = static_cast<double>(n_);
    const double c = odd_ ? 4.0 : 16.0;
    for (int J = 1; J <= n_; ++J) {
        W[usize(J - 1)] = static_cast<float>(c * s[usize(distance(J))] / (dN * dN));
    }
    return true;
}

float chebyshevGridWeight(int I, int J, int N, double x0) { return ChebSquareGrid(N, x0).weight(I, J); }

}  // namespace kaldo
