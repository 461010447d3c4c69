#include "framework/audio/LinearResamplingSource.h"

#include <algorithm>
#include <cmath>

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
    resampler adds it, then the memory moves on. */
template <typename Value>
Value lowPassStep (const LowPass<Value>& c, Value in, Value& x1, Value& x2, Value& y1, Value& y2) noexcept
{
    const Value out = flushTiny (c.c0 * in + c.c1 * x1 + c.c2 * x2 - c.c4 * y1 - c.c5 * y2);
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

void filterTwo (const double* c, float* a, float* b, int num, LinearResamplingSource::FilterState& fa,
                LinearResamplingSource::FilterState& fb) noexcept
{
    const LowPass<DoublePair> lowPass { DoublePair { c[0], c[0] }, DoublePair { c[1], c[1] }, DoublePair { c[2], c[2] },
                                        DoublePair { c[4], c[4] }, DoublePair { c[5], c[5] } };
    DoublePair x1 { fa.x1, fb.x1 }, x2 { fa.x2, fb.x2 }, y1 { fa.y1, fb.y1 }, y2 { fa.y2, fb.y2 };
    for (int n = 0; n < num; ++n)
    {
        const DoublePair out = lowPassStep (lowPass, DoublePair { a[n], b[n] }, x1, x2, y1, y2);
        a[n] = static_cast<float> (out[0]);
        b[n] = static_cast<float> (out[1]);
    }
    fa = { x1[0], x2[0], y1[0], y2[0] };
    fb = { x1[1], x2[1], y1[1], y2[1] };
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

    for (int channel = 0; channel < channelsToProcess; ++channel)
        channelPointers[static_cast<size_t> (channel)] = info.buffer->getWritePointer (channel, info.startSample);

    int nextPos = bufferPos + 1 < bufferSize ? bufferPos + 1 : 0;

    for (int m = 0; m < info.numSamples; ++m)
    {
        const auto alpha = static_cast<float> (subSampleOffset);

        for (int channel = 0; channel < channelsToProcess; ++channel)
        {
            const float* source = ring[channel];
            channelPointers[static_cast<size_t> (channel)][m] = source[bufferPos] + alpha * (source[nextPos] - source[bufferPos]);
        }

        subSampleOffset += localRatio;

        while (subSampleOffset >= 1.0)
        {
            if (++bufferPos >= bufferSize)
                bufferPos = 0;

            --sampsInBuffer;
            nextPos = bufferPos + 1 < bufferSize ? bufferPos + 1 : 0;
            subSampleOffset -= 1.0;
        }
    }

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
