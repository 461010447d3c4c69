/*
 * Builds an audio chain that tests can render block by block, with a hundred events that put
 * themselves back on the timeline whenever they fire. The constructor does the wiring and prepares
 * the chain, so a caller just calls renderBlock() and reads `out` or the `fired` counts in
 * `events`.
 */
#pragma once

#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/GainAudioSource.h"
#include "framework/audio/MemoryAudioSource.h"
#include "framework/audio/Resampler.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"

#include <cmath>

namespace vendril::test
{
/** Counts its firings and moves itself a period later each time. */
class RecurringEvent final : public hrbControllableAudio::AbstractAudioEvent
{
public:
    RecurringEvent (double firstTime, double eventPeriod) : AbstractAudioEvent (2), period (eventPeriod)
    {
        setTime (firstTime);
    }

    void perform() override
    {
        ++fired;
        // Counts from the event's own time, not from the moment of the call: the event at 37 with
        // period 2001 goes on to 2038 and 4039.
        setTime (getTime() + period);
    }

    int fired = 0;

private:
    double period;
};

/** A looping memory source of a sine, a gain stage and a resampler at 1.5, with 100 recurring
    events, prepared for blocks of 256 samples: the work load of a playing loop. */
struct ThreeStageChain
{
    static constexpr int blockSize = 256;

    ThreeStageChain()
    {
        for (int i = 0; i < samples.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                samples.setSample (channel, i, std::sin (0.01f * static_cast<float> (i)));

        memory->setBuffer (&samples, false);
        chain->setRootAudioSource (*memory, true);
        chain->appendAudioSource (*new hrbControllableAudio::GainAudioSource(), true);
        chain->appendProvider (*resampler);
        resampler->getParameter ("resamplingRatio")->getValue()->setFromDouble (1.5);

        for (int i = 0; i < 100; ++i)
        {
            // First times lie 37 apart, from 0 to 3663, and periods run from 2000 to 2099, so the
            // events shift against each other instead of repeating one pattern.
            auto* event = new RecurringEvent (i * 37.0, 2000.0 + i);
            chain->addEvent (*event);
            events.add (event);
        }

        chain->prepareToPlay (blockSize, 44100.0);
    }

    // Runs before the members are destroyed, so the source lets go of the address of `samples`
    // while the buffer still exists.
    ~ThreeStageChain() { memory->setBuffer (nullptr, false); }

    void renderBlock() { chain->getNextAudioBlock (block); }

    juce::AudioBuffer<float> samples { 2, 4410 };
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    // Has to stay below `strategy`, which its initialiser dereferences.
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain { new hrbControllableAudio::AudioSourceChain (*strategy, nullptr) };
    hrbControllableAudio::MemoryAudioSource* memory = new hrbControllableAudio::MemoryAudioSource();
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::Resampler> resampler { new hrbControllableAudio::Resampler() };
    // Plain pointers that own nothing.
    juce::Array<RecurringEvent*> events;
    juce::AudioBuffer<float> out { 2, blockSize };
    const juce::AudioSourceChannelInfo block { &out, 0, blockSize };
};
} // namespace vendril::test
