#pragma once

#include "framework/audio/AbstractAudioEvent.h"
#include "framework/audio/AudioEventTimeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vendril::test
{
/** Writes the running count of samples it has rendered (1, 2, 3, …) into every channel, so that
    a test can see which sample went where; counts its calls. */
class CountingSource : public juce::AudioSource
{
public:
    void prepareToPlay (int, double) override { ++prepared; }
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        ++calls;

        for (int i = 0; i < info.numSamples; ++i)
        {
            ++rendered;

            for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
                info.buffer->setSample (channel, info.startSample + i, static_cast<float> (rendered));
        }
    }

    int calls = 0, prepared = 0, rendered = 0;
};

/** An in-place stage that adds a constant, to show it ran after its input. */
class AddingSource : public juce::AudioSource
{
public:
    explicit AddingSource (float amount) : added (amount) {}

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override
    {
        for (int channel = 0; channel < info.buffer->getNumChannels(); ++channel)
            for (int i = 0; i < info.numSamples; ++i)
                info.buffer->addSample (channel, info.startSample + i, added);
    }

private:
    float added;
};

/** Records, in a shared journal reserved in advance, its tag and the timeline's time when it
    fires; an optional step moves it that much later after each firing. */
class RecordingEvent : public hrbControllableAudio::AbstractAudioEvent
{
public:
    struct Firing
    {
        int tag;
        double time;
    };

    RecordingEvent (int eventTag, int eventPriority, double eventTime, std::vector<Firing>& firings, double repeatStep = 0.0)
        : AbstractAudioEvent (eventPriority), tag (eventTag), journal (firings), step (repeatStep)
    {
        setTime (eventTime);
    }

    void perform() override
    {
        journal.push_back ({ tag, getTimeline().getCurrentTime() });

        if (step > 0.0)
            setTime (getTime() + step);
    }

private:
    int tag;
    std::vector<Firing>& journal;
    double step;
};
} // namespace vendril::test
