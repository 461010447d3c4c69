#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

/** Shows a tempo with one decimal, leaving out a ".0": 120 shows "120", 97.5 "97.5", 99.96 "100".
    Every other conversion is the default one. Holds nothing; any thread. */
class OutputBpmConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    using DefaultValueConverter::convert;

    /** Always 0. */
    int convert (const double& source, juce::String& target) const override;
};
