#pragma once

#include "library/cache/HousekeepingHost.h"
#include "library/cache/RenderCacheSettings.h"
#include "library/samples/PreparedSample.h"
#include "library/samples/SamplePreparationThread.h"

#include <atomic>
#include <memory>
#include <vector>

class HousekeepingThread;

/** The pool of prepared samples, in memory and in the render cache folder, and the two threads
    that serve it: the preparation thread and the housekeeping thread, both started here.

    In memory, every live PreparedSample made with this pool is listed under its key; the pool
    only watches them, so a sample lives exactly as long as its holders keep it. On disk, rendered
    samples (65-character keys) get a ".rawsample" file (RenderCacheFile) whose modification time
    is its last use; the folder never holds more than the size limit after a store, and the
    housekeeping thread trims it to the free-space minimum and against outside changes.

    The folder and the two limits follow the settings given at construction: a change switches
    the folder (setCacheFolder) or the limits (setCacheLimits) as soon as the message thread
    delivers it, and the housekeeping thread looks at the folder at once.

    Threads: every operation may be called from any thread but the audio thread. poolLock
    (recursive) guards only the list; it is never held while a file is read or written. Writes
    and removals of cache files run on the preparation thread. folderLock guards the folder.
    The settings listener runs on the message thread. Every sample listed here must be gone
    before the pool is destroyed. */
class SamplePoolManager : private hrbControllableAPI::ParameterChangeListener
{
public:
    struct FindResult
    {
        PreparedSample::Ptr sample; // null when neither listed nor on disk
        bool inPool = false;
        bool loadedFromDisk = false;
    };

    /** Starts the preparation thread (low priority) and the housekeeping thread (background),
        then listens to the settings given. */
    explicit SamplePoolManager (RenderCacheSettings settings);

    /** Stops listening, then stops both threads (stopThreads). */
    ~SamplePoolManager() override;

    SamplePoolManager (const SamplePoolManager&) = delete;
    SamplePoolManager& operator= (const SamplePoolManager&) = delete;

    /** Lists a new sample; PreparedSample::create calls it. Several samples may share a key; a
        lookup finds the first live one. */
    void registerSample (const PreparedSample::Ptr& sample);

    /** Unlists exactly this sample; its destructor calls it. */
    void unregisterSample (const PreparedSample* sample);

    /** The live sample listed under key; else the key's cache file, read and checked outside the
        pool lock (RenderCacheFile::read: header, key, size, checksum, finite samples), its time
        set to now, made into a listed sample (a sample listed under the key meanwhile is returned
        instead). A damaged file, or anything but a regular file in its place (a folder, FIFO or
        device, which is never opened), is deleted, logged and counts as missing. */
    FindResult findSample (const juce::String& key);

    /** Whether a live sample is listed under key, or, with checkDisk, anything exists under the
        key's file name (findSample then checks it). */
    bool isAvailable (const juce::String& key, bool checkDisk) const;

    /** queued: puts a save job at the back of the preparation queue. Otherwise (preparation
        thread) writes the cache file of a rendered sample now: an existing file whose header
        matches the sample (key, shape and checksum) only gets its time set to now; anything else
        in its place is deleted, the oldest cache files are deleted until the new one fits the size
        limit, and the file is written to a TemporaryCacheFile that then replaces the target. A
        file larger than the limit, a sample with samples that are not finite, or any decoded
        sample, is not written; a failed write leaves no file under the key. */
    void storeInCache (PreparedSample::Ptr sample, bool queued);

    /** Queues a save job, at the back, for every live listed sample, in list order, except for
        a sample whose save queued by an earlier call is still waiting: a host that saves its
        project again and again while the preparation thread is busy rendering gets one save per
        sample, not a queue that grows with every save and keeps released samples alive. */
    void saveAllToCache();

    juce::File getCacheFolder() const;
    juce::File getCacheFile (const juce::String& key) const;

    /** Switches to another folder (paths compared exactly; letter case counts). The old folder's
        cache files are deleted on the preparation thread and the folder removed when that leaves
        it empty: the old cache is dropped, never moved. */
    void setCacheFolder (const juce::File& folder);

    /** New size limit and free-space minimum; the housekeeping thread looks at the folder again
        within about a second. */
    void setCacheLimits (juce::uint64 maxCacheBytes, juce::uint64 minFreeBytes);

    juce::uint64 getMaxCacheBytes() const noexcept { return maxCacheBytes.load(); }
    juce::uint64 getMinFreeBytes() const noexcept { return minFreeBytes.load(); }

    /** Bytes free on the volume of the cache folder (the injected query, when there is one). */
    juce::uint64 getFreeBytes() const;

    SamplePreparationThread& getPreparationThread() noexcept { return *preparationThread; }
    HousekeepingThread& getHousekeepingThread() noexcept { return *housekeepingThread; }

    /** Live samples listed. */
    int getNumListedSamples() const;

protected:
    /** Stops the preparation thread, then the housekeeping thread, each as
        SamplePreparationThread::stop does, and releases the jobs still queued. A subclass whose
        members the jobs use calls it first in its destructor; later calls do nothing. */
    void stopThreads();

    /** The streams cache files are read and written through (null when the file cannot be
        opened; the input only over a regular file, RegularFileInputStream); tests inject slow and
        failing ones. */
    virtual std::unique_ptr<juce::InputStream> openCacheInput (const juce::File& file);
    virtual std::unique_ptr<juce::OutputStream> openCacheOutput (const juce::File& file);

private:
    /** The pool as the housekeeping thread sees it. A member of its own rather than a base of the
        pool: the thread starts in the pool's constructor and calls it at once, and the calls
        must not read the pool's own virtual table while a subclass's constructor or destructor
        rewrites it. */
    class CacheHost final : public HousekeepingHost
    {
    public:
        explicit CacheHost (SamplePoolManager& owner) noexcept : pool (owner) {}

        juce::File getCacheFolder() const override { return pool.getCacheFolder(); }
        juce::uint64 getMaxCacheBytes() const noexcept override { return pool.getMaxCacheBytes(); }
        juce::uint64 getMinFreeBytes() const noexcept override { return pool.getMinFreeBytes(); }
        juce::uint64 getFreeBytes() const override { return pool.getFreeBytes(); }

        /** Puts a removal job for the file at the front of the preparation queue. */
        void queueCacheFileRemoval (const juce::File& file) override;

    private:
        SamplePoolManager& pool;
    };

    struct Entry
    {
        juce::String key;
        const PreparedSample* sample;
        std::weak_ptr<const PreparedSample> watch;
        bool saveQueued = false; // a save job of saveAllToCache holds the sample and has not run
    };

    /** A change of one of the settings: the folder or the limits follow it. Message thread. */
    void parameterChanged (hrbControllableAPI::ParameterPtr parameter) override;

    /** Marks the sample's save as done (it runs now) so that the next saveAllToCache queues it
        again. */
    void clearSaveQueued (const PreparedSample& sample);

    PreparedSample::Ptr findListed (const juce::String& key) const;
    void writeCacheFile (const PreparedSample& sample);

    /** Whether the file is a regular cache file whose header matches the audio and checksum. */
    bool holdsAudio (const juce::File& file, const juce::String& key, const juce::AudioBuffer<float>& forward, juce::uint64 checksum);

    /** Deletes a refused cache file (or whatever is in its place) and logs why. */
    static void discard (const juce::File& file, const juce::String& problem);

    mutable juce::CriticalSection poolLock;
    std::vector<Entry> entries; // guarded by poolLock

    mutable juce::CriticalSection folderLock;
    juce::File cacheFolder; // guarded by folderLock

    std::atomic<juce::uint64> maxCacheBytes, minFreeBytes;
    const std::function<juce::uint64 (const juce::File&)> freeSpace;

    SamplePreparationThread::Ptr preparationThread;
    CacheHost cacheHost { *this };
    std::unique_ptr<HousekeepingThread> housekeepingThread;

    const hrbControllableAPI::ParameterPtr folderSetting, maxSizeGbSetting, minAvailableGbSetting;
};
