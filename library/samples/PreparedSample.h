#pragma once

#include "library/LibraryLimits.h"
#include "library/samples/SampleAudio.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

class SamplePoolManager;

/** Audio ready to play: c channels × n samples at the engine rate, and waveform overviews of it
    forward and reversed. Made once and never changed, so any thread may read it; shared by the
    loops, jobs and views that use it.

    The audio is held once: a loop that plays it reversed reads this buffer from its end (sample j
    of the reversed audio is sample n − 1 − j of the buffer), so a sample costs its own size
    whichever way its loops play it. It lies in a mapping of its own (SampleAudio), so that it
    returns to the system when the sample goes.

    A sample made with a pool is listed there under its key from its creation until its
    destruction, which unlists exactly this sample (another live sample may have the same key).
    The pool only watches it (weak entries): a lookup that races with the release of the last
    reference finds nothing rather than reviving a dying sample. */
class PreparedSample
{
public:
    using Ptr = std::shared_ptr<const PreparedSample>;

    struct OverviewPair
    {
        float minimum = 0.0f;
        float maximum = 0.0f;
    };
    using Overview = std::array<OverviewPair, LibraryLimits::overviewPairs>;

    /** Takes the audio, computes the overviews and lists the new sample in the pool (when there
        is one). Allocates. */
    static Ptr create (const juce::String& key, SamplePoolManager* pool, SampleAudio forward);

    /** The same with a copy of the buffer. */
    static Ptr create (const juce::String& key, SamplePoolManager* pool, const juce::AudioBuffer<float>& forward);

    /** Unlists the sample from its pool; runs on whichever thread drops the last reference. */
    ~PreparedSample();

    PreparedSample (const PreparedSample&) = delete;
    PreparedSample& operator= (const PreparedSample&) = delete;

    const juce::String& getKey() const noexcept { return key; }
    const juce::AudioBuffer<float>& getForwardBuffer() const noexcept { return forwardAudio.getBuffer(); }
    const Overview& getForwardOverview() const noexcept { return forwardOverview; }
    const Overview& getReversedOverview() const noexcept { return reversedOverview; }

    /** Pair i summarises channels 0 and 1 (channel 0 alone for mono; further channels do not
        count) over a window of round (n / 512) samples starting at round (i × n / 512), both
        computed in float and rounded half to even, so short samples give windows of zero samples,
        whose pair is (0, 0). Reversed: the windows lie on the buffer read from its end. */
    static void computeOverview (const juce::AudioBuffer<float>& buffer, bool reversed, Overview& overview);

    /** Test hook: called by every sample's destructor with its key, on the thread that destroys it. */
    using DestructionObserver = void (*) (const juce::String& key);
    static void setDestructionObserver (DestructionObserver observer) noexcept;

private:
    PreparedSample (const juce::String& key, SamplePoolManager* pool, SampleAudio forward);

    const juce::String key;
    const SampleAudio forwardAudio;
    Overview forwardOverview, reversedOverview;
    SamplePoolManager* const pool;

    static std::atomic<DestructionObserver> destructionObserver;
};
