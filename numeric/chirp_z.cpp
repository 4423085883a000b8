/*
 * Turns phase sums with a chosen step into one circular convolution, carried out by a radix-2
 * transform. The samples are multiplied by a chirp, convolved with the conjugate chirp, then
 * multiplied by the chirp again to give the sums. The transform works in place and unscaled, so
 * the caller divides by the length after a forward and an inverse pass.
 */
#include "numeric/chirp_z.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace kaldo {

namespace {

using Complex = std::complex<double>;

bool isPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::size_t powerOfTwoAtLeast(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

bool fourierTransform(std::vector<Complex>& a, bool inverse) {
    const std::size_t n = a.size();
    if (!isPowerOfTwo(n)) return false;
    // Bit-reversed order first, then butterflies of growing span.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        // j is i with its bits reversed, advanced by a carry that runs down from the top bit: for
        // n = 8 it goes 4, 2, 6, 1, 5, 3, 7. The test i < j below keeps a pair from being swapped
        // back.
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Every twiddle is taken from one table of exp(-+2 pi i m / n), each entry
    // computed directly (no recurrence, so no error builds up along the table).
    const double sign = inverse ? 1.0 : -1.0;
    std::vector<Complex> twiddle(n / 2);
    for (std::size_t m = 0; m < n / 2; ++m) {
        const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n);
        twiddle[m] = Complex(std::cos(angle), std::sin(angle));
    }
    for (std::size_t span = 1; span < n; span <<= 1) {
        const std::size_t stride = n / (2 * span);
        for (std::size_t start = 0; start < n; start += 2 * span) {
            for (std::size_t k = 0; k < span; ++k) {
                const Complex t = twiddle[k * stride] * a[start + k + span];
                a[start + k + span] = a[start + k] - t;
                a[start + k] += t;
            }
        }
    }
    return true;
}

std::vector<Complex> unitCircleSums(std::span<const Complex> b, std::size_t count, int n,
                                    double piValue) {
    std::vector<Complex> x(count);
    if (b.empty() || count == 0 || n < 1) return x;
    const std::size_t terms = b.size();

    // j k = (j^2 + k^2 - (j - k)^2) / 2 turns the sums into one convolution with
    // the chirp c(m) = exp(i piValue m^2 / n).
    const std::size_t longest = std::max(terms, count);
    const auto twoN = static_cast<std::uint64_t>(n) * 2;
    const double smallPart = (piValue - std::numbers::pi) / static_cast<double>(n);
    std::vector<Complex> chirp(longest);
    for (std::size_t m = 0; m < longest; ++m) {
        // The main phase repeats when m^2 grows by 2n, so the square is reduced as an exact
        // integer: n = 4, m = 5 gives 25 mod 8 = 1, an angle of pi / 4. The small part has no such
        // period and takes the full square.
        const std::uint64_t square = static_cast<std::uint64_t>(m) * m;
        const double angle = std::numbers::pi * static_cast<double>(square % twoN) / static_cast<double>(n) +
                             smallPart * static_cast<double>(square);
        chirp[m] = Complex(std::cos(angle), std::sin(angle));
    }

    // Lags run from -(terms - 1) to count - 1 and need separate places, or the circular
    // convolution would mix them. With 3 terms and 2 sums the size is 4: lags 0 and 1 sit at
    // indices 0 and 1, lags -1 and -2 at 3 and 2.
    const std::size_t size = powerOfTwoAtLeast(terms + count - 1);
    std::vector<Complex> a(size);
    for (std::size_t k = 0; k < terms; ++k) a[k] = b[k] * chirp[k];
    std::vector<Complex> h(size);
    for (std::size_t m = 0; m < count; ++m) h[m] = std::conj(chirp[m]);
    for (std::size_t m = 1; m < terms; ++m) h[size - m] = std::conj(chirp[m]);

    fourierTransform(a, false);
    fourierTransform(h, false);
    for (std::size_t m = 0; m < size; ++m) a[m] *= h[m];
    fourierTransform(a, true);
    const double scale = 1.0 / static_cast<double>(size);
    for (std::size_t j = 0; j < count; ++j) x[j] = chirp[j] * a[j] * scale;
    return x;
}

}  // namespace kaldo
