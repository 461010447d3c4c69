#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A read-only stream over a regular file (or a symbolic link to one), opened so that no other
    kind of file can hold up the thread that opens it: a FIFO without a writer, a device or a
    socket would block an ordinary open or read for good, and opening some devices has effects of
    its own.

    open first looks at the file without opening it (stat) and refuses all but regular files.
    Because the file may be replaced between that look and the open, it then opens with
    O_NONBLOCK (a FIFO or device opens at once instead of waiting for the other side) and
    O_NOCTTY, checks what it opened (fstat) and closes anything but a regular file; for the regular
    file it turns O_NONBLOCK off again before any read.

    One thread at a time per stream; open may be called on any thread. */
class RegularFileInputStream : public juce::InputStream
{
public:
    enum class Kind
    {
        missing, // nothing there, or it cannot be looked at
        regular,
        other // a folder, FIFO, device or socket
    };

    /** What is at the path, following symbolic links; never opens it. */
    static Kind kindOf (const juce::File& file);

    /** The stream, or null when the file is not a regular file or cannot be opened. */
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file);

    ~RegularFileInputStream() override;

    RegularFileInputStream (const RegularFileInputStream&) = delete;
    RegularFileInputStream& operator= (const RegularFileInputStream&) = delete;

    /** The file's length when it was opened. */
    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** Reads until count bytes are in, the file ends or a read fails; returns the bytes read. */
    int read (void* destination, int count) override;

private:
    RegularFileInputStream (int descriptor, juce::int64 fileLength) noexcept;

    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
};
