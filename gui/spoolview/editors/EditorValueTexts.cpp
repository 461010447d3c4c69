/*
 * Formats parameter values as the short texts shown in value bubbles. The functions share no
 * state: each scales its value if needed, rounds or cuts it, and adds a sign or unit, partly
 * through the two snprintf helpers and partly through juce::String.
 */
#include "gui/spoolview/editors/EditorValueTexts.h"

#include <cmath>
#include <cstdio>

namespace EditorValueTexts
{
namespace
{
/** Gains below this read as silence: 20 log10 of it is −60 dB. */
constexpr double silentGain = 0.001;

/** Envelope times are counted in samples of the internal rate, 44100 Hz. */
constexpr double samplesPerMillisecond = 44.1;

juce::String formatted (const char* format, double value)
{
    // snprintf never writes past the buffer: a longer text is cut to 63 characters and stays
    // terminated.
    char text[64];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}

juce::String formatted (const char* format, int value)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, value);
    return text;
}
} // namespace

juce::String percentOfNormalized (double normalized)
{
    return formatted ("%i%%", juce::roundToInt (normalized * 100.0));
}

juce::String factor (double value)
{
    return formatted ("%1.2fx", value);
}

juce::String signedInteger (double value)
{
    return formatted ("%+i", (int) value);
}

juce::String direction (bool reversed)
{
    return reversed ? "reverse" : "forward";
}

juce::String panorama (double value)
{
    // The sign becomes a letter because the number is printed without it: -0.25 gives "L25%".
    const juce::String side = value < 0.0 ? "L" : (value > 0.0 ? "R" : "");
    return side + formatted ("%1.0f%%", std::abs (value * 100.0));
}

juce::String decibels (double gain)
{
    // This test also keeps zero and negative gains away from the logarithm. A gain of 0.5 passes
    // and gives "-6.02 dB".
    if (gain < silentGain)
        return "-inf dB";

    return formatted ("%+1.2f", 20.0 * std::log10 (gain)) + " dB";
}

juce::String percentOfValue (double value)
{
    return juce::String (juce::roundToInt (value * 100.0)) + "%";
}

juce::String semitones (double value)
{
    // The cast cuts towards zero: 2.9 gives "+2" and -0.5 gives "0".
    const int whole = (int) value;
    return (whole > 0 ? "+" : "") + juce::String (whole);
}

juce::String hertz (double value)
{
    return juce::String ((int) value) + "Hz";
}

juce::String quality (double value)
{
    return "Q=" + juce::String (value, 2);
}

juce::String milliseconds (double samples)
{
    // 441 samples give "10ms".
    return juce::String (juce::roundToInt (samples / samplesPerMillisecond)) + "ms";
}

juce::String finePitch (double value)
{
    return formatted ("%+1.2f", value);
}
} // namespace EditorValueTexts
