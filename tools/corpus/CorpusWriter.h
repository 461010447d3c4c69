#pragma once

#include "tools/corpus/CorpusEntry.h"

#include <juce_core/juce_core.h>

namespace vendril::corpus
{
/** Writes corpus entries into one folder: per entry a 32-bit float WAV file and a description
    "<name>.txt" of "key value" lines, and an index "corpus.txt" naming the entries in order. The
    same entries always give the same bytes. */
class CorpusWriter
{
public:
    static constexpr double sampleRate = 44100.0;

    explicit CorpusWriter (const juce::File& folder);

    /** Scales the entry to a peak of -3 dBFS, writes its files and adds it to the index; false
        (and a message on stderr) when a file cannot be written. */
    bool write (CorpusEntry entry);

    /** Writes the index of everything written so far; false when it cannot be written. */
    bool finish() const;

private:
    juce::File folder;
    juce::StringArray names;
};
} // namespace vendril::corpus
