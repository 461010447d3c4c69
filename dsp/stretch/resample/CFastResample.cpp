#include "dsp/stretch/resample/CFastResample.h"

#include "dsp/kernels/DspStatus.h"
#include "dsp/kernels/MathConstants.h"
#include "dsp/stretch/common/StretchLimits.h"
#include "dsp/stretch/resample/CResampleBase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int fractionBits = 32;
constexpr double fixedOne = 4294967296.0; // 2^32
/** Bits of the fraction below the table's phase: the weight between two rows. */
constexpr int weightBits = fractionBits - 8;
static_assert ((1 << (fractionBits - weightBits)) == CFastResample::phases);
constexpr double weightOne = 16777216.0; // 2^24
/** Factors beyond this would step over whole blocks; no pitch shift comes near it. */
constexpr float maxFactor = 1024.0f;
constexpr double kaiserBeta = 3.0;

using KernelTable = std::array<float, (CFastResample::phases + 1) * CFastResample::taps>;

/** Row p: the weights of input samples -3 .. 4 around a position p / phases past sample 0, each
    row scaled to a sum of 1 so that a constant passes unchanged. Rows 0 and `phases` are the
    input samples 0 and 1 themselves. */
KernelTable makeKernelTable()
{
    KernelTable table {};
    constexpr int half = CFastResample::taps / 2;
    for (int p = 0; p <= CFastResample::phases; ++p)
    {
        const double t = static_cast<double> (p) / CFastResample::phases;
        double row[CFastResample::taps];
        double sum = 0.0;
        for (int k = 0; k < CFastResample::taps; ++k)
        {
            const double x = static_cast<double> (k - half + 1) - t;
            // Exactly 1 and 0 at whole samples: there the output is the input sample itself.
            const double nearest = std::round (x);
            const double sinc = std::abs (x - nearest) < 1.0e-12 ? (nearest == 0.0 ? 1.0 : 0.0) : std::sin (pi<double> * x) / (pi<double> * x);
            // x reaches a half-width only at a whole sample, where the sinc is 0.
            row[k] = sinc * CResampleBase::kaiserWindow (x / half, kaiserBeta);
            sum += row[k];
        }
        for (int k = 0; k < CFastResample::taps; ++k)
            table[static_cast<size_t> (p * CFastResample::taps + k)] = static_cast<float> (row[k] / sum);
    }
    return table;
}

// Built when the library loads, never on the audio thread.
const KernelTable kernelTable = makeKernelTable();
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
    if (capacity < 1 || capacity > StretchLimits::maxResampleFrames || mode != windowedSinc)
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
    float weights[taps];
    for (; pos < end; pos += step, ++written)
    {
        const auto index = static_cast<int> (pos >> fractionBits);
        const auto fraction = static_cast<std::uint32_t> (pos & 0xffffffffu);
        const float* row = kernelTable.data() + (fraction >> weightBits) * taps;
        const float between = static_cast<float> (static_cast<double> (fraction & ((1u << weightBits) - 1u)) / weightOne);
        for (int k = 0; k < taps; ++k)
            weights[k] = row[k] + between * (row[k + taps] - row[k]);
        for (int ch = 0; ch < channels; ++ch)
        {
            // The block follows the previous block's last seven samples: the position lies
            // between input samples index - 4 and index - 3, and the weights run over
            // index - 7 .. index, which start at the buffer's sample `index`.
            const float* y = buffers[size_t (ch)].data() + index;
            float sum = 0.0f;
            for (int k = 0; k < taps; ++k)
                sum += weights[k] * y[k];
            out[ch][written] = sum;
        }
    }
    position = pos - end;

    for (auto& buffer : buffers)
    {
        // The last seven input samples become the next block's history (with fewer than seven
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
