/*
 * Names exported files, chooses their bit depth and writes them so that a target is replaced only
 * by a complete file. copySampleToFile() opens a library sample and passes the stream to
 * copyStreamToFile(), whose copy loop runs as the callback of writeThroughTemporaryFile().
 * Failures travel as text: a result carries either the target or a message.
 */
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
    // "." and ".." consist of legal characters but name directories, so they are replaced as well.
    const auto legal = juce::File::createLegalFileName (name);
    return legal.isEmpty() || legal == "." || legal == ".." ? juce::String ("sample") : legal;
}

juce::String lastSegment (const juce::String& url)
{
    // A url without a slash comes back whole.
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
    // Six significant digits without trailing zeros: 120.0 gives "120", 97.5 gives "97.5" and
    // 133.33333 gives "133.333".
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
    // The reader takes over the released stream; true has the stream deleted even when no reader
    // can be made.
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (sample.release(), true));
    if (reader == nullptr)
        return fallback;

    const auto bits = static_cast<int> (reader->bitsPerSample);
    return wav.getPossibleBitDepths().contains (bits) ? bits : fallback;
}

ExportResult writeThroughTemporaryFile (const juce::File& target, const std::function<juce::String (juce::OutputStream&)>& write)
{
    // Its destructor deletes the temporary file, so each early return below leaves the target as
    // it was.
    const juce::TemporaryFile temporary (target);
    {
        // The inner scope closes this stream before the replacement, since an open file may not be
        // movable on Windows.
        juce::FileOutputStream output (temporary.getFile(), fileBufferBytes);
        if (! output.openedOk())
            return { {}, writeError (target, output.getStatus().getErrorMessage()) };

        const auto failure = write (output);
        // Buffered bytes may fail only when they reach the disk, so the status is read after the
        // flush.
        output.flush();

        // Checked before the callback's own text: a failed write also ends the copy loop early,
        // and would otherwise be reported as a read failure.
        if (output.getStatus().failed())
            return { {}, writeError (target, output.getStatus().getErrorMessage()) };
        if (failure.isNotEmpty())
            return { {}, failure };
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return { {}, writeError (target, "the file could not be replaced") };

    return { target, {} };
}

ExportResult copySampleToFile (const juce::String& url, const juce::File& target, VendrilSampleLibrary& library,
                               const std::function<bool()>& shouldStop)
{
    const auto input = library.createInputStream (url);
    if (input == nullptr)
        return { {}, "Could not open " + url };

    return copyStreamToFile (*input, url, target, shouldStop);
}

ExportResult copyStreamToFile (juce::InputStream& input, const juce::String& source, const juce::File& target,
                               const std::function<bool()>& shouldStop)
{
    return writeThroughTemporaryFile (target, [&] (juce::OutputStream& output) {
        const auto expected = input.getTotalLength();
        juce::HeapBlock<char> chunk (copyChunkBytes);
        juce::int64 copied = 0;

        while (! input.isExhausted())
        {
            // Asked before each chunk; the returned text counts as a failure, so the partial copy
            // is discarded.
            if (shouldStop && shouldStop())
                return juce::String (copyStoppedText);

            const auto read = input.read (chunk, copyChunkBytes);
            // A failed write shows in the output's status, which the caller checks.
            if (read <= 0 || ! output.write (chunk, (size_t) read))
                break;
            copied += read;
        }

        // A stream that announces 1000 bytes but ends after 600 fails here, and the message names
        // the 600.
        if (copied != expected || ! input.isExhausted())
            return "Could not read " + source + ": the stream ended after " + juce::String (copied) + " bytes";

        return juce::String();
    });
}
