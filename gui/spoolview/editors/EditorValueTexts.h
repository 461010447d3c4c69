#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The value texts of the slice editors and the pads, one function per kind of value. Pure
    functions; any thread. */
namespace EditorValueTexts
{
/** round(normalized × 100) followed by "%" (gain, balance, formant slices; the pads' default). */
juce::String percentOfNormalized (double normalized);

/** The value with two decimals followed by "x" (resampling, cutoff and resonance factors). */
juce::String factor (double value);

/** The value as a whole number with its sign: "+3", "0", "-12" (pitch slices). */
juce::String signedInteger (double value);

/** "reverse" for a reversed slice, "forward" otherwise. */
juce::String direction (bool reversed);

/** "L" left of the middle, "R" right of it, nothing in it, followed by |value × 100| with no
    decimals and "%" (panorama −1 to 1). */
juce::String panorama (double value);

/** The gain in dB with two decimals and its sign, "-inf dB" below 0.001 (a linear gain). */
juce::String decibels (double gain);

/** The value × 100, rounded, followed by "%" (the formant factor). */
juce::String percentOfValue (double value);

/** "+" for a positive whole number, then the number (the pitch in semitones). */
juce::String semitones (double value);

/** The whole number of hertz followed by "Hz". */
juce::String hertz (double value);

/** "Q=" followed by the value with two decimals. */
juce::String quality (double value);

/** A length in samples at 44.1 kHz as rounded milliseconds followed by "ms". */
juce::String milliseconds (double samples);

/** The fine pitch with its sign and two decimals. */
juce::String finePitch (double value);
} // namespace EditorValueTexts
