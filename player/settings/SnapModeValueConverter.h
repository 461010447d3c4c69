#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

/** Shows a snap setting, the number of snap points per bar (or per loop), as "1/n", and the
    value that switches snapping off as "Off". Every other conversion is the default one. Holds
    nothing; any thread. */
class SnapModeValueConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    /** The snap value that stands for snapping switched off. */
    static constexpr int off = 1024;

    using DefaultValueConverter::convert;

    /** "Off" for the off value, else "1/" and the number. Always 0. */
    int convert (const int& source, juce::String& target) const override;

    /** "Off" (case-sensitive) reads as the off value; any other text as the decimal integer after
        its last "/" (the whole text without one; no digits read as 0). Returns 1 and leaves the
        target as it was when that number is below 1, else 0. */
    int convert (const juce::String& source, int& target) const override;
};
