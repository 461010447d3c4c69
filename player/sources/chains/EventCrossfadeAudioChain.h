#pragma once

#include "framework/audio/AudioSourceChain.h"
#include "framework/audio/CrossfadeableSource.h"

#include <atomic>

namespace hrbControllableAudio
{
/** A chain that hides the jump of every event it fires behind a linear crossfade of
    "crossfadeBufferSize" samples (0 … 1024, 128 after set-up, not saved in the state; 0 switches
    crossfading off).

    Before an event runs, the chain memorizes the state of every crossfadeable stage (the root
    first, then the appended stages in chain order), renders the length of audio that would have
    followed without the event into its crossfade buffer, restores the stages and fades that tail
    out. The segments after the event fade in and get the tail added, over as many blocks as it
    takes. An event that fires while a tail is still being mixed jumps without a tail of its own.
    A change of "crossfadeBufferSize" takes effect at the next event; a tail already made is
    mixed to its end with the length it was made with.

    Threads: building as for AudioSourceChain; rendering, firing and the crossfade run on the
    rendering thread, take no lock of their own and allocate nothing (the crossfade buffer is made
    at the crossfade set-up). "crossfadeBufferSize" may be set and skipNextCrossfade called on any
    thread. */
class EventCrossfadeAudioChain : public AudioSourceChain
{
public:
    /** The longest crossfade, and the length of the crossfade buffer. */
    static constexpr int maxCrossfadeLength = 1024;
    static constexpr int defaultCrossfadeLength = 128;
    static constexpr int crossfadeChannels = 2;

    /** A chain with its event dispatch and the crossfade set up. Allocates. */
    EventCrossfadeAudioChain (hrbControllableLib::ForwardingStrategy& strategy, AudioEventTimeline* timeline);

    /** A chain whose event dispatch, and with it the crossfade, is set up by createEventDispatch. */
    EventCrossfadeAudioChain();

    ~EventCrossfadeAudioChain() override;

    /** The base's operations, noting the crossfadeable view of each stage joined: a stage whose
        source is not a CrossfadeableSource is neither memorized nor restored. Plain sources are
        wrapped in the crossfadable adapters. */
    void setRootProvider (AudioSourceProvider& provider) override;
    void setRootAudioSource (juce::AudioSource& source, bool owned) override;
    void appendProvider (ChainableAudioSourceProvider& provider) override;
    void appendAudioSource (juce::AudioSource& source, bool owned) override;

    /** The base's operation, then the crossfade set-up. Allocates. */
    void createEventDispatch (hrbControllableLib::ForwardingStrategy& strategy, AudioEventTimeline* timeline) override;

    /** The events fired before the next segment is rendered make no tail, and that segment
        renders plainly, dropping what is left of a tail. Any thread. */
    void skipNextCrossfade() noexcept { skipPending.store (true, std::memory_order_relaxed); }

protected:
    /** Mixes what is left of the tail into the start of the region, then renders the rest as the
        base does. Never allocates. */
    void renderSegment (juce::AudioSource& source, const juce::AudioSourceChannelInfo& info, int numSamples) override;

    /** Makes the tail when no tail is being mixed, then runs the event as the base does. Never
        allocates. */
    void fireEvent (AbstractAudioEvent& event, juce::AudioSource& source) override;

private:
    void setUpCrossfade();
    void makeTail (juce::AudioSource& source, int length);
    void mixTail (const juce::AudioSourceChannelInfo& region, int count);

    hrbControllableHandle::IntParamDefHandle crossfadeBufferSize { "crossfadeBufferSize" };
    juce::AudioBuffer<float> crossfadeBuffer;

    // Views of the stages, not counted: the chain holds the stages themselves.
    CrossfadeableSource* rootView = nullptr;
    juce::Array<CrossfadeableSource*> stageViews;

    std::atomic<bool> skipPending { false };

    // Rendering thread only. While the tail is rendered, events and segments that the stages
    // cause on this chain neither make nor mix a tail, so the buffer is never written while it
    // is mixed nor mixed into itself.
    bool renderingTail = false;
    int tailLength = 0; // the length the current tail was made with
    int remaining = 0; // tail samples still to mix; 0 when no crossfade is under way
};
} // namespace hrbControllableAudio
