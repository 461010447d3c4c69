/*
 * Translates between decibel text and numbers, ignoring whatever follows "dB" when reading; text
 * without a leading number reads as 0.
 */
#include "framework/audio/GainDbValueConverter.h"

namespace hrbControllableAudio
{
int GainDbValueConverter::convert (const juce::String& source, double& target) const
{
    const int unitStart = source.indexOf ("dB");
    target = (unitStart < 0 ? source : source.substring (0, unitStart)).getDoubleValue();
    return 0;
}

int GainDbValueConverter::convert (const double& source, juce::String& target) const
{
    // The unrounded value decides: 9.96 still gets a decimal and prints "+10.0dB", while -12.4
    // prints "-12dB".
    const bool whole = source >= 10.0 || source <= -10.0;
    target = (source > 0.0 ? "+" : "")
             + (whole ? juce::String (juce::roundToInt (source)) : juce::String (source, 1))
             + "dB";
    return 0;
}
} // namespace hrbControllableAudio
