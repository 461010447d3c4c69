/*
 * Supplies test doubles and helpers for the sample pool: recognisable audio, cache keys, a polling
 * wait, recording callbacks and jobs, and cache settings. The recorders guard their lists with a
 * mutex and hand out copies, so a test can inspect them while other threads still report.
 */
#include "tests/library/support/SamplePoolSupport.h"

#include "library/cache/SampleCacheKey.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace vendril::test
{
juce::AudioBuffer<float> makeRamp (int channels, int samples, float first, float step)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int j = 0; j < samples; ++j)
            buffer.setSample (c, j, first + 1000.0f * static_cast<float> (c) + step * static_cast<float> (j));

    return buffer;
}

bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<size_t> (a.getNumSamples())) != 0)
            return false;

    return true;
}

juce::String renderedKey (int number)
{
    return makeSampleCacheKey ("vendril:Bank/sample" + juce::String (number) + ".wav", "settings");
}

bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    // The condition is tested before the clock, so it gets one try even with a timeout of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

void RecordingCallback::jobFinished (PreparedSample::Ptr sample, int result)
{
    const std::lock_guard<std::mutex> hold (lock);
    calls.push_back ({ std::move (sample), result });
}

std::vector<RecordingCallback::Call> RecordingCallback::getCalls() const
{
    const std::lock_guard<std::mutex> hold (lock);
    // The copy is made under the lock and holds its own sample pointers, which clear() does not
    // release.
    return calls;
}

void RecordingCallback::clear()
{
    const std::lock_guard<std::mutex> hold (lock);
    calls.clear();
}

SpyRenderJob::SpyRenderJob (const juce::String& settingsText, SamplePreparationCallback* requester)
    : SampleRenderJob (requester), settings (settingsText)
{
}

juce::String SpyRenderJob::describeRenderSettings()
{
    return settings;
}

void SpyRenderJob::installPreparedSample (const juce::String& url, PreparedSample::Ptr sample, int loadResult,
                                          const juce::String& text)
{
    const std::lock_guard<std::mutex> hold (lock);
    installs.push_back ({ url, std::move (sample), loadResult, text });
}

int SpyRenderJob::run (SamplePoolManager&)
{
    const std::lock_guard<std::mutex> hold (lock);
    ++runs;
    // The latest install wins, even if it brought no sample.
    if (! installs.empty())
        preparedSample = installs.back().sample;

    // The whole "or" is the condition of the choice: no install, or a last one without a sample,
    // gives notFound.
    return installs.empty() || installs.back().sample == nullptr ? SampleJobResult::notFound : SampleJobResult::done;
}

std::vector<SpyRenderJob::Install> SpyRenderJob::getInstalls() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return installs;
}

int SpyRenderJob::getRuns() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return runs;
}

FunctionJob::FunctionJob (std::function<void()> function, int workAmount, SamplePreparationCallback* whenDone)
    : SamplePreparationJob (whenDone), work (std::move (function)), amount (workAmount)
{
}

int FunctionJob::run (SamplePoolManager&)
{
    work();
    // The function returns nothing, so the job reports done whenever it comes back.
    return SampleJobResult::done;
}

RenderCacheSettings SamplePoolFixture::makeSettings() const
{
    RenderCacheSettings settings;
    settings.folder = cacheFolder();
    // The free space is read anew at every call, so a test can change freeBytes while the settings
    // are in use. The function refers to the fixture and must not be called after it is gone.
    settings.freeSpace = [this] (const juce::File&) { return freeBytes.load(); };
    return settings;
}
} // namespace vendril::test
