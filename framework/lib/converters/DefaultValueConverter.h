#pragma once

#include "framework/api/ValueConverter.h"

namespace hrbControllableLib
{
/** The converter every parameter type hands out, and the base of every unit and display
    converter. No conversion fails. Numbers and texts convert the same way in every locale. */
class DefaultValueConverter : public hrbControllableAPI::ValueConverter
{
public:
    int convert (const bool& source, bool& target) const override;
    int convert (const int& source, bool& target) const override;
    int convert (const double& source, bool& target) const override;
    int convert (const juce::String& source, bool& target) const override;

    int convert (const bool& source, int& target) const override;
    int convert (const int& source, int& target) const override;
    int convert (const double& source, int& target) const override;
    int convert (const juce::String& source, int& target) const override;

    int convert (const bool& source, double& target) const override;
    int convert (const int& source, double& target) const override;
    int convert (const double& source, double& target) const override;
    int convert (const juce::String& source, double& target) const override;

    int convert (const bool& source, juce::String& target) const override;
    int convert (const int& source, juce::String& target) const override;
    int convert (const double& source, juce::String& target) const override;
    int convert (const juce::String& source, juce::String& target) const override;

    juce::String getUndefinedText() const override { return undefinedText; }

    /** Leading white space, an optional sign and decimal digits up to the first other character;
        0 without digits; values beyond the int range are held at the int limits. */
    static int parseInt (const juce::String& text) noexcept;

private:
    juce::String undefinedText;
};
} // namespace hrbControllableLib
