/*
 * Fills a caller's array with the window curve that a type number selects. Flat shapes are written
 * directly, both triangles share one mirrored builder, and the sine and cosine shapes are
 * evaluated point by point. No state is kept between calls.
 */
#include "dsp/vector/fft/FftWindow.h"

#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
// Walks half the length and writes each value at both ends, so an odd length would leave its
// middle point unwritten. The value reduces to i/a: length 4 gives a = 1.5 and the points 0, 2/3,
// 2/3, 0.
void buildTriangle (float* w, int length, bool squared) noexcept
{
    const float a = static_cast<float> (length - 1) * 0.5f;
    for (int i = 0; i < length / 2; ++i)
    {
        const float value = 1.0f - (a - static_cast<float> (i)) / a;
        w[i] = w[length - 1 - i] = squared ? value * value : value;
    }
}

/** The windows made of sines and cosines: sine and Hann over L + 1 intervals (never reaching 0),
    Hamming and Blackman over L − 1 (reaching their end values at both ends). */
float cosineWindowValue (int type, float j, int length) noexcept
{
    const float overLengthPlusOne = static_cast<float> (length + 1);
    const float overLengthMinusOne = static_cast<float> (length - 1);
    switch (type)
    {
        case FftWindowType::sine: return std::sin (pi<float> * (j + 1.0f) / overLengthPlusOne);
        case FftWindowType::hann: return (1.0f - std::cos (twoPi<float> * (j + 1.0f) / overLengthPlusOne)) * 0.5f;
        case FftWindowType::hamming: return 0.54f - 0.46f * std::cos (twoPi<float> * j / overLengthMinusOne);
        // Only Blackman arrives here, because buildWindow passes on just the four sine and cosine
        // types.
        default:
            return 0.42f - 0.5f * std::cos (twoPi<float> * j / overLengthMinusOne)
                   + 0.08f * std::cos (2.0f * j * twoPi<float> / overLengthMinusOne);
    }
}
} // namespace

void buildWindow (float* window, int length, int type) noexcept
{
    switch (type)
    {
        case FftWindowType::rectangular: std::fill (window, window + length, 1.0f); return;
        case FftWindowType::triangle: buildTriangle (window, length, false); return;
        case FftWindowType::squaredTriangle: buildTriangle (window, length, true); return;
        case FftWindowType::zeros: std::fill (window, window + length, 0.0f); return;
        case FftWindowType::sine:
        case FftWindowType::hann:
        case FftWindowType::hamming:
        case FftWindowType::blackman:
            for (int j = 0; j < length; ++j)
                window[j] = cosineWindowValue (type, static_cast<float> (j), length);
            return;
        default: return;
    }
}
