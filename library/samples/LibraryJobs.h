#pragma once

#include "library/samples/SamplePreparationJob.h"

class VendrilSampleManager;

/** The first step of a request (VendrilSampleManager::requestSample): finds the rendering for
    the render job's settings in the pool or the render cache. Only URLs the library can open are
    looked up. It is its own callback: on a hit it hands the sample to the requester at once (result
    0); otherwise it queues a LoadFromFileJob, whose callback installs the decoded sample in the
    render job and queues that. Either way the request goes on only once. */
class CacheLookupJob : public SamplePreparationJob, private SamplePreparationCallback
{
public:
    CacheLookupJob (const juce::String& url, SampleRenderJob::Ptr renderJob, SamplePreparationCallback* requester,
                    VendrilSampleManager& manager);

    int run (SamplePoolManager& pool) override;
    int getWorkAmount() const override { return SampleJobWork::library; }

private:
    void jobFinished (PreparedSample::Ptr sample, int result) override;

    const juce::String url;
    const SampleRenderJob::Ptr renderJob;
    SamplePreparationCallback* requester;
    VendrilSampleManager& manager;
};

/** Decodes a sample's audio (VendrilSampleManager::decodeSample) into a PreparedSample keyed by
    its URL alone, unless that is still pooled; its callback then installs the result, or the
    failure with its text, in the render job and queues the render job. */
class LoadFromFileJob : public SamplePreparationJob
{
public:
    LoadFromFileJob (const juce::String& url, SampleRenderJob::Ptr renderJob, VendrilSampleManager& manager);

    int run (SamplePoolManager& pool) override;
    int getWorkAmount() const override { return SampleJobWork::library; }

private:
    const juce::String url;
    VendrilSampleManager& manager;
};

/** The callback of a LoadFromFileJob, owned by it. */
class RenderAfterLoadCallback : public SamplePreparationCallback
{
public:
    RenderAfterLoadCallback (const LoadFromFileJob& loadJob, const juce::String& url, SampleRenderJob::Ptr renderJob,
                             VendrilSampleManager& manager);

    void jobFinished (PreparedSample::Ptr sample, int result) override;

private:
    const LoadFromFileJob& loadJob;
    const juce::String url;
    const SampleRenderJob::Ptr renderJob;
    VendrilSampleManager& manager;
};

/** Writes its sample's render cache file (SamplePoolManager::storeInCache), then lets it go. */
class SaveSampleToCacheJob : public SamplePreparationJob
{
public:
    explicit SaveSampleToCacheJob (PreparedSample::Ptr sample);

    int run (SamplePoolManager& pool) override;
    int getWorkAmount() const override { return SampleJobWork::library; }
};

/** Deletes one render cache file; a missing file is no error. */
class RemoveSampleFromDiskCacheJob : public SamplePreparationJob
{
public:
    explicit RemoveSampleFromDiskCacheJob (const juce::File& file);

    int run (SamplePoolManager& pool) override;
    int getWorkAmount() const override { return SampleJobWork::library; }

private:
    const juce::File file;
};

/** Drops a render cache folder that is no longer used (HousekeepingThread::deleteCacheFolder). */
class DiscardCacheFolderJob : public SamplePreparationJob
{
public:
    explicit DiscardCacheFolderJob (const juce::File& folder);

    int run (SamplePoolManager& pool) override;
    int getWorkAmount() const override { return SampleJobWork::library; }

private:
    const juce::File folder;
};
