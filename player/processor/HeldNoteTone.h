#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** A plain sine per held MIDI note on the main output, so that a host test has something to hear
    while the player cannot render loops yet. Replaced by the engine's rendering. */
class HeldNoteTone
{
public:
    void prepare (double sampleRate) noexcept;
    void noteOn (int noteNumber, float velocity) noexcept;
    void noteOff (int noteNumber) noexcept;
    void allNotesOff() noexcept;

    /** Adds the tones of the held notes to channels 0 and 1 of the buffer. */
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

private:
    static constexpr int numNotes = 128;
    std::array<float, numNotes> levels {};
    std::array<double, numNotes> phases {};
    double rate = 44100.0;
};
