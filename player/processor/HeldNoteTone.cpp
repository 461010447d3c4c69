/*
 * Adds one sine per sounding MIDI note to a stereo buffer: note calls set a level per note, and
 * render turns each level above zero into samples, carrying its phase from block to block.
 */
#include "player/processor/HeldNoteTone.h"

#include <cmath>

void HeldNoteTone::prepare (double sampleRate) noexcept
{
    // render divides by the rate, so it must stay above zero.
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    allNotesOff();
}

void HeldNoteTone::noteOn (int noteNumber, float velocity) noexcept
{
    // Full velocity gives 0.2, so five such notes sum to at most 1.0.
    if (juce::isPositiveAndBelow (noteNumber, numNotes))
        levels[(size_t) noteNumber] = 0.2f * juce::jlimit (0.0f, 1.0f, velocity);
}

void HeldNoteTone::noteOff (int noteNumber) noexcept
{
    if (juce::isPositiveAndBelow (noteNumber, numNotes))
        levels[(size_t) noteNumber] = 0.0f;
}

void HeldNoteTone::allNotesOff() noexcept
{
    levels.fill (0.0f);
}

void HeldNoteTone::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    auto* left = buffer.getWritePointer (0, startSample);
    auto* right = buffer.getWritePointer (1, startSample);

    for (int note = 0; note < numNotes; ++note)
    {
        const auto level = levels[(size_t) note];
        // An exact test works because released notes are set to exactly zero.
        if (level == 0.0f)
            continue;

        const auto increment = juce::MathConstants<double>::twoPi
                               * juce::MidiMessage::getMidiNoteInHertz (note) / rate;
        auto phase = phases[(size_t) note];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = level * (float) std::sin (phase);
            left[i] += sample;
            right[i] += sample;
            phase += increment;
        }

        // Wrapping keeps the phase small without a jump: 7.0 is stored as about 0.717.
        phases[(size_t) note] = std::fmod (phase, juce::MathConstants<double>::twoPi);
    }
}
