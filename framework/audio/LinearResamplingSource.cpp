#include "framework/audio/LinearResamplingSource.h"

#include <algorithm>
#include <cmath>

#if JUCE_INTEL
#include <emmintrin.h>
#endif

namespace hrbControllableAudio
{
namespace
{
/** Two channels side by side: the compiler keeps them in one SSE register and does each
    operation on both lanes, with the same IEEE double-precision result per lane as the scalar
    operation. */
using DoublePair = double __attribute__ ((vector_size (16)));

/** Values this close to 0 become 0 on Intel processors, where denormals are slow. */
constexpr double flushLimit = 1.0e-8;

double flushTiny (double out) noexcept
{
#if JUCE_INTEL
    if (! (out < -flushLimit || out > flushLimit))
        out = 0;
#endif
    return out;
}

DoublePair flushTiny (DoublePair out) noexcept
{
#if JUCE_INTEL
    const DoublePair zero {};
    out = (out < -flushLimit || out > flushLimit) ? out : zero;
#endif
    return out;
}

/** The filter's coefficients in the lanes of Value. */
template <typename Value>
struct LowPass
{
    Value c0, c1, c2, c4, c5;
};

/** One filter step, the one place its arithmetic is written: the sum in the order JUCE's
    resampler adds it, flushed unless `flush` is false, then the memory moves on. */
template <bool flush = true, typename Value>
Value lowPassStep (const LowPass<Value>& c, Value in, Value& x1, Value& x2, Value& y1, Value& y2) noexcept
{
    Value out = c.c0 * in + c.c1 * x1 + c.c2 * x2 - c.c4 * y1 - c.c5 * y2;
    if constexpr (flush)
        out = flushTiny (out);
    x2 = x1;
    x1 = in;
    y2 = y1;
    y1 = out;
    return out;
}

void filterOne (const double* c, float* samples, int num, LinearResamplingSource::FilterState& fs) noexcept
{
    const LowPass<double> lowPass { c[0], c[1], c[2], c[4], c[5] };
    for (int n = 0; n < num; ++n)
        samples[n] = static_cast<float> (lowPassStep (lowPass, static_cast<double> (samples[n]), fs.x1, fs.x2, fs.y1, fs.y2));
}

/** Whether any sample seen lay where flushTiny changes a sample: within the flush limit of 0, or
    not a number. */
class FlushWatch
{
public:
    void see ([[maybe_unused]] DoublePair out) noexcept
    {
#if JUCE_INTEL
        // SSE2 itself: the compiler splits a mask of two 64-bit lanes into scalar code.
        outside = _mm_and_pd (outside, _mm_or_pd (_mm_cmplt_pd (out, below), _mm_cmpgt_pd (out, above)));
#endif
    }

    bool sawFlushedSample() const noexcept
    {
#if JUCE_INTEL
        return _mm_movemask_pd (outside) != 3;
#else
        return false;
#endif
    }

private:
#if JUCE_INTEL
    __m128d outside = _mm_castsi128_pd (_mm_set1_epi32 (-1));
    const __m128d below = _mm_set1_pd (-flushLimit), above = _mm_set1_pd (flushLimit);
#endif
};

/** The filter's memory of two channels side by side. */
struct PairMemory
{
    DoublePair x1, x2, y1, y2;
};

/** Filters frames [0, num) of a and b in place; with `flush` false it returns whether a sample
    lay where the flush would have changed it, and the memory and samples are then not those of
    the flushed filter. */
template <bool flush>
bool filterPairRun (const LowPass<DoublePair>& lowPass, float* a, float* b, int num, PairMemory& m) noexcept
{
    FlushWatch watch;
    for (int n = 0; n < num; ++n)
    {
        const DoublePair out = lowPassStep<flush> (lowPass, DoublePair { a[n], b[n] }, m.x1, m.x2, m.y1, m.y2);
        if constexpr (! flush)
            watch.see (out);
        a[n] = static_cast<float> (out[0]);
        b[n] = static_cast<float> (out[1]);
    }
    return watch.sawFlushedSample();
}

void filterTwo (const double* c, float* a, float* b, int num, LinearResamplingSource::FilterState& fa,
                LinearResamplingSource::FilterState& fb) noexcept
{
    const LowPass<DoublePair> lowPass { DoublePair { c[0], c[0] }, DoublePair { c[1], c[1] }, DoublePair { c[2], c[2] },
                                        DoublePair { c[4], c[4] }, DoublePair { c[5], c[5] } };
    PairMemory memory { { fa.x1, fb.x1 }, { fa.x2, fb.x2 }, { fa.y1, fb.y1 }, { fa.y2, fb.y2 } };

    // The flush changes only a sample within its limit of 0, which a playing signal rarely
    // reaches, and its compare and mask would lie on the chain from one sample to the next. So a
    // run is filtered without it, and filtered again with it from the same start when one of its
    // samples came that close: each run ends as the flushed filter would have left it.
    constexpr int runLength = 32;
    for (int start = 0; start < num; start += runLength)
    {
        const int count = std::min (runLength, num - start);
        float* const runA = a + start;
        float* const runB = b + start;
        float inputA[runLength], inputB[runLength];
        std::copy (runA, runA + count, inputA);
        std::copy (runB, runB + count, inputB);
        const PairMemory before = memory;

        if (filterPairRun<false> (lowPass, runA, runB, count, memory))
        {
            memory = before;
            std::copy (inputA, inputA + count, runA);
            std::copy (inputB, inputB + count, runB);
            filterPairRun<true> (lowPass, runA, runB, count, memory);
        }
    }

    fa = { memory.x1[0], memory.x2[0], memory.y1[0], memory.y2[0] };
    fb = { memory.x1[1], memory.x2[1], memory.y1[1], memory.y2[1] };
}
} // namespace

LinearResamplingSource::LinearResamplingSource (juce::AudioSource& source, int channels)
    : input (source), numChannels (channels), channelPointers (static_cast<size_t> (channels))
{
}

void LinearResamplingSource::setResamplingRatio (double samplesInPerOutputSample) noexcept
{
    ratio = juce::jmax (0.0, samplesInPerOutputSample);
}

void LinearResamplingSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    const int scaledBlockSize = juce::roundToInt (samplesPerBlockExpected * ratio);
    input.prepareToPlay (scaledBlockSize, sampleRate * ratio);
    buffer.setSize (numChannels, scaledBlockSize + 32);
    filterStates.assign (static_cast<size_t> (numChannels), {});
    createLowPass (ratio);
    flushBuffers();
}

void LinearResamplingSource::flushBuffers() noexcept
{
    buffer.clear();
    bufferPos = 0;
    sampsInBuffer = 0;
    subSampleOffset = 0.0;
    std::fill (filterStates.begin(), filterStates.end(), FilterState {});
}

void LinearResamplingSource::releaseResources()
{
    input.releaseResources();
    buffer.setSize (numChannels, 0);
}

void LinearResamplingSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const double localRatio = ratio;

    if (lastRatio != localRatio)
    {
        createLowPass (localRatio);
        lastRatio = localRatio;
    }

    const int sampsNeeded = juce::roundToInt (info.numSamples * localRatio) + 3;
    int bufferSize = buffer.getNumSamples();

    if (bufferSize < sampsNeeded + 8)
    {
        if (bufferSize > 0)
            bufferPos %= bufferSize;
        bufferSize = sampsNeeded + 32;
        buffer.setSize (buffer.getNumChannels(), bufferSize, true, true);
    }

    bufferPos %= bufferSize;

    int endOfBufferPos = bufferPos + sampsInBuffer;
    const int channelsToProcess = juce::jmin (numChannels, info.buffer->getNumChannels());
    float* const* ring = buffer.getArrayOfWritePointers();

    while (sampsNeeded > sampsInBuffer)
    {
        endOfBufferPos %= bufferSize;
        const int numToDo = juce::jmin (sampsNeeded - sampsInBuffer, bufferSize - endOfBufferPos);
        input.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, endOfBufferPos, numToDo));

        // Down-sampling filters the input before the interpolation.
        if (localRatio > 1.0001)
            applyFilter (ring, channelsToProcess, endOfBufferPos, numToDo);

        sampsInBuffer += numToDo;
        endOfBufferPos += numToDo;
    }

    // The read position and the phase live in locals for the loop: with the members, every store
    // of a sample would make the compiler read them again.
    int position = bufferPos, available = sampsInBuffer;
    double phase = subSampleOffset;
    const auto interpolate = [&] (auto writeFrame) {
        int nextPos = position + 1 < bufferSize ? position + 1 : 0;

        for (int m = 0; m < info.numSamples; ++m)
        {
            writeFrame (m, static_cast<float> (phase), position, nextPos);
            phase += localRatio;

            while (phase >= 1.0)
            {
                if (++position >= bufferSize)
                    position = 0;

                --available;
                nextPos = position + 1 < bufferSize ? position + 1 : 0;
                phase -= 1.0;
            }
        }
    };

    if (channelsToProcess == 2)
    {
        const float* const left = ring[0];
        const float* const right = ring[1];
        float* const outLeft = info.buffer->getWritePointer (0, info.startSample);
        float* const outRight = info.buffer->getWritePointer (1, info.startSample);
        interpolate ([=] (int m, float alpha, int p, int q) {
            outLeft[m] = left[p] + alpha * (left[q] - left[p]);
            outRight[m] = right[p] + alpha * (right[q] - right[p]);
        });
    }
    else
    {
        for (int channel = 0; channel < channelsToProcess; ++channel)
            channelPointers[static_cast<size_t> (channel)] = info.buffer->getWritePointer (channel, info.startSample);

        interpolate ([&] (int m, float alpha, int p, int q) {
            for (int channel = 0; channel < channelsToProcess; ++channel)
            {
                const float* source = ring[channel];
                channelPointers[static_cast<size_t> (channel)][m] = source[p] + alpha * (source[q] - source[p]);
            }
        });
    }

    bufferPos = position;
    sampsInBuffer = available;
    subSampleOffset = phase;

    if (localRatio < 0.9999)
    {
        // Up-sampling filters the output after the interpolation.
        applyFilter (info.buffer->getArrayOfWritePointers(), channelsToProcess, info.startSample, info.numSamples);
    }
    else if (localRatio <= 1.0001 && info.numSamples > 0)
    {
        // The filter does not run near unity; its memory follows the last samples so that it
        // starts without a jump when the ratio moves away.
        for (int channel = 0; channel < channelsToProcess; ++channel)
        {
            const float* const endOfBlock = info.buffer->getReadPointer (channel, info.startSample + info.numSamples - 1);
            FilterState& fs = filterStates[static_cast<size_t> (channel)];

            if (info.numSamples > 1)
            {
                fs.y2 = fs.x2 = *(endOfBlock - 1);
            }
            else
            {
                fs.y2 = fs.y1;
                fs.x2 = fs.x1;
            }

            fs.y1 = fs.x1 = *endOfBlock;
        }
    }
}

void LinearResamplingSource::createLowPass (double frequencyRatio) noexcept
{
    const double proportionalRate = frequencyRatio > 1.0 ? 0.5 / frequencyRatio : 0.5 * frequencyRatio;
    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * juce::jmax (0.001, proportionalRate));
    const double nSquared = n * n;
    const double c1 = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * n + nSquared);

    // Normalised by the leading feedback coefficient, which is 1.
    coefficients[0] = c1;
    coefficients[1] = c1 * 2.0f;
    coefficients[2] = c1;
    coefficients[3] = 1.0;
    coefficients[4] = c1 * 2.0 * (1.0 - nSquared);
    coefficients[5] = c1 * (1.0 - juce::MathConstants<double>::sqrt2 * n + nSquared);
}

void LinearResamplingSource::applyFilter (float* const* channels, int count, int startSample, int numSamples) noexcept
{
    int channel = 0;

    for (; channel + 1 < count; channel += 2)
        filterTwo (coefficients, channels[channel] + startSample, channels[channel + 1] + startSample, numSamples,
                   filterStates[static_cast<size_t> (channel)], filterStates[static_cast<size_t> (channel + 1)]);

    if (channel < count)
        filterOne (coefficients, channels[channel] + startSample, numSamples, filterStates[static_cast<size_t> (channel)]);
}
} // namespace hrbControllableAudio
