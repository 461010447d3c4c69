/*
 * Builds a sample in a fixed order: the audio is moved in, both overviews are computed from it,
 * and only then does create list the finished sample in its pool. Destruction goes the other way,
 * telling the observer first and then unlisting. The pool is held by a plain pointer, so it must
 * outlive the samples made with it.
 */
#include "library/samples/PreparedSample.h"

#include "library/samples/SamplePoolManager.h"

#include <cmath>

namespace
{
/** (minimum, maximum) of one channel over count samples from start; (0, 0) over none. */
PreparedSample::OverviewPair rangeOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    if (count <= 0)
        return {};

    const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel, start), count);
    return { range.getStart(), range.getEnd() };
}

// Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundHalfToEven (float value)
{
    return static_cast<int> (std::nearbyint (value));
}
} // namespace

PreparedSample::PreparedSample (const juce::String& sampleKey, SamplePoolManager* owningPool, SampleAudio forward)
    : key (sampleKey), forwardAudio (std::move (forward)), pool (owningPool)
{
    // Reads the member, because the parameter has already been moved from.
    computeOverview (forwardAudio.getBuffer(), false, forwardOverview);
    computeOverview (forwardAudio.getBuffer(), true, reversedOverview);
}

PreparedSample::Ptr PreparedSample::create (const juce::String& key, SamplePoolManager* pool, SampleAudio forward)
{
    // The constructor is private, which rules out make_shared. The pool needs the shared pointer
    // for its weak entry, so listing has to wait until this exists.
    Ptr sample (new PreparedSample (key, pool, std::move (forward)));
    if (pool != nullptr)
        pool->registerSample (sample);

    return sample;
}

PreparedSample::Ptr PreparedSample::create (const juce::String& key, SamplePoolManager* pool, const juce::AudioBuffer<float>& forward)
{
    return create (key, pool, SampleAudio::copyOf (forward));
}

std::atomic<PreparedSample::DestructionObserver> PreparedSample::destructionObserver { nullptr };

void PreparedSample::setDestructionObserver (DestructionObserver observer) noexcept
{
    destructionObserver.store (observer, std::memory_order_release);
}

PreparedSample::~PreparedSample()
{
    if (auto observer = destructionObserver.load (std::memory_order_acquire))
        observer (key);

    if (pool != nullptr)
        pool->unregisterSample (this);
}

void PreparedSample::computeOverview (const juce::AudioBuffer<float>& buffer, bool reversed, Overview& overview)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const float step = static_cast<float> (n) * (1.0f / static_cast<float> (LibraryLimits::overviewPairs));
    const int windowLength = roundHalfToEven (step);

    for (int i = 0; i < LibraryLimits::overviewPairs; ++i)
    {
        // Rounded from i × step each time, so that errors do not add up: with n = 44100 the step
        // is about 86.13, and window 4 starts at 345, not at 4 × 86 = 344.
        int start = roundHalfToEven (static_cast<float> (i) * step);
        // No window runs past the end, and without channels the count of 0 keeps rangeOf from
        // touching channel 0. With n = 1024, pair 0 covers samples 0 and 1 forward, but 1022 and
        // 1023 reversed.
        const int count = channels > 0 ? std::min (n - start, windowLength) : 0;
        // The reversed audio's window [start, start + count) is the buffer's last count samples
        // before n − start.
        if (reversed)
            start = n - start - count;
        const auto first = rangeOf (buffer, 0, start, count);
        const auto second = channels >= 2 ? rangeOf (buffer, 1, start, count) : first;
        overview[static_cast<size_t> (i)] = { std::min (first.minimum, second.minimum),
                                              std::max (first.maximum, second.maximum) };
    }
}
