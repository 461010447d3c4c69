#pragma once

#include <juce_core/juce_core.h>

/** The file a render cache file is written to before it takes its target's place: named
    "<target's name>.<16 hex digits>.rawpart" beside the target, made afresh (O_EXCL, so two
    writers never share one) and held under an exclusive advisory lock (flock) from its creation
    until it has replaced its target or been deleted.

    The lock tells a leftover from a write in progress: the system drops a lock when its process
    ends, however it ends, so a temporary file nobody holds locked was left by a write that was cut
    off (a crash, a kill), while one that is locked is being written now, by this process or by
    another one sharing the folder (several plug-in instances and hosts may use one cache folder).
    On a file system without locks neither side gets one and leftovers stay.

    One thread uses an object; the static functions may be called on any thread. */
class TemporaryCacheFile
{
public:
    static constexpr const char* extension = ".rawpart";

    /** Creates and locks a temporary file for the target; isValid tells whether that worked. */
    explicit TemporaryCacheFile (const juce::File& target);

    /** Deletes the file unless it has replaced its target, then releases the lock. */
    ~TemporaryCacheFile();

    TemporaryCacheFile (const TemporaryCacheFile&) = delete;
    TemporaryCacheFile& operator= (const TemporaryCacheFile&) = delete;

    bool isValid() const noexcept { return fd >= 0; }
    const juce::File& getFile() const noexcept { return file; }

    /** Puts the file in the target's place in one step (rename), so that the target is either
        the old file or the whole new one; false when that failed. */
    bool replaceTarget();

    /** Whether the name is that of a temporary file: a name ending in ".rawsample", "." and 16
        lower-case hex digits, then ".rawpart". */
    static bool isTemporaryName (const juce::String& fileName);

    /** Deletes the file when it is a regular file named as a temporary file whose lock nobody
        holds: the leftover of an interrupted write. Never blocks; true when it deleted it. */
    static bool deleteIfAbandoned (const juce::File& candidate);

private:
    const juce::File target;
    juce::File file;
    int fd = -1;
    bool replaced = false;
};
