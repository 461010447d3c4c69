#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

namespace hrbControllableAudio
{
/** Shows the resampling modes by name: 0 "Vari-Speed", 1 "Sliced", 2 "Looped", 3 "Pitch-Speed".
    Any other number shows as "Looped", and any text that is not exactly one of the other three
    names (case-sensitive) reads as 2, so that a stored or typed mode always lands on a valid one.
    Every other conversion is the default one. Holds nothing; any thread. */
class ResamplingModeValueConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    enum Mode : int
    {
        variSpeed = 0,
        sliced = 1,
        looped = 2,
        pitchSpeed = 3
    };

    using DefaultValueConverter::convert;

    /** Always 0. */
    int convert (const int& source, juce::String& target) const override;

    /** Always 0. */
    int convert (const juce::String& source, int& target) const override;
};
} // namespace hrbControllableAudio
