#pragma once

#include "library/samples/PreparedSample.h"

#include <atomic>
#include <memory>

class SamplePoolManager;

/** Told when a preparation job has run; called on the preparation thread. */
class SamplePreparationCallback
{
public:
    virtual ~SamplePreparationCallback() = default;

    /** sample is the job's prepared sample (may be null), result its result code (0 done). */
    virtual void jobFinished (PreparedSample::Ptr sample, int result) = 0;
};

/** Result codes of the jobs that prepare samples. */
namespace SampleJobResult
{
constexpr int done = 0;
constexpr int notFound = 1; // no such sample, or no reader for its audio
constexpr int noChannels = 2;
constexpr int noSamples = 3;
constexpr int tooLarge = 4; // too long, too many channels, or memory exhausted
} // namespace SampleJobResult

/** Weights of the jobs in the queue's progress total. */
namespace SampleJobWork
{
constexpr int render = 300;
constexpr int library = 20; // look-ups, loads, saves and removals
constexpr int release = 1;
} // namespace SampleJobWork

/** Work for the preparation thread (SamplePreparationThread). Counted: the queue,
    the requester and the thread each hold a reference while they use it.

    Made and configured on any thread; run once, on the preparation thread, which then calls the
    callback and unqueues it. finished and the result may be read from any thread once finished
    is true; the prepared sample and the error text only after that too. */
class SamplePreparationJob : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SamplePreparationJob>;

    /** A job with no callback, or one it does not own (a counted callback, the job itself). */
    explicit SamplePreparationJob (SamplePreparationCallback* callback = nullptr);

    /** A job that owns its callback and deletes it with itself. */
    explicit SamplePreparationJob (std::unique_ptr<SamplePreparationCallback> ownedCallback);

    ~SamplePreparationJob() override;

    /** Runs the job and records its result; preparation thread. */
    void execute (SamplePoolManager& pool);

    /** The job's work; returns its result code. */
    virtual int run (SamplePoolManager& pool) = 0;

    /** The job's weight in the queue's progress total. */
    virtual int getWorkAmount() const = 0;

    /** The job is not picked before this time (milliseconds since 1970; at construction: its
        construction time). Set it before queueing the job. */
    void setEarliestStart (juce::int64 milliseconds) noexcept { earliestStart = milliseconds; }
    juce::int64 getEarliestStart() const noexcept { return earliestStart; }

    bool isFinished() const noexcept { return finished.load(); }
    int getResult() const noexcept { return resultCode.load(); }
    PreparedSample::Ptr getPreparedSample() const { return preparedSample; }

    /** What went wrong, for the user; empty when the job succeeded. */
    const juce::String& getErrorText() const noexcept { return failureText; }

    /** The callback, or null; the preparation thread calls it after execute. */
    SamplePreparationCallback* getCallback() const noexcept { return jobCallback; }

    /** Records a failure that no run reported (the runner's out-of-memory path). */
    void fail (int code, const juce::String& text);

protected:
    /** The callback is not called again (a look-up job that has handed the request on). */
    void forgetCallback() noexcept { jobCallback = nullptr; }

    void setErrorText (const juce::String& text) { failureText = text; }

    PreparedSample::Ptr preparedSample;

private:
    std::unique_ptr<SamplePreparationCallback> ownedCallback;
    SamplePreparationCallback* jobCallback;
    juce::int64 earliestStart;
    std::atomic<bool> finished { false };
    std::atomic<int> resultCode { 0 };
    juce::String failureText;
};

/** A job that renders a sample for one set of settings (the loop pre-render job of the player).
    The library asks it for its settings text to find earlier renderings, and installs the decoded
    sample in it before queueing it. Both calls run on the preparation thread. */
class SampleRenderJob : public SamplePreparationJob
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SampleRenderJob>;
    using SamplePreparationJob::SamplePreparationJob;

    /** The text that tells this job's render settings apart; keys its renderings. */
    virtual juce::String describeRenderSettings() = 0;

    /** The decoded sample to render, with its URL; on a failed load an empty URL, a null sample,
        the load's result code and its error text, for the requester to show. */
    virtual void installPreparedSample (const juce::String& url, PreparedSample::Ptr sample, int loadResult,
                                        const juce::String& errorText) = 0;

    int getWorkAmount() const override { return SampleJobWork::render; }
};
