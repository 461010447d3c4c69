#pragma once

#include "tools/corpus/CorpusEntry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace vendril::corpus
{
/** Sequences the recorded drum kits of Hydrogen's kit packages into one- and two-bar loops.

    A loop is a tempo, a number of bars, silence before the first hit and one step line per
    instrument over a grid of sixteenth notes: 'X' an accent, 'x' a normal hit, 'g' a soft ghost
    note, 'r' a roll (two thirty-second notes), '.' a rest. Odd sixteenths are delayed by the
    swing. Each sample starts at its first audible frame, so a hit's placement is where its
    sound begins: the ground truth of its onset. Whatever still rings at the loop's end is cut
    there, as a loop recorded over its end would be. */
class DrumLoopMaker
{
public:
    /** drumkitFolder: where the kits are installed (Hydrogen's data/drumkits). */
    explicit DrumLoopMaker (const juce::File& drumkitFolder);

    /** Every loop whose kit is installed; the names of the kits that are missing go to
        `missingKits`. */
    std::vector<CorpusEntry> makeLoops (juce::StringArray& missingKits);

private:
    struct Voice
    {
        const char* file;
        const char* steps;
        /** -1 left … +1 right when a mono sample goes into a stereo loop. */
        float pan;
    };
    struct Loop
    {
        const char* name;
        const char* kit;
        double tempo;
        int bars;
        int channels;
        /** Silence before the first step, in frames: chosen to be no multiple of any frame hop. */
        long leadFrames;
        /** Delay of the odd sixteenths as a fraction of a sixteenth. */
        double swing;
        std::vector<Voice> voices;
    };

    static std::vector<Loop> loops();
    bool render (const Loop& loop, CorpusEntry& entry);
    /** The sample from its first audible frame on; empty when it cannot be read. */
    juce::AudioBuffer<float> loadSample (const juce::File& file);

    juce::File drumkitFolder;
    juce::AudioFormatManager formats;
};
} // namespace vendril::corpus
