/*
 * Opens regular files as streams and reads them through a POSIX descriptor. open checks the path
 * with kindOf, then hands a verified descriptor to the constructor; the stream owns it until the
 * destructor closes it. setPosition and read keep position in step with the descriptor's own
 * offset.
 */
#include "library/files/RegularFileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFileInputStream::Kind RegularFileInputStream::kindOf (const juce::File& file)
{
    struct stat info;
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Kind::missing;

    return S_ISREG (info.st_mode) ? Kind::regular : Kind::other;
}

std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file)
{
    if (kindOf (file) != Kind::regular)
        return nullptr;

    const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;

    struct stat info;
    const int flags = ::fcntl (descriptor, F_GETFL);
    // The flags are tested before F_SETFL uses them, and only O_NONBLOCK is cleared. On failure
    // the descriptor is closed here, as no stream owns it yet.
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode) || flags < 0
        || ::fcntl (descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close (descriptor);
        return nullptr;
    }

    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (descriptor, info.st_size));
}

RegularFileInputStream::RegularFileInputStream (int descriptor, juce::int64 fileLength) noexcept
    : fd (descriptor), length (fileLength)
{
}

RegularFileInputStream::~RegularFileInputStream()
{
    ::close (fd);
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    // lseek accepts a position past the end of a regular file; a refused one leaves position
    // unchanged.
    if (newPosition < 0 || ::lseek (fd, static_cast<off_t> (newPosition), SEEK_SET) != newPosition)
        return false;

    position = newPosition;
    return true;
}

int RegularFileInputStream::read (void* destination, int count)
{
    // A read may return less than asked (a signal, a network file system): go on until the
    // request is filled or the file ends.
    int done = 0;
    while (done < count)
    {
        const auto got = ::read (fd, static_cast<char*> (destination) + done, static_cast<size_t> (count - done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file, a negative value an error; either way the bytes already
        // read are returned.
        if (got <= 0)
            break;
        done += static_cast<int> (got);
    }

    position += done;
    return done;
}
