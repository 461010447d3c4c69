#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vendril::test
{
/** The sample positions where the sound of all channels starts anew: in a 1 ms window whose
    energy of sample-to-sample change jumps well above that of the 10 ms before it (and above a
    16-bit export's dither), the first sample whose change jumps so; at most one per 50 ms, the
    one whose window rises most over the windows before it. The change, not the level, so that a
    loud decaying tail followed by a sharp attack still counts, and a held tone counts once at
    most. */
std::vector<int> findOnsets (const juce::AudioBuffer<float>& audio, double sampleRate);

/** How far a window's energy of change must rise above the 10 ms before it to count as an onset. */
constexpr double onsetJump = 8.0;

/** The largest rise findOnsets measures (a 1 ms window's energy of change over the largest of the
    ten 1 ms windows before it) for a window starting within the tolerance of the position, taken
    at every start sample. findOnsets steps its windows 1 ms at a time from the audio's start, so
    whether a soft attack passes its test depends on where the windows fall; this measure does
    not. The audio must hold 11 ms before and 1 ms after the tolerance around the position. */
double onsetJumpNear (const juce::AudioBuffer<float>& audio, double sampleRate, int position, double toleranceSeconds);

/** Fails the running test unless the audio has exactly one onset within the tolerance of every
    grid point (0, spacing, 2 spacing, ... while a whole spacing fits in the audio) and none off
    the grid. */
void expectOnsetsOnGrid (const juce::AudioBuffer<float>& audio, double sampleRate, double spacingSeconds, double toleranceSeconds);
} // namespace vendril::test
