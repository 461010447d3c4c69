/*
 * Computes half of a Hamming window, sharpened according to the overlap, and mirrors it for exact
 * symmetry.
 */
#include "dsp/stretch/vocoder/multichannel/MCVocoderWindows.h"

#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double hammingOffset = 0.53836;
constexpr double hammingSlope = 0.46164;
constexpr int sharpestPower = 3;
} // namespace

void buildPowerHammingWindow (float* window, int n, int analysisHop)
{
    // A hop of n/2 gives floor(log2(3)) = 1, the plain Hamming window.
    const int power = std::min (static_cast<int> (std::floor (std::log2 (static_cast<double> (n) / analysisHop + 1.0))), sharpestPower);
    // Rounding up covers the middle sample of an odd n, which is its own mirror.
    for (int i = 0; i < (n + 1) / 2; ++i)
    {
        double w = hammingOffset - hammingSlope * std::cos (twoPi<double> * i / (n - 1));
        if (power > 1)
            w = std::pow (w, power);
        window[i] = window[n - 1 - i] = static_cast<float> (w);
    }
}
