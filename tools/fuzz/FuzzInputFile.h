#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

#include <unistd.h>

namespace fuzzinput
{
/** A folder of this process for the files a fuzzer reads its input from, made here and deleted
    with everything in it when the object ends (a fuzzer holds it in a static, which ends when the
    run exits normally). In shared memory when there is some, so that writing an input per
    execution costs no disk work (and a database there no syncs); else in the temporary folder. */
struct ProcessWorkFolder
{
    explicit ProcessWorkFolder (const juce::String& prefix)
        : folder ((juce::File ("/dev/shm").isDirectory() ? juce::File ("/dev/shm") : juce::File::getSpecialLocation (juce::File::tempDirectory))
                      .getChildFile (prefix + juce::String ((int) getpid())))
    {
        folder.createDirectory();
    }

    ~ProcessWorkFolder() { folder.deleteRecursively(); }

    ProcessWorkFolder (const ProcessWorkFolder&) = delete;
    ProcessWorkFolder& operator= (const ProcessWorkFolder&) = delete;

    const juce::File folder;
};

/** Writes the input over the file, in place: no temporary file and no rename, which cost more than
    the reading that the file is for. Returns false when the file cannot be written. */
inline bool writeInputFile (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return false;

    const bool written = size == 0 || std::fwrite (data, 1, size, out) == size;
    return std::fclose (out) == 0 && written;
}
} // namespace fuzzinput
