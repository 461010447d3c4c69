#pragma once

#include "library/LibraryLimits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

class SamplePoolManager;

/** Audio ready to play: c channels × n samples at the engine rate, the same audio reversed, and
    a waveform overview of each. Made once and never changed, so any thread may read it; shared by
    the loops, jobs and views that use it.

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

    /** Takes both buffers, computes the overviews and lists the new sample in the pool (when there
        is one). The reversed buffer must hold the forward one in reverse order. Allocates. */
    static Ptr create (const juce::String& key, SamplePoolManager* pool, juce::AudioBuffer<float> forward,
                       juce::AudioBuffer<float> reversed);

    /** create with the reversed copy made from the forward buffer. */
    static Ptr createFromForward (const juce::String& key, SamplePoolManager* pool, juce::AudioBuffer<float> forward);

    /** Unlists the sample from its pool; runs on whichever thread drops the last reference. */
    ~PreparedSample();

    PreparedSample (const PreparedSample&) = delete;
    PreparedSample& operator= (const PreparedSample&) = delete;

    const juce::String& getKey() const noexcept { return key; }
    const juce::AudioBuffer<float>& getForwardBuffer() const noexcept { return forwardBuffer; }
    const juce::AudioBuffer<float>& getReversedBuffer() const noexcept { return reversedBuffer; }
    const Overview& getForwardOverview() const noexcept { return forwardOverview; }
    const Overview& getReversedOverview() const noexcept { return reversedOverview; }

    /** Every channel of the buffer in reverse sample order. Allocates. */
    static juce::AudioBuffer<float> makeReversedCopy (const juce::AudioBuffer<float>& buffer);

    /** Pair i summarises channels 0 and 1 (channel 0 alone for mono; further channels do not
        count) over a window of round (n / 512) samples starting at round (i × n / 512), both
        computed in float and rounded half to even, so short samples give windows of zero samples,
        whose pair is (0, 0). */
    static void computeOverview (const juce::AudioBuffer<float>& buffer, Overview& overview);

    /** Test hook: called by every sample's destructor with its key, on the thread that destroys it. */
    using DestructionObserver = void (*) (const juce::String& key);
    static void setDestructionObserver (DestructionObserver observer) noexcept;

private:
    PreparedSample (const juce::String& key, SamplePoolManager* pool, juce::AudioBuffer<float> forward,
                    juce::AudioBuffer<float> reversed);

    const juce::String key;
    const juce::AudioBuffer<float> forwardBuffer, reversedBuffer;
    Overview forwardOverview, reversedOverview;
    SamplePoolManager* const pool;

    static std::atomic<DestructionObserver> destructionObserver;
};
