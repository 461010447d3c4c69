/*
 * Records a job's outcome, whether it ran normally or the runner reported a failure, and raises
 * finished last in both cases.
 */
#include "library/samples/SamplePreparationJob.h"

SamplePreparationJob::SamplePreparationJob (SamplePreparationCallback* notOwnedCallback)
    : jobCallback (notOwnedCallback), earliestStart (juce::Time::currentTimeMillis())
{
}

SamplePreparationJob::SamplePreparationJob (std::unique_ptr<SamplePreparationCallback> owned)
    : ownedCallback (std::move (owned)), jobCallback (ownedCallback.get()), earliestStart (juce::Time::currentTimeMillis())
{
}

SamplePreparationJob::~SamplePreparationJob() = default;

void SamplePreparationJob::execute (SamplePoolManager& pool)
{
    resultCode = run (pool);
    // Set after the result, so a thread that sees finished true also reads the final code.
    finished = true;
}

void SamplePreparationJob::fail (int code, const juce::String& text)
{
    preparedSample = nullptr;
    failureText = text;
    resultCode = code;
    finished = true;
}
