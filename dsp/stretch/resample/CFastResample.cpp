#include "dsp/stretch/resample/CFastResample.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/stretch/common/StretchLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int fractionBits = 32;
constexpr double fixedOne = 4294967296.0; // 2^32
/** Factors beyond this would step over whole blocks; no pitch shift comes near it. */
constexpr float maxFactor = 1024.0f;
} // namespace

CFastResample::CFastResample (int channelCount, int frameCapacity, int interpolationMode)
    : channels (channelCount), capacity (frameCapacity), mode (interpolationMode)
{
}

int CFastResample::init()
{
    ready = false;
    if (channels < StretchLimits::minChannels || channels > StretchLimits::maxChannels)
        return DspStatus::badChannelCount;
    if (capacity < 1 || capacity > StretchLimits::maxResampleFrames || mode != catmullRom)
        return DspStatus::badArgument;
    try
    {
        buffers.assign (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (historyFrames + capacity + 1)));
    }
    catch (const std::bad_alloc&)
    {
        buffers.clear();
        return DspStatus::outOfMemory;
    }
    reset();
    ready = true;
    return DspStatus::ok;
}

int CFastResample::setCapacity (int frameCapacity)
{
    capacity = frameCapacity;
    return init();
}

int CFastResample::process (float* const* in, int inFrames, float* const* out, float factor)
{
    if (! ready || in == nullptr || out == nullptr || inFrames < 0 || inFrames > capacity)
        return -1;
    if (! std::isfinite (factor) || factor <= 0.0f || factor > maxFactor)
        return -1;

    const auto step = static_cast<std::uint64_t> (std::llround (static_cast<double> (factor) * fixedOne));
    const std::uint64_t end = static_cast<std::uint64_t> (inFrames) << fractionBits;
    for (int ch = 0; ch < channels; ++ch)
        std::memcpy (buffers[size_t (ch)].data() + historyFrames, in[ch], sizeof (float) * static_cast<size_t> (inFrames));

    int written = 0;
    std::uint64_t pos = position;
    for (; pos < end; pos += step, ++written)
    {
        const auto index = static_cast<int> (pos >> fractionBits);
        const float t = static_cast<float> (static_cast<double> (pos & 0xffffffffu) / fixedOne);
        const float t2 = t * t, t3 = t2 * t;
        const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        const float h10 = t3 - 2.0f * t2 + t;
        const float h11 = t3 - t2;
        const float h01 = -2.0f * t3 + 3.0f * t2;
        for (int ch = 0; ch < channels; ++ch)
        {
            // y[-3 .. -1] is the previous block's tail; the curve runs from y[i-2] to y[i-1].
            const float* y = buffers[size_t (ch)].data() + historyFrames + index;
            const float m0 = ((y[-2] - y[-3]) + (y[-1] - y[-2])) * 0.5f;
            const float m1 = ((y[-1] - y[-2]) + (y[0] - y[-1])) * 0.5f;
            out[ch][written] = y[-2] * h00 + m0 * h10 + m1 * h11 + y[-1] * h01;
        }
    }
    position = pos - end;

    for (auto& buffer : buffers)
    {
        // The last three input samples become the next block's history (with fewer than three
        // new samples, older history shifts along).
        float* block = buffer.data();
        std::memmove (block, block + inFrames, sizeof (float) * historyFrames);
    }
    return written;
}

void CFastResample::reset()
{
    position = 0;
    for (auto& buffer : buffers)
        std::fill (buffer.begin(), buffer.end(), 0.0f);
}
