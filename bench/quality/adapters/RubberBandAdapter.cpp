/*
 * Stretches audio through Rubber Band's real-time stretcher block by block and trims the result to
 * the length the input calls for. prepare() builds the stretcher and must come before the other
 * calls except getName(). process() pushes a block and drains what is ready, and finish() ends the
 * stream. The counters framesFed and framesProduced tell finish() how much silence to add and how
 * much output to cut.
 */
#include "bench/quality/adapters/RubberBandAdapter.h"

#include "bench/quality/BenchConfig.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

namespace vendril::quality
{
namespace
{
constexpr int drainFrames = 4096;

/** Silence fed at the end is capped, so an engine that stops producing cannot hang the bench. */
constexpr int maxTailBlocks = 64;
} // namespace

RubberBandAdapter::RubberBandAdapter (Engine whichEngine)
    : engine (whichEngine)
{
}

RubberBandAdapter::~RubberBandAdapter() = default;

std::string RubberBandAdapter::getName() const
{
    return engine == Engine::r2 ? "rubberband-r2" : "rubberband-r3";
}

void RubberBandAdapter::prepare (double sampleRate, int numChannels, double stretchFactor, double pitchFactor)
{
    using Stretcher = RubberBand::RubberBandStretcher;
    const Stretcher::Options options = Stretcher::OptionProcessRealTime
                                       | Stretcher::OptionThreadingNever
                                       | Stretcher::OptionPitchHighQuality
                                       | (engine == Engine::r2 ? Stretcher::OptionEngineFaster : Stretcher::OptionEngineFiner);
    stretcher = std::make_unique<Stretcher> (static_cast<size_t> (sampleRate), static_cast<size_t> (numChannels), options,
                                             stretchFactor, pitchFactor);
    // Rubber Band sizes its buffers from this, so a block passed to process() must not be longer.
    stretcher->setMaxProcessSize (BenchConfig::blockFrames);
    stretch = stretchFactor;
    framesFed = 0;
    framesProduced = 0;
    silence.assign (static_cast<size_t> (BenchConfig::blockFrames), 0.0f);

    retrieved.assign (static_cast<size_t> (numChannels), std::vector<float> (drainFrames));
    // The pointers are rebuilt after the assign, which may move the channel buffers.
    retrievedPointers.clear();
    for (auto& channel : retrieved)
        retrievedPointers.push_back (channel.data());
}

int RubberBandAdapter::getStartPadFrames() const
{
    return static_cast<int> (stretcher->getPreferredStartPad());
}

int RubberBandAdapter::getStartDelayFrames() const
{
    return static_cast<int> (stretcher->getStartDelay());
}

void RubberBandAdapter::drain (PlanarAudio& output)
{
    // available() gives -1 once the final output has been read, so the loop tests for more than
    // zero.
    for (int ready = stretcher->available(); ready > 0; ready = stretcher->available())
    {
        const auto count = stretcher->retrieve (retrievedPointers.data(), static_cast<size_t> (std::min (ready, drainFrames)));
        output.append (retrievedPointers.data(), static_cast<int> (count));
        framesProduced += static_cast<long> (count);
    }
}

void RubberBandAdapter::feed (const float* const* input, int numFrames, PlanarAudio& output)
{
    stretcher->process (input, static_cast<size_t> (numFrames), false);
    drain (output);
}

long RubberBandAdapter::framesOwed() const
{
    // The start pad counts as fed but is not signal, so it comes off before stretching. With 11000
    // frames fed, a pad of 1000, a delay of 500 and a stretch of 2, 500 + 20000 = 20500 frames are
    // owed.
    const long signalFrames = framesFed - getStartPadFrames();
    return getStartDelayFrames() + std::lround (static_cast<double> (signalFrames) * stretch);
}

void RubberBandAdapter::process (const float* const* input, int numFrames, PlanarAudio& output)
{
    framesFed += numFrames;
    feed (input, numFrames, output);
}

void RubberBandAdapter::finish (PlanarAudio& output)
{
    const long owed = framesOwed();
    // The channels share one silent buffer, and feed() leaves framesFed alone, so silence never
    // counts as input.
    std::vector<const float*> silent (retrieved.size(), silence.data());
    for (int block = 0; block < maxTailBlocks && framesProduced < owed; ++block)
        feed (silent.data(), BenchConfig::blockFrames, output);
    stretcher->process (silent.data(), 0, true);
    drain (output);
    // Silence comes in whole blocks and can overshoot: 21000 frames produced against 20500 owed
    // loses the last 500.
    if (framesProduced > owed)
        output.truncate (output.getNumFrames() - static_cast<int> (framesProduced - owed));
}
} // namespace vendril::quality
