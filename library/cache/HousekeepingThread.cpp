/*
 * Keeps the render cache folder within its limits from a background thread. The run loop first
 * clears leftovers, then alternates between waiting and looking at the folder. A look lists the
 * files, has the removals planned and passes them to the host, which does the deleting. The atomic
 * flag changed carries a settings change from other threads into the loop. The static functions
 * need no running thread and delete files directly.
 */
#include "library/cache/HousekeepingThread.h"

#include "framework/lib/logging/CategoryLogger.h"
#include "library/LibraryLimits.h"
#include "library/cache/CacheRemovalPlan.h"
#include "library/cache/RenderCacheFile.h"
#include "library/cache/SampleCacheKey.h"
#include "library/cache/TemporaryCacheFile.h"

#include <cstring>

HousekeepingThread::HousekeepingThread (HousekeepingHost& cacheOwner)
    : juce::Thread ("HousekeepingThread"), host (cacheOwner)
{
}

HousekeepingThread::~HousekeepingThread()
{
    // The loop uses host and changed, so it must have ended before the members go.
    stop();
}

void HousekeepingThread::stop()
{
    // The exit flag is set before the wake-up, so the woken loop sees it and leaves instead of
    // starting another pass.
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
    // Read once, so this clean-up covers the folder set at the start and not one that a later
    // settings change selects.
    const auto folder = host.getCacheFolder();
    deleteObsoleteCacheFiles (folder);
    if (const int deleted = deleteAbandonedTemporaryFiles (folder); deleted > 0)
        CategoryLogger ("HousekeepingThread").log (CategoryLogger::info, "Deleted " + juce::String (deleted) + " temporary files of interrupted cache writes.");

    for (int pass = 0; ! threadShouldExit();)
    {
        wait (LibraryLimits::housekeepingPassMilliseconds);
        if (threadShouldExit())
            break;

        // A set flag short-circuits the test, so that look does not advance pass. Otherwise pass 0
        // looks, passes 1 to 299 go on waiting and pass 300 looks again. The exchange clears the
        // flag before the look, so a change arriving during it triggers another.
        if (! changed.exchange (false) && pass++ % LibraryLimits::housekeepingPassesPerCheck != 0)
            continue;

        checkCache();
    }
}

int HousekeepingThread::checkCache()
{
    // Removals are only queued, so files whose removal has not run yet are listed again and may be
    // queued twice; the host accepts a file that is already gone.
    const auto removals = planCacheRemovals (listCacheFiles (host.getCacheFolder()), host.getMaxCacheBytes(),
                                             host.getFreeBytes(), host.getMinFreeBytes());

    // Each removal goes ahead of the waiting work: queue the newest of them first so the oldest
    // runs first.
    for (auto file = removals.rbegin(); file != removals.rend(); ++file)
        host.queueCacheFileRemoval (file->file);

    return static_cast<int> (removals.size());
}

namespace
{
bool isBareRenderedKey (const juce::String& name)
{
    return isRenderedSampleKey (name) && name.containsOnly ("0123456789abcdef-");
}

// The older writer's temporary files: JUCE's TemporaryFile names for "<key>.rawsample".
bool isOlderTemporaryName (const juce::String& name)
{
    // For a key followed by "_temp1a2b.rawsample", the marker is found at 65, the text from 70 on
    // is "1a2b.rawsample", and dropping the extension leaves the digits "1a2b".
    constexpr int keyLength = 65;
    const juce::String marker ("_temp");
    if (! name.endsWith (RenderCacheFile::extension) || ! isBareRenderedKey (name.substring (0, keyLength))
        || name.substring (keyLength, keyLength + marker.length()) != marker)
        return false;

    const auto digits = name.substring (keyLength + marker.length()).dropLastCharacters (static_cast<int> (std::strlen (RenderCacheFile::extension)));
    return digits.length() >= 1 && digits.length() <= 8 && digits.containsOnly ("0123456789abcdef");
}
} // namespace

void HousekeepingThread::deleteObsoleteCacheFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (isBareRenderedKey (name) || isOlderTemporaryName (name))
            entry.getFile().deleteFile();
    }
}

int HousekeepingThread::deleteAbandonedTemporaryFiles (const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;

    int deleted = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (TemporaryCacheFile::deleteIfAbandoned (entry.getFile()))
            ++deleted;

    return deleted;
}

void HousekeepingThread::deleteCacheFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    for (const auto& file : listCacheFiles (folder))
        file.file.deleteFile();
    // Must come before the folder's own deletion, which fails while a file is left in it.
    deleteAbandonedTemporaryFiles (folder);

    folder.deleteFile(); // only an empty folder goes
}
