#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class VendrilSampleLibrary;

/** What an export wrote: the file, or the reason it wrote nothing. */
struct ExportResult
{
    juce::File file;
    juce::String error;

    bool succeeded() const noexcept { return error.isEmpty(); }
};

/** The name of the sample file a URL ends in: the last segment of its path, made a legal file
    name; "sample" when that leaves nothing, "." or "..". Never a path: exports land in the
    export folder itself, whatever folders the URL names. */
juce::String exportedSampleFileName (const juce::String& url);

/** The tempo of a rendered export as its file name shows it: six significant digits without
    trailing zeros (120, 97.5, 133.333). */
juce::String exportTempoText (double bpm);

/** Where a rendered export of the URL's sample at the tempo goes: the last segment of the URL up
    to its first ".", made a legal file name ("sample" when that leaves nothing), then "-mod@",
    the tempo text and "bpm"; the first of ".wav", "2.wav", "3.wav" … that does not exist in the
    folder. */
juce::File renderedLoopTarget (const juce::File& folder, const juce::String& url, double bpm);

/** The bits per sample of a rendered export: those of the sample's WAV file, or 16 when there is
    no stream, it is no WAV file or its depth is none a WAV writer makes. */
int exportBitsPerSample (std::unique_ptr<juce::InputStream> sample);

/** Writes a file through a temporary file in the target's folder (with the export file buffer)
    that replaces the target only when write returned no error text and every byte reached the
    disk; otherwise an existing target stays as it was and the temporary file goes. The result
    names the target, or the write's error, or "Could not write <target>: <reason>". Any thread
    but the audio thread. */
ExportResult writeThroughTemporaryFile (const juce::File& target, const std::function<juce::String (juce::OutputStream&)>& write);

/** The error text of a copy that shouldStop ended. */
inline const char* const copyStoppedText = "Cancelled";

/** Copies the stream byte for byte to target, through a temporary file in the target's folder
    that replaces the target only once the whole stream is in it: a stream that ends before its
    length, or a write that fails, leaves an existing target as it was and removes the temporary
    file. source names the stream in the error text. shouldStop (may be empty) is asked before
    each chunk of copyChunkBytes; once it says true the copy ends the same way, with
    copyStoppedText. Any thread but the audio thread. */
ExportResult copyStreamToFile (juce::InputStream& input, const juce::String& source, const juce::File& target,
                               const std::function<bool()>& shouldStop = {});

/** copyStreamToFile over the library's stream of the URL; an error when the library cannot open
    it. */
ExportResult copySampleToFile (const juce::String& url, const juce::File& target, VendrilSampleLibrary& library,
                               const std::function<bool()>& shouldStop = {});

/** How much a copy moves between two questions to its shouldStop. */
constexpr int copyChunkBytes = 65536;
