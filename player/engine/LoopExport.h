#pragma once

#include <juce_core/juce_core.h>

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

/** Copies the stream byte for byte to target, through a temporary file in the target's folder
    that replaces the target only once the whole stream is in it: a stream that ends before its
    length, or a write that fails, leaves an existing target as it was and removes the temporary
    file. source names the stream in the error text. Any thread but the audio thread. */
ExportResult copyStreamToFile (juce::InputStream& input, const juce::String& source, const juce::File& target);

/** copyStreamToFile over the library's stream of the URL; an error when the library cannot open
    it. */
ExportResult copySampleToFile (const juce::String& url, const juce::File& target, VendrilSampleLibrary& library);
