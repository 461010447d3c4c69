#include "library/cache/HousekeepingThread.h"

#include "framework/lib/logging/CategoryLogger.h"
#include "library/LibraryLimits.h"
#include "library/cache/CacheRemovalPlan.h"
#include "library/cache/SampleCacheKey.h"
#include "library/samples/LibraryJobs.h"
#include "library/samples/SamplePoolManager.h"

HousekeepingThread::HousekeepingThread (SamplePoolManager& owningPool)
    : juce::Thread ("HousekeepingThread"), pool (owningPool)
{
}

HousekeepingThread::~HousekeepingThread()
{
    stop();
}

void HousekeepingThread::stop()
{
    signalThreadShouldExit();
    notify();
    if (! waitForThreadToExit (LibraryLimits::threadStopMilliseconds))
    {
        CategoryLogger ("HousekeepingThread").log (CategoryLogger::warn, "Still busy; waiting for it.");
        waitForThreadToExit (-1);
    }
}

void HousekeepingThread::run()
{
    deleteObsoleteCacheFiles (pool.getCacheFolder());

    for (int pass = 0; ! threadShouldExit();)
    {
        wait (LibraryLimits::housekeepingPassMilliseconds);
        if (threadShouldExit())
            break;

        if (! changed.exchange (false) && pass++ % LibraryLimits::housekeepingPassesPerCheck != 0)
            continue;

        checkCache();
    }
}

int HousekeepingThread::checkCache()
{
    const auto removals = planCacheRemovals (listCacheFiles (pool.getCacheFolder()), pool.getMaxCacheBytes(),
                                             pool.getFreeBytes(), pool.getMinFreeBytes());

    // Each job goes to the front: queue the newest of them first so the oldest runs first.
    for (auto file = removals.rbegin(); file != removals.rend(); ++file)
        pool.getPreparationThread().addJob (new RemoveSampleFromDiskCacheJob (file->file), true);

    return static_cast<int> (removals.size());
}

void HousekeepingThread::deleteObsoleteCacheFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (isRenderedSampleKey (name) && name.containsOnly ("0123456789abcdef-"))
            entry.getFile().deleteFile();
    }
}

void HousekeepingThread::deleteCacheFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    for (const auto& file : listCacheFiles (folder))
        file.file.deleteFile();

    folder.deleteFile(); // only an empty folder goes
}
