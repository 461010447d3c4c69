/*
 * Computes reference results for real transforms, by direct summation in long double for small
 * sizes and through FFTW for larger ones. Both routes read and write the same packed layout, so a
 * caller cannot tell which one ran. Neither direction scales, so a forward followed by an inverse
 * returns n times the input. The layout presumes an even, non-zero size, because slot 1 holds the
 * real bin n/2. relativeRmsError then reduces a computed result and its reference to one figure.
 */
#include "tests/dsp/vector/support/DftOracle.h"

#include "dsp/kernels/MathConstants.h"

#include <fftw3.h>

#include <cmath>
#include <complex>

namespace vendril::test
{
namespace
{
using Complex = std::complex<long double>;

/** e^(sign · 2πi·k/n) for k = 0 to n − 1. */
std::vector<Complex> unitRoots (int n, int sign)
{
    // One turn of roots is enough, because the callers reduce every exponent modulo n.
    std::vector<Complex> roots (static_cast<std::size_t> (n));
    for (int k = 0; k < n; ++k)
        roots[std::size_t (k)] = std::polar (1.0L, sign * 2.0L * pi<long double> * k / n);
    return roots;
}

std::vector<double> naiveForward (const std::vector<float>& x)
{
    const int n = int (x.size());
    const auto roots = unitRoots (n, -1);
    std::vector<double> packed (x.size());
    // Real input makes the bins above n/2 conjugates of those below, so they are neither computed
    // nor stored.
    for (int k = 0; k <= n / 2; ++k)
    {
        // The index j·k is formed in long long so that it cannot overflow int, then reduced to one
        // turn: for n = 8, j = k = 3 gives 9 mod 8 = 1.
        Complex sum = 0;
        for (int j = 0; j < n; ++j)
            sum += static_cast<long double> (x[std::size_t (j)]) * roots[std::size_t ((long long) j * k % n)];
        if (k == 0)
            packed[0] = double (sum.real());
        else if (k == n / 2)
            packed[1] = double (sum.real());
        else
        {
            packed[std::size_t (2 * k)] = double (sum.real());
            packed[std::size_t (2 * k + 1)] = double (sum.imag());
        }
    }
    return packed;
}

/** The bin k of a packed spectrum, for any k from 0 to n − 1 (the upper half by symmetry). */
Complex binOf (const std::vector<float>& packed, int k)
{
    const int n = int (packed.size());
    if (k == 0)
        return packed[0];
    if (k == n / 2)
        return packed[1];
    // For n = 8, bin 6 is the conjugate of bin 2. The mirrored index is always below n/2, so the
    // recursion goes one level deep.
    if (k > n / 2)
        return std::conj (binOf (packed, n - k));
    return { packed[std::size_t (2 * k)], packed[std::size_t (2 * k + 1)] };
}

std::vector<double> naiveInverse (const std::vector<float>& packed)
{
    const int n = int (packed.size());
    const auto roots = unitRoots (n, +1);
    std::vector<Complex> bins (packed.size());
    for (int k = 0; k < n; ++k)
        bins[std::size_t (k)] = binOf (packed, k);

    std::vector<double> samples (packed.size());
    for (int j = 0; j < n; ++j)
    {
        // With all n Hermitian bins summed, the imaginary parts cancel up to rounding, and only
        // the real part is kept.
        Complex sum = 0;
        for (int k = 0; k < n; ++k)
            sum += bins[std::size_t (k)] * roots[std::size_t ((long long) j * k % n)];
        samples[std::size_t (j)] = double (sum.real());
    }
    return samples;
}

std::vector<double> fftwForward (const std::vector<float>& x)
{
    const int n = int (x.size());
    std::vector<double> in (x.begin(), x.end());
    std::vector<fftw_complex> out (std::size_t (n / 2 + 1));
    // FFTW_ESTIMATE plans without touching the arrays; a measuring plan would overwrite the
    // samples already copied into in.
    fftw_plan plan = fftw_plan_dft_r2c_1d (n, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute (plan);
    fftw_destroy_plan (plan);

    std::vector<double> packed (x.size());
    packed[0] = out[0][0];
    packed[1] = out[std::size_t (n / 2)][0];
    for (int k = 1; k < n / 2; ++k)
    {
        packed[std::size_t (2 * k)] = out[std::size_t (k)][0];
        packed[std::size_t (2 * k + 1)] = out[std::size_t (k)][1];
    }
    return packed;
}

std::vector<double> fftwInverse (const std::vector<float>& packed)
{
    const int n = int (packed.size());
    // FFTW's complex-to-real transform takes only the n/2 + 1 lower bins and may destroy them,
    // which is harmless in this local copy.
    std::vector<fftw_complex> in (std::size_t (n / 2 + 1));
    in[0][0] = packed[0];
    in[0][1] = 0.0;
    in[std::size_t (n / 2)][0] = packed[1];
    in[std::size_t (n / 2)][1] = 0.0;
    for (int k = 1; k < n / 2; ++k)
    {
        in[std::size_t (k)][0] = packed[std::size_t (2 * k)];
        in[std::size_t (k)][1] = packed[std::size_t (2 * k + 1)];
    }
    std::vector<double> samples (packed.size());
    fftw_plan plan = fftw_plan_dft_c2r_1d (n, in.data(), samples.data(), FFTW_ESTIMATE);
    fftw_execute (plan);
    fftw_destroy_plan (plan);
    return samples;
}
} // namespace

std::vector<double> DftOracle::forward (const std::vector<float>& samples)
{
    return samples.size() <= largestNaiveSize ? naiveForward (samples) : fftwForward (samples);
}

std::vector<double> DftOracle::inverse (const std::vector<float>& packed)
{
    return packed.size() <= largestNaiveSize ? naiveInverse (packed) : fftwInverse (packed);
}

// Reads reference.size() values from actual, which must hold at least that many. For reference {3,
// 4} and actual {3, 4.5} the result is √(0.25 / 25) = 0.1. An all-zero reference divides by zero
// and yields NaN or infinity.
double relativeRmsError (const float* actual, const std::vector<double>& reference)
{
    long double error = 0, energy = 0;
    for (std::size_t i = 0; i < reference.size(); ++i)
    {
        const long double d = static_cast<long double> (actual[i]) - reference[i];
        error += d * d;
        energy += static_cast<long double> (reference[i]) * reference[i];
    }
    return double (std::sqrt (error / energy));
}
} // namespace vendril::test
