/*
 * Runs planar blocks through SoundTouch, which works on interleaved samples. prepare() must come
 * first; process() then interleaves a block, queues it and drains the finished output, and
 * finish() flushes what is still inside. One buffer serves both directions, so input has to be
 * queued before drain() overwrites it.
 */
#include "bench/quality/adapters/SoundTouchAdapter.h"

#include "bench/quality/BenchConfig.h"

#include <SoundTouch.h>

namespace vendril::quality
{
namespace
{
constexpr int drainFrames = 4096;
} // namespace

SoundTouchAdapter::SoundTouchAdapter() = default;
SoundTouchAdapter::~SoundTouchAdapter() = default;

void SoundTouchAdapter::prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor)
{
    stretcher = std::make_unique<soundtouch::SoundTouch>();
    stretcher->setSampleRate (static_cast<unsigned> (sampleRate));
    stretcher->setChannels (static_cast<unsigned> (numChannels));
    // Tempo is speed, the inverse of length: a stretch of 2 gives tempo 0.5.
    stretcher->setTempo (1.0 / stretchFactor);
    stretcher->setPitch (pitchFactor);
    channels = numChannels;
    // Sized for the larger of a drain and an input block, since both use this buffer; a longer
    // block would overrun it.
    interleaved.assign (static_cast<size_t> (numChannels) * static_cast<size_t> (std::max (drainFrames, BenchConfig::blockFrames)), 0.0f);
}

void SoundTouchAdapter::drain (PlanarAudio& output)
{
    for (;;)
    {
        // The limit and the count are in frames, not single samples, so the buffer holds
        // drainFrames times the channel count.
        const auto count = stretcher->receiveSamples (interleaved.data(), drainFrames);
        if (count == 0)
            break;
        output.appendInterleaved (interleaved.data(), static_cast<int> (count));
    }
}

void SoundTouchAdapter::process (const float* const* input, int numFrames, PlanarAudio& output)
{
    for (int i = 0; i < numFrames; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[static_cast<size_t> (i * channels + c)] = input[c][i];
    stretcher->putSamples (interleaved.data(), static_cast<unsigned> (numFrames));
    drain (output);
}

void SoundTouchAdapter::finish (PlanarAudio& output)
{
    stretcher->flush();
    drain (output);
}
} // namespace vendril::quality
