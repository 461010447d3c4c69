/*
 * Runs a Butterworth low-pass or high-pass over up to eight channels, with one coefficient set for
 * all and a separate history for each. Setting parameters only stores them and marks the
 * coefficients stale; the next process call redesigns them, then either copies its input or feeds
 * each sample through one shared recursion. The factory function at the end checks the arguments
 * the constructor takes as given.
 */
#include "dsp/stretch/eq/CEq.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/StretchObjectFactory.h"

#include <cmath>
#include <cstring>

namespace hSOLOIST
{
namespace
{
constexpr float denormalOffset = 1e-24f;
constexpr float lowPassBypassAbove = 0.45f;
constexpr float highPassBypassBelow = 0.01f;
} // namespace

CEQ::CEQ (float rate, int channelCount, int filterType) : channels (channelCount), type (filterType), sampleRate (rate)
{
}

void CEQ::setParameters (float hz, float gainDb, float q)
{
    frequency = hz / sampleRate;
    gain = gainDb;
    quality = q;
    dirty = true;
}

// Hz is rebuilt from the stored fraction of the rate, so rounding may make it differ slightly from
// the value set.
void CEQ::getParameters (float* hz, float* gainDb, float* q) const
{
    *hz = frequency * sampleRate;
    *gainDb = gain;
    *q = quality;
}

void CEQ::reset()
{
    for (State& s : states)
        s = State {};
}

void CEQ::updateCoefficients()
{
    if (! dirty)
        return;
    dirty = false;
    // Bilinear Butterworth: k = tan (pi f) pre-warps the corner, h normalises a0 to 1.
    const float k = std::tan (pi<float> * frequency);
    const float d = k * k;
    const float g = 1.41421356f * k;
    // At a quarter of the rate k = 1, so h = 1 / 3.414 = 0.293; the low-pass then gets b0 = 0.293
    // and b1 = 0.586.
    const float h = 1.0f / (g + 1.0f + d);
    if (type == butterworthLowPass)
    {
        bypass = frequency > lowPassBypassAbove;
        b0 = b2 = h * d;
        b1 = 2.0f * h * d;
    }
    else
    {
        bypass = frequency < highPassBypassBelow;
        b0 = b2 = h;
        b1 = -2.0f * h;
    }
    // Stored with the sign already flipped, so that step only adds.
    negA1 = -2.0f * h * (d - 1.0f);
    negA2 = -(1.0f - g + d) * h;
}

float CEQ::step (State& s, float x, float offset) const
{
    // The offset enters y and so the feedback history, which keeps a silent input from decaying
    // into denormals.
    const float y = b0 * x + b1 * s.x1 + b2 * s.x2 + negA1 * s.y1 + negA2 * s.y2 + offset;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

void CEQ::process (float** in, float** out, int n)
{
    updateCoefficients();
    for (int c = 0; c < channels; ++c)
    {
        if (bypass)
        {
            if (in[c] != out[c])
                std::memmove (out[c], in[c], sizeof (float) * static_cast<size_t> (n));
            continue;
        }
        for (int i = 0; i < n; ++i)
            out[c][i] = step (states[c], in[c][i], 0.0f);
    }
}

void CEQ::processInterleaved (const float* in, float* out, int n)
{
    updateCoefficients();
    if (bypass)
    {
        if (in != out)
            std::memmove (out, in, sizeof (float) * static_cast<size_t> (n) * static_cast<size_t> (channels));
        return;
    }
    for (int i = 0; i < n * channels; ++i)
        out[i] = step (states[i % channels], in[i], denormalOffset);
}
} // namespace hSOLOIST

int createCeq (hSOLOIST::CEqIf** out, float rate, int channels, int type)
{
    if (out == nullptr)
        return DspStatus::badArgument;
    *out = nullptr;
    // The negated comparison also refuses a NaN rate.
    if ((type != hSOLOIST::butterworthLowPass && type != hSOLOIST::butterworthHighPass) || channels < 1
        || channels > hSOLOIST::CEQ::maxChannels || ! (rate > 0.0f))
        return DspStatus::badArgument;
    return constructStretchObject<hSOLOIST::CEQ> (out, rate, channels, type);
}
