#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace vendril::corpus
{
/** One loop of the recorded corpus and what a measurement needs to know about it. Positions are
    sample frames from the start of the loop at 44.1 kHz. */
struct CorpusEntry
{
    /** A note of a monophonic phrase: where it sounds and its nominal pitch. */
    struct Note
    {
        long start = 0;
        long end = 0;
        int midiNote = 60;
    };

    std::string name;
    /** "drums", "phrase" or "recording". */
    std::string kind;
    /** Beats per minute and length in bars; 0 for a recording that has no tempo. */
    double tempo = 0.0;
    int bars = 0;
    /** Where the sequencer placed each hit or note: the ground truth the onsets are judged by.
        Empty for a recording, whose onsets are only what a detector finds. */
    std::vector<long> onsets;
    /** The notes of a monophonic phrase; empty for drums, chords and recordings. */
    std::vector<Note> notes;
    juce::AudioBuffer<float> audio;
};
} // namespace vendril::corpus
