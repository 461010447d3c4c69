#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

namespace hrbControllableAudio
{
/** The decibel view of a gain: "+3.0dB", "+12dB", "-6.0dB", "0.0dB" (whole decibels from ±10 on). */
class GainDbValueConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    using DefaultValueConverter::convert;
    int convert (const juce::String& source, double& target) const override;
    int convert (const double& source, juce::String& target) const override;
};
} // namespace hrbControllableAudio
