#pragma once

#include "framework/lib/converters/DefaultValueConverter.h"

/** Names the editor's start-up widths: 444 "Small", 525 "Medium", 700 "Large", any other width
    "Custom". Every other conversion is the default one. Holds nothing; any thread. */
class GuiWidthValueConverter : public hrbControllableLib::DefaultValueConverter
{
public:
    static constexpr int small = 444;
    static constexpr int medium = 525;
    static constexpr int large = 700;

    using DefaultValueConverter::convert;

    /** Always 0. */
    int convert (const int& source, juce::String& target) const override;

    /** "Small", "Medium" and "Large", compared case-sensitively; any other text, "Custom"
        included, reads as the medium width. Always 0. */
    int convert (const juce::String& source, int& target) const override;
};
