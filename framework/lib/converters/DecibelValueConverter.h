#pragma once

#include "framework/lib/converters/UnitAppendingConverter.h"

namespace hrbControllableLib
{
/** Shows decibels with a plus sign and " dB"; values at or below the floor show "-inf dB", and any
    text starting with "-inf" reads as the floor. */
class DecibelValueConverter : public UnitAppendingConverter
{
public:
    DecibelValueConverter (double floor, int decimalPlaces);

    using UnitAppendingConverter::convert;
    int convert (const juce::String& source, int& target) const override;
    int convert (const juce::String& source, double& target) const override;
    int convert (const int& source, juce::String& target) const override;
    int convert (const double& source, juce::String& target) const override;

private:
    const juce::String floorText { "-inf" };
    const double floor;
};
} // namespace hrbControllableLib
