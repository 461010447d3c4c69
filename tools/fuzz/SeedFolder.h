#pragma once

#include <juce_core/juce_core.h>

namespace fuzzseeds
{
/** The folder a seed writer writes into: its first argument, relative to the working folder,
    created when missing. A null file when no folder was given or it cannot be made. */
inline juce::File seedFolderFromArguments (int argc, char** argv)
{
    if (argc < 2)
        return {};

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    return folder.createDirectory() ? folder : juce::File();
}
} // namespace fuzzseeds
