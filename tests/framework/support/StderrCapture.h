#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <unistd.h>

namespace vendril::test
{
/** Sends everything written to the process's standard error into a temporary file while it
    lives; text() reads what was written so far. */
class StderrCapture
{
public:
    StderrCapture()
        : file (juce::File::createTempFile ("stderr")),
          savedDescriptor (dup (fileno (stderr)))
    {
        std::fflush (stderr);
        captured = std::fopen (file.getFullPathName().toRawUTF8(), "w");
        dup2 (fileno (captured), fileno (stderr));
    }

    ~StderrCapture()
    {
        std::fflush (stderr);
        dup2 (savedDescriptor, fileno (stderr));
        close (savedDescriptor);
        std::fclose (captured);
        file.deleteFile();
    }

    juce::String text() const
    {
        std::fflush (stderr);
        return file.loadFileAsString();
    }

private:
    juce::File file;
    int savedDescriptor;
    std::FILE* captured = nullptr;

    JUCE_DECLARE_NON_COPYABLE (StderrCapture)
};
} // namespace vendril::test
