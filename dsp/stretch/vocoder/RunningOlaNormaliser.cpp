/*
 * A sum of window products slides along with the output, and its reciprocal over the next hop
 * becomes the gains. restart and fadeOutFrom set a countdown that advance runs down; once it is
 * spent, advance returns early and the last gains stay in force.
 */
#include "dsp/stretch/vocoder/RunningOlaNormaliser.h"

#include "dsp/stretch/vocoder/V3VocoderFrames.h"
#include "dsp/vector/VectorOps.h"

#include <algorithm>
#include <cfloat>

void RunningOlaNormaliser::init (int length)
{
    frameLength = length;
    buffers.resize (2, length);
    reset();
}

void RunningOlaNormaliser::reset()
{
    const auto& ops = vectorOps();
    ops.zeroFloats (buffers[0], frameLength);
    std::fill_n (buffers[1], frameLength, FLT_MIN);
    remaining = 0;
}

void RunningOlaNormaliser::restart (int synthesisHop)
{
    remaining = synthesisHop + frameLength / 2;
}

void RunningOlaNormaliser::addEarlierFrames (const float* windowProduct, int hop)
{
    const auto& ops = vectorOps();
    for (int shift = hop; shift < frameLength; shift += hop)
        ops.add (buffers[1], windowProduct + shift, frameLength - shift);
}

void RunningOlaNormaliser::advance (const float* windowProduct, int hop)
{
    // With a frame of 2048 and a hop of 512, restart sets 1536 and five advances bring it to
    // -1024, where updating stops.
    if (remaining <= -frameLength / 2)
        return;
    const auto& ops = vectorOps();
    float* gains = buffers[0];
    float* sum = buffers[1];
    ops.add (sum, windowProduct, frameLength);
    for (int i = 0; i < hop; ++i)
        gains[i] = 1.0f / sum[i];
    std::copy (sum + hop, sum + frameLength, sum);
    ops.zeroFloats (sum + frameLength - hop, hop);
    remaining -= hop;
}

void RunningOlaNormaliser::fadeOutFrom (int index, int fadeLength)
{
    float* sum = buffers[1];
    for (int i = std::max (index - fadeLength, 0); i < frameLength; ++i)
    {
        const float kept = i >= index ? 0.0f : V3VocoderFrames::fadeBefore (index - i, fadeLength);
        // The floor keeps the reciprocal in advance finite where the weight has been faded to
        // nothing.
        sum[i] = std::max (sum[i] * kept, FLT_MIN);
    }
    // Taking the maximum means a longer countdown already running is not cut short.
    remaining = std::max (remaining, frameLength / 2);
}
