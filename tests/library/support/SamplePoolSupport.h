#pragma once

#include "library/samples/VendrilSampleManager.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace vendril::test
{
/** A buffer whose sample j of channel c is first + c × 1000 + j × step, so that every value tells
    where it came from. */
juce::AudioBuffer<float> makeRamp (int channels, int samples, float first = 0.0f, float step = 1.0f);

/** Whether two buffers have the same shape and bit-identical samples. */
bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** A 65-character key of rendered audio, different per number. */
juce::String renderedKey (int number);

/** Waits (sleeping, off the message loop) until the condition holds or the time runs out. */
bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/** Records the calls it gets. */
class RecordingCallback : public SamplePreparationCallback
{
public:
    void jobFinished (PreparedSample::Ptr sample, int result) override;

    struct Call
    {
        PreparedSample::Ptr sample;
        int result;
    };
    std::vector<Call> getCalls() const;

    /** Lets go of the samples it heard of. */
    void clear();

private:
    mutable std::mutex lock;
    std::vector<Call> calls;
};

/** A render job that renders nothing: it records what the library asks of it and installs in it,
    and, when run, reports the installed sample to its callback. */
class SpyRenderJob : public SampleRenderJob
{
public:
    explicit SpyRenderJob (const juce::String& settingsText, SamplePreparationCallback* requester = nullptr);

    juce::String describeRenderSettings() override;
    void installPreparedSample (const juce::String& url, PreparedSample::Ptr sample, int loadResult,
                                const juce::String& errorText) override;
    int run (SamplePoolManager& pool) override;

    struct Install
    {
        juce::String url;
        PreparedSample::Ptr sample;
        int result;
        juce::String errorText;
    };
    std::vector<Install> getInstalls() const;
    int getRuns() const;

private:
    const juce::String settings;
    mutable std::mutex lock;
    std::vector<Install> installs;
    int runs = 0;
};

/** A job that runs a function. */
class FunctionJob : public SamplePreparationJob
{
public:
    explicit FunctionJob (std::function<void()> work, int workAmount = SampleJobWork::library,
                          SamplePreparationCallback* callback = nullptr);

    int run (SamplePoolManager&) override;
    int getWorkAmount() const override { return amount; }

private:
    std::function<void()> work;
    const int amount;
};

/** A sample manager without a library over a cache folder in a temporary folder. */
class SamplePoolFixture : public ::testing::Test
{
protected:
    RenderCacheSettings makeSettings() const;
    juce::File cacheFolder() const { return folder.getChildFile ("cache"); }

    TemporaryFolder folder;
    std::atomic<juce::uint64> freeBytes { 1ULL << 40 };
};
} // namespace vendril::test
