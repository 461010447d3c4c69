#include "player/engine/LoopExport.h"

#include "library/database/VendrilSampleLibrary.h"

namespace
{
/** The file buffer of every export. */
constexpr size_t fileBufferBytes = 16384;

juce::String writeError (const juce::File& target, const juce::String& reason)
{
    return "Could not write " + target.getFullPathName() + ": " + reason;
}
} // namespace

juce::String exportedSampleFileName (const juce::String& url)
{
    const auto name = juce::File::createLegalFileName (url.fromLastOccurrenceOf ("/", false, false));
    return name.isEmpty() || name == "." || name == ".." ? juce::String ("sample") : name;
}

ExportResult copySampleToFile (const juce::String& url, const juce::File& target, VendrilSampleLibrary& library)
{
    const auto input = library.createInputStream (url);
    if (input == nullptr)
        return { {}, "Could not open " + url };

    return copyStreamToFile (*input, url, target);
}

ExportResult copyStreamToFile (juce::InputStream& input, const juce::String& source, const juce::File& target)
{
    const juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream output (temporary.getFile(), fileBufferBytes);
        if (! output.openedOk())
            return { {}, writeError (target, output.getStatus().getErrorMessage()) };

        const auto expected = input.getTotalLength();
        const auto copied = output.writeFromInputStream (input, -1);
        output.flush();

        if (output.getStatus().failed())
            return { {}, writeError (target, output.getStatus().getErrorMessage()) };
        if (copied != expected || ! input.isExhausted())
            return { {}, "Could not read " + source + ": the stream ended after " + juce::String (copied) + " bytes" };
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return { {}, writeError (target, "the file could not be replaced") };

    return { target, {} };
}
