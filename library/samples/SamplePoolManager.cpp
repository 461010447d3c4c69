/*
 * Answers lookups by key from a list of live samples first and from files in the render cache
 * folder second, and writes rendered samples back to such files. poolLock guards the list and
 * folderLock the folder's path; neither is held while a cache file is read or written. Queued
 * saves, the removals housekeeping asks for and the disposal of an old folder run as jobs on the
 * preparation thread. Changed settings arrive through parameterChanged, which updates the folder
 * or the limits and notifies the housekeeping thread.
 */
#include "library/samples/SamplePoolManager.h"

#include "framework/lib/logging/CategoryLogger.h"
#include "library/cache/CacheRemovalPlan.h"
#include "library/cache/HousekeepingThread.h"
#include "library/cache/RenderCacheFile.h"
#include "library/cache/SampleCacheKey.h"
#include "library/cache/TemporaryCacheFile.h"
#include "library/files/RegularFileInputStream.h"
#include "library/samples/LibraryJobs.h"

#include <algorithm>
#include <limits>

namespace
{
const CategoryLogger& poolLogger()
{
    static const CategoryLogger instance ("SamplePoolManager");
    return instance;
}

// Marks a cache file as just used, since reading it does not change its modification time.
void touch (const juce::File& file)
{
    file.setLastModificationTime (juce::Time::getCurrentTime());
}
} // namespace

SamplePoolManager::SamplePoolManager (RenderCacheSettings settings)
    : cacheFolder (settings.folder),
      maxCacheBytes (settings.maxCacheBytes),
      minFreeBytes (settings.minFreeBytes),
      freeSpace (std::move (settings.freeSpace)),
      preparationThread (new SamplePreparationThread (*this)),
      housekeepingThread (std::make_unique<HousekeepingThread> (cacheHost)),
      folderSetting (std::move (settings.folderSetting)),
      maxSizeGbSetting (std::move (settings.maxSizeGbSetting)),
      minAvailableGbSetting (std::move (settings.minAvailableGbSetting))
{
    // Started in the body, once all members exist, because the preparation thread works on this
    // object.
    preparationThread->startThread (juce::Thread::Priority::low);
    housekeepingThread->startThread (juce::Thread::Priority::background);

    // A change can call into both threads, so listening begins last.
    for (auto* setting : { folderSetting.get(), maxSizeGbSetting.get(), minAvailableGbSetting.get() })
        if (setting != nullptr)
            setting->addListener (this, false);
}

SamplePoolManager::~SamplePoolManager()
{
    // Once this returns no delivery runs any more, so none reaches the threads as they stop.
    for (auto* setting : { folderSetting.get(), maxSizeGbSetting.get(), minAvailableGbSetting.get() })
        if (setting != nullptr)
            setting->removeListener (this, false);

    // Stopped while all members still exist, since jobs use this pool.
    stopThreads();
}

void SamplePoolManager::parameterChanged (hrbControllableAPI::ParameterPtr parameter)
{
    // A setting that was not supplied is null too, so a null parameter would match it below and
    // then be dereferenced.
    if (parameter == nullptr)
        return;

    if (parameter == folderSetting)
    {
        const auto path = parameter->getValue()->getAsString();
        if (juce::File::isAbsolutePath (path))
            setCacheFolder (juce::File (path));
        else
            poolLogger().log (CategoryLogger::warn, "The render cache folder \"" + path + "\" is not an absolute path; the cache stays in "
                                                        + getCacheFolder().getFullPathName());
        return;
    }

    if (parameter == maxSizeGbSetting || parameter == minAvailableGbSetting)
    {
        // A change to either limit sets both again; a limit without a setting keeps its current
        // value.
        const auto bytesOf = [] (const hrbControllableAPI::ParameterPtr& setting, juce::uint64 current) {
            return setting != nullptr ? gigabytesToBytes (setting->getValue()->getAsDouble()) : current;
        };
        setCacheLimits (bytesOf (maxSizeGbSetting, maxCacheBytes.load()), bytesOf (minAvailableGbSetting, minFreeBytes.load()));
    }
}

void SamplePoolManager::stopThreads()
{
    preparationThread->stop();
    housekeepingThread->stop();
}

void SamplePoolManager::registerSample (const PreparedSample::Ptr& sample)
{
    const juce::ScopedLock hold (poolLock);
    // The weak pointer serves lookups, the plain address identifies the entry. In the sample's
    // destructor the weak pointer has already expired, so unregisterSample can go by the address
    // alone.
    entries.push_back ({ sample->getKey(), sample.get(), sample, false });
}

void SamplePoolManager::clearSaveQueued (const PreparedSample& sample)
{
    const juce::ScopedLock hold (poolLock);
    for (auto& entry : entries)
        if (entry.sample == &sample)
            entry.saveQueued = false;
}

void SamplePoolManager::unregisterSample (const PreparedSample* sample)
{
    const juce::ScopedLock hold (poolLock);
    const auto found = std::find_if (entries.begin(), entries.end(), [sample] (const Entry& entry) { return entry.sample == sample; });
    if (found != entries.end())
        entries.erase (found);
}

PreparedSample::Ptr SamplePoolManager::findListed (const juce::String& key) const
{
    const juce::ScopedLock hold (poolLock);
    // An entry whose sample is being destroyed yields null from lock; the search then goes on, as
    // another live sample may have the same key.
    for (const auto& entry : entries)
        if (entry.key == key)
            if (auto live = entry.watch.lock())
                return live;

    return nullptr;
}

SamplePoolManager::FindResult SamplePoolManager::findSample (const juce::String& key)
{
    if (auto listed = findListed (key))
        return { std::move (listed), true, false };

    // From here to the second lookup poolLock is not held, so a slow disk does not block other
    // users of the list.
    const auto file = getCacheFile (key);
    const auto kind = RegularFileInputStream::kindOf (file);
    if (kind == RegularFileInputStream::Kind::missing)
        return {};

    juce::AudioBuffer<float> forward;
    // An empty text means success further down. This initial one stands when the path is a folder,
    // FIFO or device, which is never opened here.
    juce::String problem = "is not a regular file";
    if (kind == RegularFileInputStream::Kind::regular)
    {
        const auto in = openCacheInput (file);
        problem = in != nullptr ? RenderCacheFile::read (*in, key, forward) : juce::String ("cannot be opened");
    }
    if (problem.isNotEmpty())
    {
        discard (file, problem);
        return {};
    }
    touch (file);

    // Another thread may have listed the same key while the file was read; its sample then wins
    // and this copy is dropped. The lock covers both the lookup and the listing in create, so no
    // second sample slips in between. findListed and registerSample take it again, which a JUCE
    // CriticalSection allows on the same thread.
    const juce::ScopedLock hold (poolLock);
    if (auto listed = findListed (key))
        return { std::move (listed), true, false };

    return { PreparedSample::create (key, this, std::move (forward)), false, true };
}

bool SamplePoolManager::isAvailable (const juce::String& key, bool checkDisk) const
{
    if (findListed (key) != nullptr)
        return true;

    // Only the file's existence is checked, so true does not promise that findSample can read it.
    return checkDisk && getCacheFile (key).exists();
}

void SamplePoolManager::storeInCache (PreparedSample::Ptr sample, bool queued)
{
    if (sample == nullptr)
        return;

    if (queued)
    {
        preparationThread->addJob (new SaveSampleToCacheJob (std::move (sample)), false);
        return;
    }

    // Cleared before the write, so that a saveAllToCache during it can queue the sample again.
    clearSaveQueued (*sample);
    // Samples under other keys are not written to disk.
    if (isRenderedSampleKey (sample->getKey()))
        writeCacheFile (*sample);
}

void SamplePoolManager::writeCacheFile (const PreparedSample& sample)
{
    // Fetched once, so the whole write stays in one folder even if setCacheFolder changes it
    // meanwhile.
    const auto folder = getCacheFolder();
    if (! folder.createDirectory().wasOk())
        return;

    const auto& key = sample.getKey();
    const auto file = folder.getChildFile (key + RenderCacheFile::extension);
    const auto& forward = sample.getForwardBuffer();
    const auto digest = RenderCacheFile::digestOf (forward);
    if (! digest.finite)
    {
        poolLogger().log (CategoryLogger::warn, "Not cached: " + key + " holds samples that are not finite.");
        return;
    }

    if (file.exists())
    {
        // The same audio is already stored, so marking the file as used replaces a full write.
        if (holdsAudio (file, key, forward, digest.checksum))
        {
            touch (file);
            return;
        }
        // Deleted before the folder is listed, so that its bytes do not count against the new
        // file.
        file.deleteFile();
    }

    const auto size = static_cast<juce::uint64> (RenderCacheFile::sizeFor (key, forward.getNumChannels(), forward.getNumSamples()));
    const auto limit = maxCacheBytes.load();
    // Must precede the subtraction below, which would wrap around in unsigned arithmetic if size
    // exceeded limit.
    if (size > limit)
    {
        poolLogger().log (CategoryLogger::info, "Not cached: " + key + " is larger than the cache.");
        return;
    }

    // Makes room before writing: with a limit of 1000 bytes and a new file of 300, the plan is
    // given 700 for the files already there.
    for (const auto& old : planCacheRemovals (listCacheFiles (folder), limit - size,
                                              std::numeric_limits<juce::uint64>::max(), 0))
        old.file.deleteFile();

    // The audio goes to a temporary file first, so the key's own name appears only on a finished
    // file.
    TemporaryCacheFile temporary (file);
    {
        // The inner scope closes the stream before the size is measured and the file moves into
        // place.
        auto out = temporary.isValid() ? openCacheOutput (temporary.getFile()) : nullptr;
        if (out == nullptr || ! RenderCacheFile::write (*out, key, forward, digest.checksum))
        {
            poolLogger().log (CategoryLogger::warn, "Could not write the render cache file " + file.getFullPathName());
            return;
        }
        // flush returns no status; a write that fell short shows in the size comparison below.
        out->flush();
    }

    // No fsync: a file that a crash or power loss leaves damaged fails its checksum on reading
    // and is rendered again, which costs less than syncing every write.
    if (static_cast<juce::uint64> (temporary.getFile().getSize()) != size || ! temporary.replaceTarget())
        poolLogger().log (CategoryLogger::warn, "Could not complete the render cache file " + file.getFullPathName());
}

bool SamplePoolManager::holdsAudio (const juce::File& file, const juce::String& key, const juce::AudioBuffer<float>& forward,
                                    juce::uint64 checksum)
{
    if (RegularFileInputStream::kindOf (file) != RegularFileInputStream::Kind::regular)
        return false;

    const auto in = openCacheInput (file);
    RenderCacheFile::Header header;
    // Compares shape and checksum from the header, not the stored floats, which keeps the check
    // cheap for long samples.
    return in != nullptr && RenderCacheFile::readHeader (*in, key, header).isEmpty() && header.channels == forward.getNumChannels()
           && header.samples == forward.getNumSamples() && header.checksum == checksum;
}

void SamplePoolManager::discard (const juce::File& file, const juce::String& problem)
{
    // deleteFile removes a FIFO or device node by its name and a folder only when it is empty.
    const auto outcome = file.deleteFile() ? "; deleted." : "; it could not be deleted.";
    poolLogger().log (CategoryLogger::warn, "The render cache file " + file.getFullPathName() + " " + problem + outcome);
}

std::unique_ptr<juce::InputStream> SamplePoolManager::openCacheInput (const juce::File& file)
{
    return RegularFileInputStream::open (file);
}

std::unique_ptr<juce::OutputStream> SamplePoolManager::openCacheOutput (const juce::File& file)
{
    auto out = std::make_unique<juce::FileOutputStream> (file, LibraryLimits::cacheWriteBufferBytes);
    if (out->failedToOpen())
        return nullptr;

    return out;
}

void SamplePoolManager::saveAllToCache()
{
    std::vector<PreparedSample::Ptr> live;
    {
        const juce::ScopedLock hold (poolLock);
        // Collects strong references under the lock and queues the jobs after releasing it, so
        // addJob never runs with poolLock held. The references keep the samples alive until they
        // are saved.
        for (auto& entry : entries)
        {
            // A save is already waiting; storeInCache clears the flag when that job runs.
            if (entry.saveQueued)
                continue;

            if (auto sample = entry.watch.lock())
            {
                entry.saveQueued = true;
                live.push_back (std::move (sample));
            }
        }
    }

    for (auto& sample : live)
        preparationThread->addJob (new SaveSampleToCacheJob (std::move (sample)), false);
}

juce::File SamplePoolManager::getCacheFolder() const
{
    const juce::ScopedLock hold (folderLock);
    return cacheFolder;
}

void SamplePoolManager::CacheHost::queueCacheFileRemoval (const juce::File& file)
{
    // Save jobs run on this thread too, so a removal and a write take turns.
    pool.preparationThread->addJob (new RemoveSampleFromDiskCacheJob (file), true);
}

juce::File SamplePoolManager::getCacheFile (const juce::String& key) const
{
    return getCacheFolder().getChildFile (key + RenderCacheFile::extension);
}

void SamplePoolManager::setCacheFolder (const juce::File& folder)
{
    juce::File old;
    {
        const juce::ScopedLock hold (folderLock);
        // Without this return, setting the same folder again would discard the cache in use.
        if (cacheFolder.getFullPathName() == folder.getFullPathName())
            return;

        old = cacheFolder;
        cacheFolder = folder;
    }

    // Queued after the switch, so a write that starts from now on already goes to the new folder.
    preparationThread->addJob (new DiscardCacheFolderJob (old), true);
    housekeepingThread->settingsChanged();
}

void SamplePoolManager::setCacheLimits (juce::uint64 maxBytes, juce::uint64 minBytes)
{
    maxCacheBytes = maxBytes;
    minFreeBytes = minBytes;
    housekeepingThread->settingsChanged();
}

juce::uint64 SamplePoolManager::getFreeBytes() const
{
    const auto folder = getCacheFolder();
    if (freeSpace)
        return freeSpace (folder);

    auto existing = folder;
    // The folder may not exist yet, so the nearest existing ancestor is asked: for /a/b/c with
    // only /a present, that is /a. The root is its own parent, which ends the loop.
    while (! existing.isDirectory() && existing != existing.getParentDirectory())
        existing = existing.getParentDirectory();

    return static_cast<juce::uint64> (existing.getBytesFreeOnVolume());
}

int SamplePoolManager::getNumListedSamples() const
{
    const juce::ScopedLock hold (poolLock);
    // An entry outlives its sample's last reference until the destructor unlists it, so expired
    // ones are left out.
    return static_cast<int> (std::count_if (entries.begin(), entries.end(), [] (const Entry& entry) { return ! entry.watch.expired(); }));
}
