#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

/** Sizes in gigabytes: shown with one decimal and " GB" ("4.0 GB"); read back with or without
    the unit in any letter case and with a decimal comma ("2,5 gb"). Every other conversion is the
    default one. Holds nothing; any thread. */
class GigaByteValueConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    using DefaultValueConverter::convert;

    /** Always 0. */
    int convert (const double& source, juce::String& target) const override;

    /** The trimmed text without a trailing "gb" (any case) and what follows its first "gb", trimmed
        again; when it holds a "," and no ".", each "," reads as "."; then its leading decimal
        number, 0 when there is none. Always 0: the parameter's range limits the result. */
    int convert (const juce::String& source, double& target) const override;
};
