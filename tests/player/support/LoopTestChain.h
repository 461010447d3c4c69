#pragma once

#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/MemoryAudioSource.h"
#include "framework/lib/forwarding/ForwardToFirstStrategy.h"
#include "player/loop/LoopEventHost.h"
#include "player/loop/LoopRangeEvents.h"
#include "player/sequencing/SliceSequencer.h"
#include "player/sequencing/SliceStartTarget.h"
#include "player/sequencing/SnapParameterFactory.h"
#include "player/sequencing/VendrilLoopTimeline.h"

#include <atomic>
#include <vector>

namespace vendril::test
{
/** The loop as its events see it: sequencers in order and a count of played samples. */
class FakeLoop final : public LoopEventHost
{
public:
    int getNumSliceSequencers() const override { return static_cast<int> (sequencers.size()); }
    // There is no range check: index must lie between 0 and getNumSliceSequencers() - 1, so with
    // the list left empty no index is valid.
    SliceSequencer& getSliceSequencer (int index) const override { return *sequencers[static_cast<size_t> (index)]; }
    int getSamplesPlayedInLoop() const override { return samplesPlayed.load(); }

    // Pointers to sequencers the test keeps; nothing here deletes them, so they must stay alive
    // while events can ask for them.
    std::vector<SliceSequencer*> sequencers;
    std::atomic<int> samplesPlayed { 1 };
};

/** Records the slice starts it hears. */
class RecordingSliceStarts final : public SliceStartTarget
{
public:
    struct Start
    {
        int sliceCount;
        double beginTime, currentTime;
    };

    // Reserved ahead so that startSlice never has to allocate while audio is being rendered.
    RecordingSliceStarts() { starts.reserve (1024); }

    void startSlice (int sliceCount, double beginTime, double currentTime) override
    {
        // Stopping at the capacity keeps push_back from reallocating. Further starts are dropped
        // silently, so a test must not count on more than 1024 being recorded.
        if (starts.size() < starts.capacity())
            starts.push_back ({ sliceCount, beginTime, currentTime });
    }

    std::vector<Start> starts;
};

/** A loop's rendering chain: a memory source whose sample i holds the value i (so the output
    shows the read position), the loop timeline over its "totalLength" and a length ratio of 1, and
    the end-of-loop, end-of-sample and single-shot events with the loop's "trigger" and "playing". */
class LoopTestChain
{
public:
    static constexpr int blockSize = 512;

    explicit LoopTestChain (int length = 88200) : samples (1, length)
    {
        // Floats hold whole numbers exactly up to 16777216, so with the default 88200 samples each
        // position survives the trip through the audio buffer unchanged.
        for (int i = 0; i < length; ++i)
            samples.setSample (0, i, static_cast<float> (i));

        memory->setBuffer (&samples, false);
        lengthRatio.defaultValue.set (1.0);
        timeline = new VendrilLoopTimeline (totalLength(), lengthRatio.getParameter());
        chain = new hrbControllableAudio::AudioSourceChain (*strategy, timeline.get());
        chain->setRootAudioSource (*memory, true);
        chain->prepareToPlay (blockSize, 44100.0);

        // This event has to exist before singleShot is bound, because loopParameter() looks the
        // looping and range parameters up on it.
        endOfLoop = new EndOfLoopEvent (totalLength(), nextReadPosition(), snaps, loop);
        endOfSample = new EndOfSampleEvent (nextReadPosition());
        singleShot = new SingleShotEndEvent (loop, totalLength());
        singleShot->bind (trigger.getParameter(), playing.getParameter(), loopParameter ("loopingEnabled"), loopParameter ("beginLoopFraction"),
                          loopParameter ("endLoopFraction"), nextReadPosition());
        // The chain starts as a loop that is already triggered and playing; a test lowers these to
        // see the single-shot event react.
        trigger.defaultValue.set (true);
        playing.defaultValue.set (true);

        for (auto* event : std::initializer_list<hrbControllableAudio::AbstractAudioEvent*> { endOfLoop.get(), endOfSample.get(), singleShot.get() })
            chain->addEvent (*event);
    }

    hrbControllableAPI::Parameter& totalLength() const { return *memory->getParameter ("totalLength"); }
    hrbControllableAPI::Parameter& nextReadPosition() const { return *memory->getParameter ("nextReadPosition"); }
    // The name must be one that endOfLoop owns, since the result is dereferenced unchecked.
    hrbControllableAPI::Parameter& loopParameter (const char* name) const { return *endOfLoop->getParameter (name); }
    hrbControllableAudio::AudioEventQueue& queue() const { return *chain->getEventQueue(); }

    /** Renders the samples in blocks, appending the read position of each output sample. */
    void render (int numSamples, std::vector<int>& positions)
    {
        while (numSamples > 0)
        {
            // The last block takes the remainder: 1200 samples are rendered as 512, 512 and 176.
            const int n = juce::jmin (numSamples, blockSize);
            chain->getNextAudioBlock (juce::AudioSourceChannelInfo (&output, 0, n));

            // Each block overwrites output from index 0, so its positions are collected before the
            // next one is rendered.
            for (int i = 0; i < n; ++i)
                positions.push_back (static_cast<int> (output.getSample (0, i)));

            numSamples -= n;
        }
    }

    juce::AudioBuffer<float> samples;
    juce::AudioBuffer<float> output { 1, blockSize };
    FakeLoop loop;
    SnapParameterFactory snaps;
    hrbControllableAudio::MemoryAudioSource* memory = new hrbControllableAudio::MemoryAudioSource();
    hrbControllableHandle::FloatParamDefHandle lengthRatio { "resamplingLengthRatio" };
    hrbControllableHandle::BoolParamDefHandle trigger { *hrbControllableLib::ParameterTypes::boolType().createParameter ("trigger") };
    hrbControllableHandle::BoolParamDefHandle playing { *hrbControllableLib::ParameterTypes::boolType().createParameter ("playing") };
    juce::ReferenceCountedObjectPtr<hrbControllableLib::ForwardToFirstStrategy> strategy { new hrbControllableLib::ForwardToFirstStrategy() };
    // Members are destroyed in reverse order, so these references to the timeline, chain and
    // events are released before the loop, snaps and samples they were built on.
    juce::ReferenceCountedObjectPtr<VendrilLoopTimeline> timeline;
    juce::ReferenceCountedObjectPtr<hrbControllableAudio::AudioSourceChain> chain;
    juce::ReferenceCountedObjectPtr<EndOfLoopEvent> endOfLoop;
    juce::ReferenceCountedObjectPtr<EndOfSampleEvent> endOfSample;
    juce::ReferenceCountedObjectPtr<SingleShotEndEvent> singleShot;
};

/** The points where the read position does not move on by one: (last position, next position). */
inline std::vector<std::pair<int, int>> jumpsIn (const std::vector<int>& positions)
{
    std::vector<std::pair<int, int>> jumps;

    // Positions 5, 6, 7, 2, 3 give the single jump (7, 2). A repeated position counts as a jump
    // too, while an empty or one-element list gives none.
    for (size_t i = 1; i < positions.size(); ++i)
        if (positions[i] != positions[i - 1] + 1)
            jumps.emplace_back (positions[i - 1], positions[i]);

    return jumps;
}
} // namespace vendril::test
