#include "player/engine/LoopExport.h"

#include "library/database/VendrilSampleLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>

namespace
{
/** The file buffer of every export. */
constexpr size_t fileBufferBytes = 16384;

juce::String writeError (const juce::File& target, const juce::String& reason)
{
    return "Could not write " + target.getFullPathName() + ": " + reason;
}

/** The name made legal; "sample" for one that names no file of its own. */
juce::String legalName (const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName (name);
    return legal.isEmpty() || legal == "." || legal == ".." ? juce::String ("sample") : legal;
}

juce::String lastSegment (const juce::String& url)
{
    return url.fromLastOccurrenceOf ("/", false, false);
}
} // namespace

juce::String exportedSampleFileName (const juce::String& url)
{
    return legalName (lastSegment (url));
}

juce::String exportTempoText (double bpm)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.6g", bpm);
    return text;
}

juce::File renderedLoopTarget (const juce::File& folder, const juce::String& url, double bpm)
{
    const auto base = legalName (lastSegment (url).upToFirstOccurrenceOf (".", false, false));
    return folder.getNonexistentChildFile (base + "-mod@" + exportTempoText (bpm) + "bpm", ".wav", false);
}

int exportBitsPerSample (std::unique_ptr<juce::InputStream> sample)
{
    constexpr int fallback = 16;
    if (sample == nullptr)
        return fallback;

    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (sample.release(), true));
    if (reader == nullptr)
        return fallback;

    const auto bits = static_cast<int> (reader->bitsPerSample);
    return wav.getPossibleBitDepths().contains (bits) ? bits : fallback;
}

ExportResult writeThroughTemporaryFile (const juce::File& target, const std::function<juce::String (juce::OutputStream&)>& write)
{
    const juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream output (temporary.getFile(), fileBufferBytes);
        if (! output.openedOk())
            return { {}, writeError (target, output.getStatus().getErrorMessage()) };

        const auto failure = write (output);
        output.flush();

        if (output.getStatus().failed())
            return { {}, writeError (target, output.getStatus().getErrorMessage()) };
        if (failure.isNotEmpty())
            return { {}, failure };
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return { {}, writeError (target, "the file could not be replaced") };

    return { target, {} };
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
    return writeThroughTemporaryFile (target, [&] (juce::OutputStream& output) {
        const auto expected = input.getTotalLength();
        const auto copied = output.writeFromInputStream (input, -1);

        if (copied != expected || ! input.isExhausted())
            return "Could not read " + source + ": the stream ended after " + juce::String (copied) + " bytes";

        return juce::String();
    });
}
