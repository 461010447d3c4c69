#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

/** Names stereo output bus b by its two channels: "Output 1-2" for bus 0, "Output 31-32" for
    bus 15. Every other conversion is the default one. Holds nothing; any thread. */
class OutputBusValueConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    using DefaultValueConverter::convert;

    /** "Output " 2b + 1 "-" 2b + 2, counted in 64 bits so that no bus number overflows. Always 0. */
    int convert (const int& source, juce::String& target) const override;
};
