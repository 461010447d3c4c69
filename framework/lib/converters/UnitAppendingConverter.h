#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

namespace hrbControllableLib
{
/** Shows numbers times a factor with a unit ("+250.0 ms" for 0.25 with " ms", one decimal, plus
    sign and factor 1000) and reads such texts back, ignoring the unit's letter case. A zero
    factor cannot be read back: such reads are refused. */
class UnitAppendingConverter : public DefaultValueConverter
{
public:
    UnitAppendingConverter (const juce::String& unit, int decimalPlaces, bool plusSign, double factor);

    using DefaultValueConverter::convert;
    int convert (const juce::String& source, int& target) const override;
    int convert (const juce::String& source, double& target) const override;
    int convert (const int& source, juce::String& target) const override;
    int convert (const double& source, juce::String& target) const override;

protected:
    const juce::String unit;
    const int decimalPlaces;
    const bool plusSign;
    const double factor;

private:
    juce::String numberPart (const juce::String& text) const;
};
} // namespace hrbControllableLib
