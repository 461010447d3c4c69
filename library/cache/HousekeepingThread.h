#pragma once

#include "library/cache/HousekeepingHost.h"

#include <atomic>

/** The thread "HousekeepingThread": keeps the render cache folder within its size limit and the
    volume above its free-space minimum. Once at start it deletes cache files of older namings and
    the temporary files that interrupted writes left behind. Then it wakes every second and looks
    at the folder on the first pass, every 300th pass (about five minutes) and at once after a
    settings change; for each file to go, oldest first (planCacheRemovals), it has its host queue
    the removal ahead of the waiting work. It never deletes a cache file itself.

    Threads: settingsChanged from any thread; everything else runs on this thread. */
class HousekeepingThread : public juce::Thread
{
public:
    explicit HousekeepingThread (HousekeepingHost& host);
    ~HousekeepingThread() override;

    /** The host's settings changed: the thread wakes and looks at the folder at once. */
    void settingsChanged()
    {
        changed = true;
        notify();
    }

    /** Asks the thread to stop and waits until it has, never killing it. */
    void stop();

    /** One look at the folder: queues the removals it needs and returns how many. */
    int checkCache();

    /** Deletes every file directly in the folder named as a bare key of rendered audio (exactly
        65 characters of "0123456789abcdef" with "-" at position 32), or as a temporary file of the
        older writer: such a key, "_temp", one to eight lower-case hex digits, ".rawsample". */
    static void deleteObsoleteCacheFiles (const juce::File& folder);

    /** Deletes the temporary files directly in the folder that no write holds any more
        (TemporaryCacheFile::deleteIfAbandoned); those of writes in progress stay. Returns how many
        went. */
    static int deleteAbandonedTemporaryFiles (const juce::File& folder);

    /** Deletes the ".rawsample" files directly in the folder (letter case of the extension
        ignored) and the abandoned temporary files, then the folder, which only goes when nothing
        else is left in it. */
    static void deleteCacheFolder (const juce::File& folder);

    void run() override;

private:
    HousekeepingHost& host;
    std::atomic<bool> changed { false };
};
