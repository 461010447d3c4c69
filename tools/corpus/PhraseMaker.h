#pragma once

#include "tools/corpus/CorpusEntry.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace vendril::corpus
{
/** Renders pitched phrases with the fluidsynth command from a General MIDI sound font: bass lines,
    plucked, sustained and pad sounds, a strummed guitar. Each phrase is written as a MIDI file
    into a scratch folder, rendered offline at 44.1 kHz with reverb and chorus off (so the
    rendering depends on the sound font and the notes only), cut to its bars and placed after
    its lead silence. */
class PhraseMaker
{
public:
    PhraseMaker (const juce::File& fluidsynth, const juce::File& soundFont, const juce::File& scratchFolder);

    /** Every phrase; empty, with the reason in `problem`, when fluidsynth fails. */
    std::vector<CorpusEntry> makePhrases (juce::String& problem);

private:
    struct PhraseNote
    {
        /** Start and length in sixteenth notes; velocity 1-127. */
        double step;
        double length;
        int midiNote;
        int velocity;
    };
    struct Phrase
    {
        const char* name;
        int program;
        double tempo;
        int bars;
        int channels;
        long leadFrames;
        /** Monophonic: each note is measured for its pitch. */
        bool monophonic;
        std::vector<PhraseNote> notes;
    };

    static std::vector<Phrase> phrases();
    bool render (const Phrase& phrase, CorpusEntry& entry, juce::String& problem);

    juce::File fluidsynth, soundFont, scratchFolder;
    juce::AudioFormatManager formats;
};
} // namespace vendril::corpus
