/*
 * Reads a fixed pair of WAV files, resamples each to 44.1 kHz and returns them as mono entries
 * with a name, a kind and audio. A file that cannot be opened or is empty is reported by its path
 * and skipped.
 */
#include "tools/corpus/RecordingMaker.h"

#include <cmath>

namespace vendril::corpus
{
RecordingMaker::RecordingMaker (const juce::File& folder)
    : soundFolder (folder)
{
    formats.registerBasicFormats();
}

std::vector<CorpusEntry> RecordingMaker::makeRecordings (juce::StringArray& missing)
{
    constexpr double targetRate = 44100.0;
    const std::vector<std::pair<const char*, const char*>> recordings { { "speech-front-center", "Front_Center.wav" },
                                                                        { "speech-rear-left", "Rear_Left.wav" } };
    std::vector<CorpusEntry> entries;
    for (const auto& [name, fileName] : recordings)
    {
        const auto file = soundFolder.getChildFile (fileName);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr || reader->lengthInSamples <= 0)
        {
            missing.add (file.getFullPathName());
            continue;
        }
        const int length = static_cast<int> (reader->lengthInSamples);
        juce::AudioBuffer<float> source (1, length);
        // The flags select the left channel alone for the mono buffer.
        reader->read (&source, 0, length, 0, true, false);

        // Source frames consumed per output frame. From 48 kHz, 1000 frames give 918.75, cut to
        // 918.
        const double ratio = reader->sampleRate / targetRate;
        const auto outputLength = static_cast<int> (std::floor (length / ratio));
        CorpusEntry entry;
        entry.name = name;
        entry.kind = "recording";
        entry.audio.setSize (1, outputLength);
        entry.audio.clear();
        // A new interpolator for each file carries over no filter state from the one before.
        juce::WindowedSincInterpolator interpolator;
        interpolator.process (ratio, source.getReadPointer (0), entry.audio.getWritePointer (0), outputLength, length, 0);
        entries.push_back (std::move (entry));
    }
    return entries;
}
} // namespace vendril::corpus
