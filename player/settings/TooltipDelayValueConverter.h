#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

/** Tooltip delays in milliseconds: "50ms" below a second, "2.5s" from a second on, and
    "(tooltips disabled)" for the longest delay, which switches tooltips off. Every other
    conversion is the default one. Holds nothing; any thread. */
class TooltipDelayValueConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    /** The delay that stands for "no tooltips", and what an unreadable text means. */
    static constexpr int disabled = 4000;

    using DefaultValueConverter::convert;

    /** Always 0. 3999 shows "4.0s", which reads back as the disabled delay. */
    int convert (const int& source, juce::String& target) const override;

    /** Endings tested case-sensitively: "ms" gives the integer before the first "ms"; else "s"
        gives 1000 times the number before the first "s", rounded; anything else the disabled
        delay. Numbers are held at the int limits, so any text converts safely; the parameter's
        range limits the result. Always 0. */
    int convert (const juce::String& source, int& target) const override;
};
