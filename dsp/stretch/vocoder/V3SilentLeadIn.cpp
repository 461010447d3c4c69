/*
 * soundStart finds where a frame's input begins to sound, and silenceUpTo mutes an output frame up
 * to a given offset from its centre.
 */
#include "dsp/stretch/vocoder/V3SilentLeadIn.h"

#include "dsp/kernels/MathConstants.h"

#include <algorithm>
#include <cmath>

int V3SilentLeadIn::soundStart (const float* input, int frameLength) noexcept
{
    const int half = frameLength / 2;
    float loudest = 0.0f;
    for (int i = 0; i < frameLength; ++i)
        loudest = std::max (loudest, std::abs (input[i]));
    if (loudest <= 0.0f)
        return half;
    const float quiet = quietShare * loudest;
    int i = 0;
    // Needs no bound: the loudest sample is above zero here and so exceeds the threshold.
    while (std::abs (input[i]) <= quiet)
        ++i;
    return i - half;
}

void V3SilentLeadIn::silenceUpTo (float* frame, int frameLength, int fftSize, int end) noexcept
{
    const int half = frameLength / 2;
    const int last = std::min (end, half);
    for (int offset = -half; offset < last; ++offset)
    {
        const int left = end - offset;
        // The gain is 0 at 32 samples before end, 0.5 at 16 and almost 1 at the last sample.
        const float gain = left > fade ? 0.0f : 0.5f - 0.5f * std::cos (pi<float> * static_cast<float> (fade - left) / fade);
        // In zero-phase order the samples before the centre sit at the end of the buffer: offset
        // -1 is fftSize - 1.
        frame[offset >= 0 ? offset : fftSize + offset] *= gain;
    }
}
