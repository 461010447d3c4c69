/*
 * Scales a loop to a common peak, stores it as a WAV file with a text description beside it, and
 * keeps its name for the index. The name is added only once both files are written, so a failed
 * entry stays out of the index. finish writes the names collected so far, so it belongs after the
 * last write.
 */
#include "tools/corpus/CorpusWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace vendril::corpus
{
namespace
{
/** Peak level every entry is scaled to: -3 dBFS leaves room for engines that overshoot. */
constexpr float peakLevel = 0.7079458f;

juce::String describe (const CorpusEntry& entry)
{
    juce::String text;
    text << "name " << entry.name << "\n"
         << "kind " << entry.kind << "\n"
         << "tempo " << juce::String (entry.tempo, 3) << "\n"
         << "bars " << entry.bars << "\n"
         << "channels " << entry.audio.getNumChannels() << "\n"
         << "frames " << entry.audio.getNumSamples() << "\n"
         << "onsets";
    // The onsets line is written even when the list is empty.
    for (const auto onset : entry.onsets)
        text << " " << juce::String (static_cast<juce::int64> (onset));
    text << "\n";
    // One line per note: start, end (frames) and the MIDI note number of its nominal pitch.
    for (const auto& note : entry.notes)
        text << "note " << juce::String (static_cast<juce::int64> (note.start)) << " "
             << juce::String (static_cast<juce::int64> (note.end)) << " " << note.midiNote << "\n";
    return text;
}
} // namespace

CorpusWriter::CorpusWriter (const juce::File& target)
    : folder (target)
{
}

bool CorpusWriter::write (CorpusEntry entry)
{
    // The entry is the function's own copy, so the scaling stays here. A silent entry is left as
    // it is, which avoids dividing by zero.
    const float peak = entry.audio.getMagnitude (0, entry.audio.getNumSamples());
    if (peak > 0.0f)
        entry.audio.applyGain (peakLevel / peak);

    const auto wavFile = folder.getChildFile (entry.name + ".wav");
    // Without this the stream would append to an existing file.
    wavFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (wavFile);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (entry.audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
    {
        std::cerr << "cannot write " << wavFile.getFullPathName() << "\n";
        return false;
    }
    // Until here the unique_ptr frees the stream if no writer was made.
    stream.release(); // the writer owns the stream now
    const bool written = writer->writeFromAudioSampleBuffer (entry.audio, 0, entry.audio.getNumSamples());
    // Destroying the writer completes the WAV header and closes the file.
    writer.reset();
    if (! written || ! folder.getChildFile (entry.name + ".txt").replaceWithText (describe (entry), false, false, "\n"))
    {
        std::cerr << "cannot write the files of " << entry.name << "\n";
        return false;
    }
    names.add (entry.name);
    return true;
}

bool CorpusWriter::finish() const
{
    return folder.getChildFile ("corpus.txt").replaceWithText (names.joinIntoString ("\n") + (names.isEmpty() ? "" : "\n"), false, false, "\n");
}
} // namespace vendril::corpus
