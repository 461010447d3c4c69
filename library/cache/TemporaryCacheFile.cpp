#include "library/cache/TemporaryCacheFile.h"

#include "library/cache/RenderCacheFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int suffixDigits = 16;
constexpr int creationAttempts = 8;
} // namespace

TemporaryCacheFile::TemporaryCacheFile (const juce::File& targetFile) : target (targetFile)
{
    // Random names rarely meet; O_EXCL makes sure, and a name taken after all gets another try.
    juce::Random random;
    for (int attempt = 0; attempt < creationAttempts && fd < 0; ++attempt)
    {
        const auto digits = juce::String::toHexString (random.nextInt64()).paddedLeft ('0', suffixDigits);
        file = target.getSiblingFile (target.getFileName() + "." + digits + extension);
        fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }

    // The file is new, so nobody else can hold its lock; without locking on this file system the
    // write still goes on, and the file, if left behind, stays.
    if (fd >= 0)
        ::flock (fd, LOCK_EX | LOCK_NB);
}

TemporaryCacheFile::~TemporaryCacheFile()
{
    if (fd < 0)
        return;

    // Deleted while still locked, so that no sweep can take it for a leftover in between.
    if (! replaced)
        ::unlink (file.getFullPathName().toRawUTF8());
    ::close (fd);
}

bool TemporaryCacheFile::replaceTarget()
{
    replaced = fd >= 0 && ::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    return replaced;
}

bool TemporaryCacheFile::isTemporaryName (const juce::String& fileName)
{
    if (! fileName.endsWith (extension))
        return false;

    const auto stem = fileName.dropLastCharacters (static_cast<int> (std::strlen (extension)));
    const auto digits = stem.getLastCharacters (suffixDigits);
    const auto targetName = stem.dropLastCharacters (suffixDigits + 1);
    return stem.length() > suffixDigits + 1 && stem[stem.length() - suffixDigits - 1] == '.'
           && digits.containsOnly ("0123456789abcdef") && targetName.endsWith (RenderCacheFile::extension);
}

bool TemporaryCacheFile::deleteIfAbandoned (const juce::File& candidate)
{
    if (! isTemporaryName (candidate.getFileName()))
        return false;

    // Opened without following a link and without waiting, so nothing but our own kind of file
    // is ever deleted and no FIFO can hold the sweep up.
    const auto path = candidate.getFullPathName();
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return false;

    struct stat info;
    const bool abandoned = ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && ::flock (descriptor, LOCK_EX | LOCK_NB) == 0;
    const bool deleted = abandoned && ::unlink (path.toRawUTF8()) == 0;
    ::close (descriptor);
    return deleted;
}
