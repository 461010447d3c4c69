/*
 * Moves a sample request along a chain of jobs: a lookup of the finished rendering, on a miss a
 * decode of the source, then the render job. In the first two, run only produces a sample or a
 * result code, and jobFinished decides what is queued next. The remaining jobs work on the render
 * cache's files and hand nothing on.
 */
#include "library/samples/LibraryJobs.h"

#include "library/cache/HousekeepingThread.h"
#include "library/cache/SampleCacheKey.h"
#include "library/samples/VendrilSampleManager.h"

// The callback part of this object is not constructed yet when the base constructor receives the
// pointer, so the pointer may only be stored there, not called.
CacheLookupJob::CacheLookupJob (const juce::String& sampleUrl, SampleRenderJob::Ptr job,
                                SamplePreparationCallback* requesterCallback, VendrilSampleManager& sampleManager)
    : SamplePreparationJob (static_cast<SamplePreparationCallback*> (this)),
      url (sampleUrl),
      renderJob (std::move (job)),
      requester (requesterCallback),
      manager (sampleManager)
{
}

int CacheLookupJob::run (SamplePoolManager& pool)
{
    const auto settings = renderJob != nullptr ? renderJob->describeRenderSettings() : juce::String();
    if (manager.openSampleStream (url) == nullptr)
        return SampleJobResult::notFound;

    // The settings are part of the key, so each way of rendering a URL is looked up separately.
    const auto key = makeSampleCacheKey (url, settings);
    // isAvailable may answer for a file that findSample then rejects, so success is judged by the
    // sample alone.
    if (pool.isAvailable (key, true))
        preparedSample = pool.findSample (key).sample;

    return preparedSample != nullptr ? SampleJobResult::done : SampleJobResult::notFound;
}

void CacheLookupJob::jobFinished (PreparedSample::Ptr sample, int result)
{
    forgetCallback();

    if (result == SampleJobResult::done && sample != nullptr)
    {
        if (requester != nullptr)
            requester->jobFinished (std::move (sample), result);
        return;
    }

    // The requester is not passed on: from here the request lives in the render job.
    manager.getPreparationThread().addJob (new LoadFromFileJob (url, renderJob, manager), false);
}

LoadFromFileJob::LoadFromFileJob (const juce::String& sampleUrl, SampleRenderJob::Ptr renderJob, VendrilSampleManager& sampleManager)
    : SamplePreparationJob (std::make_unique<RenderAfterLoadCallback> (*this, sampleUrl, std::move (renderJob), sampleManager)),
      url (sampleUrl),
      manager (sampleManager)
{
}

int LoadFromFileJob::run (SamplePoolManager& pool)
{
    // Empty settings make one decoded sample serve all renderings of the URL.
    const auto key = makeSampleCacheKey (url, {});
    if (auto pooled = pool.findSample (key).sample)
    {
        preparedSample = std::move (pooled);
        return SampleJobResult::done;
    }

    auto decoded = manager.decodeSample (url);
    if (decoded.result != SampleJobResult::done)
    {
        // The callback receives only the code; it fetches this text through getErrorText.
        setErrorText (decoded.errorText);
        return decoded.result;
    }

    preparedSample = PreparedSample::create (key, &pool, std::move (decoded.audio));
    return SampleJobResult::done;
}

RenderAfterLoadCallback::RenderAfterLoadCallback (const LoadFromFileJob& job, const juce::String& sampleUrl,
                                                  SampleRenderJob::Ptr render, VendrilSampleManager& sampleManager)
    : loadJob (job), url (sampleUrl), renderJob (std::move (render)), manager (sampleManager)
{
}

void RenderAfterLoadCallback::jobFinished (PreparedSample::Ptr sample, int result)
{
    if (renderJob == nullptr)
        return;

    if (result == SampleJobResult::done && sample != nullptr)
        renderJob->installPreparedSample (url, std::move (sample), result, {});
    else
        renderJob->installPreparedSample ({}, nullptr, result, loadJob.getErrorText());

    // Queued after a failure too, and only once the outcome is installed, so that the render job
    // finds it when it runs.
    manager.getPreparationThread().addJob (renderJob, false);
}

SaveSampleToCacheJob::SaveSampleToCacheJob (PreparedSample::Ptr sample)
{
    preparedSample = std::move (sample);
}

int SaveSampleToCacheJob::run (SamplePoolManager& pool)
{
    // False writes at once; true would queue another job like this one, without end.
    pool.storeInCache (std::move (preparedSample), false);
    preparedSample = nullptr;
    return SampleJobResult::done;
}

RemoveSampleFromDiskCacheJob::RemoveSampleFromDiskCacheJob (const juce::File& cacheFile) : file (cacheFile) {}

int RemoveSampleFromDiskCacheJob::run (SamplePoolManager&)
{
    file.deleteFile();
    return SampleJobResult::done;
}

DiscardCacheFolderJob::DiscardCacheFolderJob (const juce::File& cacheFolder) : folder (cacheFolder) {}

int DiscardCacheFolderJob::run (SamplePoolManager&)
{
    HousekeepingThread::deleteCacheFolder (folder);
    return SampleJobResult::done;
}
